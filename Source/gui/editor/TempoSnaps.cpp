#include "gui/editor/TempoSnaps.h"

#include "gui/editor/EditorTreeWalks.h"
#include "parameters/ParameterIDs.h"

namespace
{
// The editor whose sliders a panel's switch speaks for: the plug-in's editor, or the top of a panel shown
// without one.
juce::Component& editorOf(juce::Component& component)
{
    if (auto* editor = component.findParentComponentOfClass<juce::AudioProcessorEditor>())
        return *editor;
    return *component.getTopLevelComponent();
}

void snapSliders(juce::Component& root, bool timeSliders)
{
    forEachSliderChild(root,
                       [timeSliders](TKJuce_Slider* slider)
                       {
                           if (slider->followsHostTempoMode() == timeSliders)
                               slider->snapToBeatValue();
                       });
}

bool isOn(juce::AudioProcessorValueTreeState& parameters, const juce::String& id)
{
    const auto* parameter = parameters.getParameter(id);
    return parameter != nullptr && parameter->getValue() >= 0.5f;
}
} // namespace

TempoSnaps::TempoSnaps(TKJuce_UniversalPatchManager& manager, juce::AudioProcessorValueTreeState& tree,
                       juce::Component& editorRoot)
    : patchManager(manager)
    , parameters(tree)
    , root(editorRoot)
{
    patchManager.addListener(this);
}

TempoSnaps::~TempoSnaps()
{
    patchManager.removeListener(this);
}

void TempoSnaps::snapTimeSliders(juce::Component& component)
{
    snapSliders(editorOf(component), true);
}

void TempoSnaps::snapLfoSyncSliders(juce::Component& component)
{
    snapSliders(editorOf(component), false);
}

TempoSnaps::Following TempoSnaps::following() const
{
    return {!isOn(parameters, ParamIDs::DontTrackHostTempo), isOn(parameters, ParamIDs::LFOSync)};
}

void TempoSnaps::patchLoadStarting(TKJuce_UniversalPatchManager&)
{
    // A load the user makes runs on the message thread (library selections, program changes); a project
    // a host restores on a thread of its own is no load of the user's.
    if (juce::MessageManager::existsAndIsCurrentThread())
        beforeLoad = following();
}

void TempoSnaps::patchChanged(TKJuce_UniversalPatchManager&)
{
    // The sliders themselves leave a project's values alone (it restores through a load too) and those an
    // undo or redo gives back.
    const auto before = std::exchange(beforeLoad, std::nullopt);
    if (!before.has_value())
        return;
    const auto now = following();
    if (now.times && !before->times)
        snapSliders(root, true);
    if (now.lfoRate && !before->lfoRate)
        snapSliders(root, false);
}
