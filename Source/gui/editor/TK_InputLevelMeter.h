#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The input level of the device manager's current device, polled 20 times a second while shown.
class TK_InputLevelMeter : public juce::Component, private juce::Timer
{
public:
    explicit TK_InputLevelMeter(juce::AudioDeviceManager& manager);

    void paint(juce::Graphics& g) override;

private:
    void timerCallback() override;

    juce::AudioDeviceManager::LevelMeter::Ptr levelGetter;
    float level = 0.0f;
};
