#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <utility>

/**
    One copy of the fourteen XMod settings of a modulatable parameter (suffix and normalised value each),
    which the editor's XMod panel copies from one parameter and pastes onto another. It lives as long as the
    processor, so a copy survives the editor closing and opening again.

    For now it holds the copy and the paste target; pasting comes with the XMod panel.
*/
class XModClipboard
{
public:
    static constexpr int numSettings = 14;
    using Entries = std::array<std::pair<juce::String, float>, numSettings>;

    /** targetID names the parameter that pastes go to at first; none when the tree does not hold it. */
    XModClipboard(juce::AudioProcessorValueTreeState& tree, const juce::String& targetID);
    virtual ~XModClipboard() = default;

    Entries entries{};
    bool hasData = false;
    juce::RangedAudioParameter* currentParameter = nullptr;

    juce::AudioProcessorValueTreeState& getParameterTree() const noexcept { return tree; }

private:
    juce::AudioProcessorValueTreeState& tree;

    JUCE_DECLARE_NON_COPYABLE(XModClipboard)
};
