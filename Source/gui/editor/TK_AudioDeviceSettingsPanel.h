#pragma once

#include "gui/editor/TK_AudioDeviceSetupDetails.h"
#include "gui/editor/TK_DeviceChannelList.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class TK_AudioDeviceSelectorComponent;

// The settings of one audio device type inside the device selector: output and input device, their
// channels, sample rate and buffer size, a test tone and, for devices that have one, their control panel.
// It follows the device manager's change messages; its boxes take the right-hand column of its selector.
class TK_AudioDeviceSettingsPanel : public juce::Component, private juce::ChangeListener
{
public:
    TK_AudioDeviceSettingsPanel(TK_AudioDeviceSelectorComponent& owner, juce::AudioIODeviceType& type,
                                const TK_AudioDeviceSetupDetails& setup, bool hideAdvancedOptionsWithButton);
    ~TK_AudioDeviceSettingsPanel() override;

    void resized() override;

    // Builds and fills the controls for the current device, then fits the panel's height to them.
    void updateAllControls();

    // The shown controls, null where the current device has none.
    juce::ComboBox* getOutputDeviceBox() const noexcept { return outputDeviceBox.get(); }
    juce::ComboBox* getInputDeviceBox() const noexcept { return inputDeviceBox.get(); }
    juce::ComboBox* getSampleRateBox() const noexcept { return sampleRateBox.get(); }
    juce::ComboBox* getBufferSizeBox() const noexcept { return bufferSizeBox.get(); }
    TK_DeviceChannelList* getOutputChannelList() const noexcept { return outputChannelList.get(); }
    TK_DeviceChannelList* getInputChannelList() const noexcept { return inputChannelList.get(); }

    // Buffers shorter than this are not offered.
    static constexpr int minimumBufferSize = 64;

private:
    enum class Change
    {
        outputDevice,
        inputDevice,
        sampleRate,
        bufferSize
    };

    void changeListenerCallback(juce::ChangeBroadcaster*) override;
    void updateConfig(Change change);
    void updateOutputsBox();
    void updateInputsBox();
    void updateChannelList(std::unique_ptr<TK_DeviceChannelList>& list, std::unique_ptr<juce::Label>& label,
                           TK_DeviceChannelList::Direction direction, juce::AudioIODevice& device);
    void updateSampleRateBox(juce::AudioIODevice& device);
    void updateBufferSizeBox(juce::AudioIODevice& device);
    void updateControlPanelButton();
    void updateResetButton();
    void showCorrectDeviceName(juce::ComboBox* box, bool isInput);
    void addNamesToDeviceBox(juce::ComboBox& box, bool isInput);
    void toggleAdvancedSettings();
    void showDeviceUIPanel();
    void resetDevice();
    int getLowestY() const;

    TK_AudioDeviceSelectorComponent& selector;
    juce::AudioIODeviceType& type;
    const TK_AudioDeviceSetupDetails setup;

    std::unique_ptr<juce::ComboBox> outputDeviceBox, inputDeviceBox, sampleRateBox, bufferSizeBox;
    std::unique_ptr<juce::Label> outputDeviceLabel, inputDeviceLabel, sampleRateLabel, bufferSizeLabel,
        inputChannelLabel, outputChannelLabel;
    std::unique_ptr<juce::TextButton> testButton;
    std::unique_ptr<juce::Component> inputLevelMeter;
    std::unique_ptr<juce::TextButton> showUIButton, showAdvancedSettingsButton, resetDeviceButton;
    std::unique_ptr<TK_DeviceChannelList> inputChannelList, outputChannelList;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TK_AudioDeviceSettingsPanel)
};
