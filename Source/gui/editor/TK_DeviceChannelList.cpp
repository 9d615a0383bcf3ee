/*
 * Shows one direction's channels of the current device as a tick list, one row per channel or per
 * pair. Only the row names are stored here: ticks are read from the manager's setup on every
 * query, and a flipped row goes back into it. The names must be refreshed when the device changes.
 */
#include "gui/editor/TK_DeviceChannelList.h"

TK_DeviceChannelList::TK_DeviceChannelList(const TK_AudioDeviceSetupDetails& setupDetails, Direction dir,
                                           juce::String noItemsText)
    : TK_DeviceTickList(std::move(noItemsText))
    , setup(setupDetails)
    , direction(dir)
{
    refresh();
}

void TK_DeviceChannelList::refresh()
{
    juce::StringArray names;
    // With no device open the list becomes empty.
    if (auto* device = setup.manager->getCurrentAudioDevice())
    {
        names =
            direction == Direction::input ? device->getInputChannelNames() : device->getOutputChannelNames();
        if (setup.useStereoPairs)
        {
            juce::StringArray pairs;
            // An odd last channel gets a row of its own: five channels give three rows.
            for (int i = 0; i < names.size(); i += 2)
                pairs.add(i + 1 < names.size() ? getNameForChannelPair(names[i], names[i + 1])
                                               : names[i].trim());
            names = pairs;
        }
    }
    setItems(names);
}

int TK_DeviceChannelList::getBestHeight(int maxHeight)
{
    // At least two rows, at most what fits: with 22-pixel rows and a maximum of 100, eight items
    // get four rows, 88 pixels plus the outline.
    const int rows = juce::jlimit(2, juce::jmax(2, maxHeight / getRowHeight()), getItems().size());
    return getRowHeight() * rows + getOutlineThickness() * 2;
}

juce::String TK_DeviceChannelList::getNameForChannelPair(const juce::String& first,
                                                         const juce::String& second)
{
    // Finds the shared beginning, ignoring case, to leave it out of the second name: "Out 1" and
    // "Out 2" give "Out 1 + 2".
    juce::String common;
    for (int j = 0; j < first.length(); ++j)
        if (first.substring(0, j).equalsIgnoreCase(second.substring(0, j)))
            common = first.substring(0, j);

    // Cutting inside a word would turn "input 11" and "input 12" into "input 11 + 2".
    while (common.isNotEmpty() && !juce::CharacterFunctions::isWhitespace(common.getLastCharacter()))
        common = common.dropLastCharacters(1);

    return first.trim() + " + " + second.substring(common.length()).trim();
}

// Keeps the number of set bits within the limits: switching off at the minimum is ignored, and
// switching on at the maximum gives up another bit. With bits 2 and 3 set and a maximum of 2,
// choosing 5 leaves 3 and 5, while choosing 0 leaves 0 and 2.
void TK_DeviceChannelList::flipBit(juce::BigInteger& channels, int index, int minNumber, int maxNumber)
{
    const int numOn = channels.countNumberOfSetBits();
    if (channels[index])
    {
        if (numOn > minNumber)
            channels.setBit(index, false);
        return;
    }
    if (numOn >= maxNumber)
    {
        const int firstOn = channels.findNextSetBit(0);
        channels.clearBit(index > firstOn ? firstOn : channels.getHighestBit());
    }
    channels.setBit(index, true);
}

bool TK_DeviceChannelList::isRowOn(int row) const
{
    const auto config = setup.manager->getAudioDeviceSetup();
    const auto& channels = direction == Direction::input ? config.inputChannels : config.outputChannels;
    // A pair counts as on when either of its channels is.
    return setup.useStereoPairs ? (channels[row * 2] || channels[row * 2 + 1]) : channels[row];
}

void TK_DeviceChannelList::flipRow(int row)
{
    if (!juce::isPositiveAndBelow(row, getItems().size()))
        return;

    auto config = setup.manager->getAudioDeviceSetup();
    const bool input = direction == Direction::input;
    // The default flag is cleared too, since the manager would otherwise ignore this selection.
    auto& channels = input ? config.inputChannels : config.outputChannels;
    (input ? config.useDefaultInputChannels : config.useDefaultOutputChannels) = false;
    const int minNumber = input ? setup.minNumInputChannels : setup.minNumOutputChannels;
    const int maxNumber = input ? setup.maxNumInputChannels : setup.maxNumOutputChannels;

    if (setup.useStereoPairs)
    {
        // Folds 256 channels into 128 pairs, so the limits are halved: at most 2 channels means
        // one pair.
        juce::BigInteger pairs;
        for (int i = 0; i < 256; i += 2)
            pairs.setBit(i / 2, channels[i] || channels[i + 1]);
        flipBit(pairs, row, minNumber / 2, maxNumber / 2);
        // Both channels of a pair get the same state, so a pair that was half on comes back fully
        // on.
        for (int i = 0; i < 256; ++i)
            channels.setBit(i, pairs[i / 2]);
    }
    else
    {
        flipBit(channels, row, minNumber, maxNumber);
    }
    setup.manager->setAudioDeviceSetup(config, true);
}
