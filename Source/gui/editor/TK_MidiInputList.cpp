/*
 * Fills the tick list with the system's MIDI inputs and passes each flip to the device manager,
 * which holds the on/off state. A row's number is also its index in devices, so the names must be
 * set in the same order.
 */
#include "gui/editor/TK_MidiInputList.h"

TK_MidiInputList::TK_MidiInputList(juce::AudioDeviceManager& manager, juce::String noItemsText)
    : TK_DeviceTickList(std::move(noItemsText))
    , deviceManager(manager)
{
    updateDevices();
}

void TK_MidiInputList::updateDevices()
{
    devices = juce::MidiInput::getAvailableDevices();
    juce::StringArray names;
    for (const auto& device : devices)
        names.add(device.name);
    setItems(names);
}

int TK_MidiInputList::getBestHeight(int preferredHeight)
{
    const int extra = getOutlineThickness() * 2;
    // With rows of 22 and an outline of 1, five inputs need 112, cut to 80 if that is preferred;
    // one input still gets 46.
    return juce::jmax(getRowHeight() * 2 + extra,
                      juce::jmin(getRowHeight() * devices.size() + extra, preferredHeight));
}

bool TK_MidiInputList::isRowOn(int row) const
{
    return juce::isPositiveAndBelow(row, devices.size()) &&
           deviceManager.isMidiInputDeviceEnabled(devices.getReference(row).identifier);
}

void TK_MidiInputList::flipRow(int row)
{
    if (!juce::isPositiveAndBelow(row, devices.size()))
        return;
    const auto identifier = devices.getReference(row).identifier;
    deviceManager.setMidiInputDeviceEnabled(identifier, !deviceManager.isMidiInputDeviceEnabled(identifier));
}
