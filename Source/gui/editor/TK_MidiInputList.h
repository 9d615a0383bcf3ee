#pragma once

#include "gui/editor/TK_DeviceTickList.h"

#include <juce_audio_devices/juce_audio_devices.h>

// The MIDI inputs of the system, each switched on or off in the device manager.
class TK_MidiInputList : public TK_DeviceTickList
{
public:
    TK_MidiInputList(juce::AudioDeviceManager& manager, juce::String noItemsText);

    // Lists the inputs again.
    void updateDevices();

    // Two rows at least, else as many as there are inputs, but no taller than preferredHeight.
    int getBestHeight(int preferredHeight);

private:
    bool isRowOn(int row) const override;
    void flipRow(int row) override;

    juce::AudioDeviceManager& deviceManager;
    juce::Array<juce::MidiDeviceInfo> devices;
};
