#pragma once

#include "gui/editor/TK_AudioDeviceSetupDetails.h"
#include "gui/editor/TK_DeviceTickList.h"

// The input or output channels of the current audio device, one by one or in stereo pairs, each switched on
// or off within the channel limits.
class TK_DeviceChannelList : public TK_DeviceTickList
{
public:
    enum class Direction
    {
        input,
        output
    };

    TK_DeviceChannelList(const TK_AudioDeviceSetupDetails& setup, Direction direction,
                         juce::String noItemsText);

    // Reads the device's channel names again.
    void refresh();

    // Between two rows and as many as fit into maxHeight, as many as there are channels.
    int getBestHeight(int maxHeight);

    // "Out 1" and "Out 2" make "Out 1 + 2"; the common part is cut only at a space.
    static juce::String getNameForChannelPair(const juce::String& first, const juce::String& second);

    // Switches one channel (or pair bit) on or off, keeping at least minNumber and at most maxNumber on: past
    // the maximum the lowest channel on makes room, or the highest one when the new one lies below it.
    static void flipBit(juce::BigInteger& channels, int index, int minNumber, int maxNumber);

private:
    bool isRowOn(int row) const override;
    void flipRow(int row) override;

    const TK_AudioDeviceSetupDetails setup;
    const Direction direction;
};
