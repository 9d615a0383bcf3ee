#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

// What the device settings panel and its channel lists know of the device manager they work on and of the
// channel counts the instrument accepts.
struct TK_AudioDeviceSetupDetails
{
    juce::AudioDeviceManager* manager = nullptr;
    int minNumInputChannels = 0;
    int maxNumInputChannels = 0;
    int minNumOutputChannels = 0;
    int maxNumOutputChannels = 0;
    // Channels offered in pairs ("Out 1 + 2") rather than one by one.
    bool useStereoPairs = true;
};
