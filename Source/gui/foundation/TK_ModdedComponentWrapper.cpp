/*
 * Connects one slider to its parameter, to two modulation parameters and to the macros' mapping
 * trees. attachToParameter must run first: it names the slider after the parameter, and the other
 * set-up methods use that name to find the related parameters and mappings. Afterwards the
 * listeners push changes into the slider through callbacks that capture this object.
 */
#include "gui/foundation/TK_ModdedComponentWrapper.h"

#include "parameters/EditHistory.h"
#include "parameters/TK_MacroProcessorParameter.h"

TK_ModdedComponentWrapper::TK_ModdedComponentWrapper(juce::Image thumbImage)
    : slider(std::move(thumbImage))
{
}

TK_ModdedComponentWrapper::TK_ModdedComponentWrapper()
    : TK_ModdedComponentWrapper(juce::Image())
{
}

// The members go in reverse order: the macro listeners (last first), the X-mod
// listeners, the attachment, then the slider; each listener stops listening as
// it goes.
TK_ModdedComponentWrapper::~TK_ModdedComponentWrapper() = default;

void TK_ModdedComponentWrapper::attachToParameter(juce::AudioProcessorValueTreeState& parameters,
                                                  const juce::String& id)
{
    // An unknown id stops a debug build; in a release build the slider keeps its present name and
    // attachment.
    auto* parameter = parameters.getParameter(id);
    jassert(parameter != nullptr);
    if (parameter == nullptr)
        return;
    slider.setName(id);
    // The old attachment goes before the new one is built, so two are never bound to the slider at
    // once.
    attachment.reset();
    attachment = std::make_unique<SliderAttachment>(parameter, slider, EditHistory::undoManagerOf(parameters),
                                                    false, true);
}

void TK_ModdedComponentWrapper::setXModParamListeners(juce::AudioProcessorValueTreeState& parameters)
{
    const auto id = slider.getName();
    auto* lfoDepth = parameters.getParameter(id + "LfoDepth");
    auto* envAmount = parameters.getParameter(id + "EnvAmp");
    jassert(lfoDepth != nullptr && envAmount != nullptr);

    if (lfoDepth != nullptr)
        lfoDepthListener.attachToParameter(
            lfoDepth, [this](float depth) { slider.setLfoModDepth(depth); }, true);
    // The slider gets only the size of the envelope amount, so -0.4 and 0.4 show alike; the LFO
    // depth keeps its sign.
    if (envAmount != nullptr)
        envAmountListener.attachToParameter(
            envAmount, [this](float amount) { slider.setEnvModAmount(std::abs(amount)); }, true);
    slider.isXModulated = true;
}

void TK_ModdedComponentWrapper::initialiseMacroListeners(juce::AudioProcessorValueTreeState& parameters)
{
    for (int i = 0; i < numMacros; ++i)
    {
        // Parameter ids count from 1 and listener indices from 0, so index 0 belongs to "macro1".
        // The cast gives null for a missing parameter or one of another type, and that macro is
        // skipped.
        auto* macro =
            dynamic_cast<TK_MacroProcessorParameter*>(parameters.getParameter("macro" + juce::String(i + 1)));
        jassert(macro != nullptr);
        if (macro != nullptr)
            initialiseListener(i, macro->getMappings());
    }
}

void TK_ModdedComponentWrapper::initialiseListener(int macroIndex, juce::ValueTree& macroMappings)
{
    auto& listener = macroListeners[static_cast<size_t>(macroIndex)];
    // The target and the callback must be in place before the tree is set, since setting it
    // already triggers a report.
    listener.setTargetID(slider.getName());
    listener.setCallback(
        [this, macroIndex](float amount, bool assigned)
        {
            // Each repaints the slider when what it shows changes.
            slider.setMacroAssigned(macroIndex, assigned);
            slider.setMacroAmount(macroIndex, amount);
        });
    // Reads the present mapping and reports it at once on the message thread.
    listener.setMappingsTree(&macroMappings);
}

void TK_ModdedComponentWrapper::setIsDecibelSlider()
{
    slider.textFromValueFunction = [](double value)
    {
        // The factor is 20 / ln 10, so a gain of 0.5 shows as -6.02 dB. Zero and below have no
        // logarithm and take the -100 floor, which is shown as minus infinity.
        const auto decibels = value > 0.0 ? std::log(value) * 8.685889638065035 : -100.0;
        return juce::Decibels::toString(decibels, 2, -100.0, true);
    };
    slider.valueFromTextFunction = [](const juce::String& text)
    {
        // The shown minus infinity must read back as silence, not as 0 dB.
        if (text.containsIgnoreCase("INF") && text.trimStart().startsWithChar('-'))
            return 0.0;
        // The inverse factor, ln 10 / 20, turns -6.02 back into about 0.5. The unit is optional,
        // and text without a number counts as 0 dB, a gain of 1.
        return std::exp(text.removeCharacters("dB").getDoubleValue() * 0.11512925464970229);
    };
}
