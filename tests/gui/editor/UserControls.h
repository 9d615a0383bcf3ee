#pragma once

#include "processor/Zorvan3AudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace test
{
inline bool shownAndEnabled(juce::Component& c, juce::Component& root)
{
    for (auto* p = &c; p != &root && p != nullptr; p = p->getParentComponent())
        if (!p->isVisible() || !p->isEnabled())
            return false;
    return true;
}

/** Every control a user sets in the editor under root as it shows: the sliders of every kind and the buttons
    named after a parameter or the reverb's preset, shown and enabled. */
inline void collectUserControls(juce::Component& root, juce::Component& in,
                                juce::AudioProcessorValueTreeState& tree,
                                std::vector<juce::Component*>& controls)
{
    for (auto* child : in.getChildren())
    {
        const bool named = tree.getParameter(child->getName()) != nullptr ||
                           child->getName() == Zorvan3AudioProcessor::ReverbPreset.toString();
        const bool kind =
            dynamic_cast<juce::Slider*>(child) != nullptr || dynamic_cast<juce::Button*>(child) != nullptr;
        if (named && kind && shownAndEnabled(*child, root))
            controls.push_back(child);
        collectUserControls(root, *child, tree, controls);
    }
}

/** Everything an UNDO must give back whole: every parameter and the reverb's preset. */
inline std::vector<float> userState(Zorvan3AudioProcessor& processor)
{
    std::vector<float> all;
    for (auto* p : processor.getParameters())
        all.push_back(p->getValue());
    all.push_back(
        static_cast<float>(processor.getProcessorData().getProperty(Zorvan3AudioProcessor::ReverbPreset, 0)));
    return all;
}

/** The first component under root, depth first, that shows and matches. */
template <typename Predicate> juce::Component* firstShowing(juce::Component& root, Predicate&& matches)
{
    for (auto* child : root.getChildren())
    {
        if (child->isShowing() && matches(*child))
            return child;
        if (auto* found = firstShowing(*child, matches))
            return found;
    }
    return nullptr;
}
} // namespace test
