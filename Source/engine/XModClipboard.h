#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <utility>

namespace Tarvik
{
/** One held copy of some settings, and whether anything has been copied yet. */
template <typename Contents> class Clipboard
{
public:
    virtual ~Clipboard() = default;

    /** Applies the held copy to the present target. */
    virtual void paste() = 0;

    Contents entries{};
    bool hasData = false;
};
} // namespace Tarvik

/**
    One copy of the fourteen XMod settings of a modulatable parameter (suffix and normalised value each),
    which the editor's XMod panel copies from one parameter and pastes onto another. It lives as long as the
    processor, so a copy survives the editor closing and opening again; it is not saved.

    The panel fills entries (or calls copyFrom), sets hasData and points currentParameter at the parameter it
    shows; paste then sets that parameter's fourteen settings, with host notification, as one undoable step.
    The copy stays, so it can be pasted onto several parameters. Message thread only.
*/
class XModClipboard : public Tarvik::Clipboard<std::array<std::pair<juce::String, float>, 14>>
{
public:
    static constexpr int numSettings = 14;
    using Entries = std::array<std::pair<juce::String, float>, numSettings>;

    /** targetID names the parameter that pastes go to at first; none when the tree does not hold it. */
    XModClipboard(juce::AudioProcessorValueTreeState& tree, const juce::String& targetID);
    ~XModClipboard() override;

    /** Takes the fourteen settings of the parameter with that ID as they are now; false (and nothing
        changed) when it has none. */
    bool copyFrom(const juce::String& parameterID);

    /** Makes the parameter with that ID the paste target; none when the tree does not hold it. */
    void setCurrentParameter(const juce::String& parameterID);

    /** Sets the target's fourteen settings to the held values as one undo transaction; nothing happens
        without a target or without a copy. */
    void paste() override;

    juce::RangedAudioParameter* currentParameter = nullptr;

    juce::AudioProcessorValueTreeState& getParameterTree() const noexcept { return tree; }

private:
    juce::AudioProcessorValueTreeState& tree;

    JUCE_DECLARE_NON_COPYABLE(XModClipboard)
};
