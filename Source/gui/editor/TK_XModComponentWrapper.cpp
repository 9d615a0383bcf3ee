/*
 * Binds the slider to the parameter named by prefix and suffix, and can be called again for each
 * new prefix.
 */
#include "gui/editor/TK_XModComponentWrapper.h"

#include "parameters/EditHistory.h"

TK_XModComponentWrapper::TK_XModComponentWrapper(juce::Image thumbImage)
    : TK_ModdedComponentWrapper(std::move(thumbImage))
{
}

TK_XModComponentWrapper::~TK_XModComponentWrapper() = default;

void TK_XModComponentWrapper::attachToParameter(juce::AudioProcessorValueTreeState& parameters,
                                                const juce::String& prefix)
{
    const auto id = prefix + suffix;
    auto* parameter = parameters.getParameter(id);
    jassert(parameter != nullptr);
    // An unknown ID leaves the earlier binding in place.
    if (parameter == nullptr)
        return;

    slider.setName(id);
    const auto skew = slider.getSkewFactor();
    // The old attachment goes first; otherwise the new one would be built while the old one still
    // drove the slider.
    attachment.reset();
    attachment = std::make_unique<SliderAttachment>(parameter, slider, EditHistory::undoManagerOf(parameters),
                                                    false, true);
    // The attachment gives the slider the parameter's skew; the panel's own skew stays.
    slider.setSkewFactor(skew, false);
    // Comes last, once the slider carries the new ID as its name.
    initialiseMacroListeners(parameters);
}
