#include "FakeAudioDevice.h"
#include "gui/editor/TK_AudioMidiSettingsWindow.h"
#include "processor/ProcessorFolders.h"
#include "processor/Zorvan3AudioProcessor.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <gtest/gtest.h>

#include <algorithm>

// In the stand-alone application MIDI reaches the instrument through the framework's processor player,
// which collects the MIDI inputs' messages and hands them to the block function. The channel chosen on the
// settings page is the only one the instrument then plays.
namespace
{
// The loudest sample of twenty blocks the device asks the player for.
float standalonePeak(juce::AudioProcessorPlayer& player, int blockSize)
{
    juce::AudioBuffer<float> out(2, blockSize);
    float peak = 0.0f;
    for (int block = 0; block < 20; ++block)
    {
        out.clear();
        player.audioDeviceIOCallbackWithContext(nullptr, 0, out.getArrayOfWritePointers(), 2, blockSize, {});
        peak = std::max(peak, out.getMagnitude(0, blockSize));
    }
    return peak;
}

float standalonePeakAfterNote(juce::AudioProcessorPlayer& player, int channel, int blockSize)
{
    auto note = juce::MidiMessage::noteOn(channel, 60, 1.0f);
    note.setTimeStamp(juce::Time::getMillisecondCounterHiRes() * 0.001);
    player.handleIncomingMidiMessage(nullptr, note);
    const auto peak = standalonePeak(player, blockSize);

    auto off = juce::MidiMessage::noteOff(channel, 60);
    off.setTimeStamp(juce::Time::getMillisecondCounterHiRes() * 0.001);
    player.handleIncomingMidiMessage(nullptr, off);
    return peak;
}
} // namespace

TEST(StandaloneMidiChannel, TheInstrumentPlaysOnlyTheChannelChosenOnTheSettingsPage)
{
    test::ProcessorFolders folders;
    Zorvan3AudioProcessor processor;
    juce::AudioDeviceManager manager;
    test::openFakeDevice(manager, 48000.0, 512);
    TK_AudioMidiSettingsWindow page({}, manager, 0, 2);
    page.followActiveMidiChannel(processor.getUserSettings());

    auto& box = *page.getSelector().getMidiChannelBox();
    box.setSelectedItemIndex(box.indexOfItemId(6), juce::sendNotificationSync); // "5"
    ASSERT_EQ(static_cast<int>(processor.getUserSettings()->getProperty("activeMidiChannel")), 5);

    juce::AudioProcessorPlayer player;
    player.setProcessor(&processor);
    test::FakeAudioDevice device("Fake Output", "Fake");
    device.open({}, juce::BigInteger(3), 48000.0, 512);
    player.audioDeviceAboutToStart(&device);

    EXPECT_LT(standalonePeakAfterNote(player, 1, 512), 1.0e-6f);
    EXPECT_GT(standalonePeakAfterNote(player, 5, 512), 0.01f);

    player.audioDeviceStopped();
    player.setProcessor(nullptr);
}

TEST(StandaloneMidiChannel, AKeyOfTheOnScreenKeyboardSoundsThroughTheProcessorPlayer)
{
    test::ProcessorFolders folders;
    Zorvan3AudioProcessor processor;
    juce::AudioProcessorPlayer player;
    player.setProcessor(&processor);
    test::FakeAudioDevice device("Fake Output", "Fake");
    device.open({}, juce::BigInteger(3), 48000.0, 512);
    player.audioDeviceAboutToStart(&device);

    // The on-screen keyboard writes the processor's keyboard state, as a click on a key does.
    EXPECT_LT(standalonePeak(player, 512), 1.0e-6f);
    processor.getKeyboardState().noteOn(1, 60, 1.0f);
    EXPECT_GT(standalonePeak(player, 512), 0.01f);
    processor.getKeyboardState().noteOff(1, 60, 0.0f);

    player.audioDeviceStopped();
    player.setProcessor(nullptr);
}
