#pragma once

#include "gui/editor/TK_AudioDeviceSelectorComponent.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    The stand-alone application's audio and MIDI settings page: the device selector and, when the instrument
    could feed its output back into its input, the "Mute audio input" toggle captioned "Feedback Loop:".
    Its height follows the selector's.

    Connected to the settings tree (followActiveMidiChannel), the selector's MIDI channel box shows and writes
    "activeMidiChannel": 0 for "ALL", 1 to 16 for a channel.
*/
class TK_AudioMidiSettingsWindow : public juce::Component, public juce::ValueTree::Listener
{
public:
    // What the page takes of the stand-alone application's plug-in holder.
    struct Holder
    {
        juce::Value muteInput;
        bool hasPotentialFeedbackLoop = false;
    };

    static constexpr juce::uint32 backgroundColour = 0xff1f201f;

    TK_AudioMidiSettingsWindow(Holder holder, juce::AudioDeviceManager& manager, int maxInputChannels,
                               int maxOutputChannels);
    ~TK_AudioMidiSettingsWindow() override;

    /** Shows the setting's channel in the MIDI channel box, now and whenever it changes, and writes the
        user's choice to it (without undo). A stored value that names no channel selects nothing. */
    void followActiveMidiChannel(std::shared_ptr<juce::ValueTree> settingsTree);

    /** The selector's height, plus the toggle's row when it is shown. */
    void setToRecommendedSize();

    TK_AudioDeviceSelectorComponent& getSelector() noexcept { return selector; }
    juce::ToggleButton& getMuteInputToggle() noexcept { return muteInputToggle; }
    const juce::Label& getFeedbackLoopCaption() const noexcept { return feedbackLoopCaption; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void childBoundsChanged(juce::Component* child) override;
    void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property) override;

private:
    void showActiveMidiChannel(juce::NotificationType notification);

    TK_AudioDeviceSelectorComponent selector;
    Holder holder;
    juce::Label feedbackLoopCaption;
    juce::ToggleButton muteInputToggle;
    bool resizing = false;
    std::shared_ptr<juce::ValueTree> settings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TK_AudioMidiSettingsWindow)
};
