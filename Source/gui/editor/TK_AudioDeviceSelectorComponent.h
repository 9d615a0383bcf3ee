#pragma once

#include "gui/editor/TK_MidiInputList.h"
#include "gui/foundation/TKDialogLF.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class TK_AudioDeviceSettingsPanel;

/**
    The stand-alone application's audio and MIDI device page: the device type, the current type's device
    settings (devices, channels, sample rate, buffer size), the MIDI inputs and the MIDI channel the
   instrument listens to. There is no MIDI output choice: the instrument's MIDI output goes to the default
   device.

    The controls are refreshed when the device manager reports a change and, because the framework sends no
    change message when a MIDI input (or a device of the current type) appears or vanishes, nor when a
    device changes its own rate, buffer size or channels, once a second while the page is open. That check
    describes the devices again and refreshes every control when anything differs from what was last shown.
    Refreshing when nothing changed would drop a choice the user just made: a box's change message comes
    after the choice, and a refresh between the two would show, and so apply, the old setting again.

    The MIDI channel box offers "ALL" and "1" to "16" (item IDs 1 to 17) and starts at "ALL"; it does nothing
    by itself: its owner connects it to the instrument's setting. The page draws with the settings dialogue's
    look (TKDialogLF).
*/
class TK_AudioDeviceSelectorComponent : public juce::Component,
                                        private juce::ChangeListener,
                                        public juce::Timer
{
public:
    // The column of boxes: its left edge and width as proportions of the width.
    static constexpr float columnStart = 0.5f;
    static constexpr float columnWidth = 0.45f;
    // How often the device lists are checked while the page is open.
    static constexpr int refreshIntervalMs = 1000;

    // As the framework's selector. The MIDI inputs are always shown and there is never a MIDI output choice,
    // whatever the two flags say.
    TK_AudioDeviceSelectorComponent(juce::AudioDeviceManager& manager, int minInputs, int maxInputs,
                                    int minOutputs, int maxOutputs, bool showMidiInputOptions,
                                    bool showMidiOutputSelector, bool showChannelsAsStereoPairs,
                                    bool hideAdvancedOptionsWithButton);
    ~TK_AudioDeviceSelectorComponent() override;

    juce::AudioDeviceManager& deviceManager;

    void setItemHeight(int newItemHeight);
    int getItemHeight() const noexcept { return itemHeight; }

    // Shared so that the settings window can hold and wire it.
    std::shared_ptr<juce::ComboBox> getMidiChannelBox() const noexcept { return midiChannelBox; }
    const juce::Label& getMidiChannelCaption() const noexcept { return midiChannelCaption; }
    juce::ListBox* getMidiInputSelectorListBox() const noexcept { return midiInputsList.get(); }
    TK_MidiInputList& getMidiInputList() const noexcept { return *midiInputsList; }
    // Null with a single device type.
    juce::ComboBox* getDeviceTypeBox() const noexcept { return deviceTypeBox.get(); }
    // Null while the current device type is unknown.
    TK_AudioDeviceSettingsPanel* getDeviceSettingsPanel() const noexcept { return deviceSettingsPanel.get(); }

    void resized() override;
    // Refreshes every control, as a change message of the device manager does, when the MIDI inputs, the
    // devices of the current type or the state of the device in use are not those shown.
    void timerCallback() override;

private:
    void changeListenerCallback(juce::ChangeBroadcaster*) override;
    void updateDeviceType();
    void updateAllControls();
    // The MIDI inputs, the current type's devices and the device in use with its rate, buffer size and
    // channels, as the page would show them now.
    juce::StringArray describeDevices() const;

    // First, so that it outlives every control drawn with it.
    TKDialogLF look;
    std::unique_ptr<juce::ComboBox> deviceTypeBox;
    std::unique_ptr<juce::Label> deviceTypeLabel;
    std::unique_ptr<TK_AudioDeviceSettingsPanel> deviceSettingsPanel;
    juce::String deviceSettingsPanelType;
    int itemHeight = 24;
    const int minOutputChannels, maxOutputChannels, minInputChannels, maxInputChannels;
    const bool showChannelsAsStereoPairs;
    const bool hideAdvancedOptionsWithButton;

    std::unique_ptr<TK_MidiInputList> midiInputsList;
    juce::Label midiInputsLabel;
    std::shared_ptr<juce::ComboBox> midiChannelBox;
    juce::Label midiChannelCaption;
    juce::StringArray devicesShown;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TK_AudioDeviceSelectorComponent)
};
