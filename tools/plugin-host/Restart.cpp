/*
 * Plays a held chord into a plug-in instance, restarts the instance and renders again with no new
 * notes, so that what still sounds is left from before. The command checks its option, then makes
 * the whole run twice, each on an instance loaded for it. The first run gives the printed peaks;
 * the second serves only to be compared with it.
 */
#include "Restart.h"

#include "PluginHost.h"

#include <cstring>
#include <iostream>

namespace host
{
namespace
{
struct RestartRun
{
    juce::AudioBuffer<float> held;
    juce::AudioBuffer<float> after;
};

// The largest absolute sample over all channels, as linear gain; a buffer without channels gives
// 0.
float peakOf(const juce::AudioBuffer<float>& audio)
{
    float peak = 0.0f;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        peak = juce::jmax(peak, audio.getMagnitude(ch, 0, audio.getNumSamples()));
    return peak;
}

// Compares bit patterns, not values: 0.0 and -0.0 count as different, and a NaN equals one with
// the same bits.
bool sameBytes(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (std::memcmp(a.getReadPointer(ch), b.getReadPointer(ch),
                        sizeof(float) * static_cast<size_t>(a.getNumSamples())) != 0)
            return false;
    return true;
}

// One instance from loading to unloading: every call the same for each run.
int runOnce(const juce::String& pluginPath, const juce::StringArray& args, double rate, int block,
            RestartRun& run)
{
    juce::String error;
    auto plugin = loadPlugin(pluginPath, rate, block, error);
    if (plugin == nullptr)
        return fail(error.isNotEmpty() ? error : "cannot load " + pluginPath);
    if (const auto result = applyPatchAndSettings(*plugin, args, rate, block); result != 0)
        return result;

    RenderOptions held;
    held.sampleRate = rate;
    held.blockSize = block;
    held.seconds = option(args, "--seconds", "1").getDoubleValue();
    // The keys stay down through the restart: their note-offs never come.
    for (const auto& n : juce::StringArray::fromTokens(option(args, "--chord", "57,61,64,69"), ",", {}))
        held.midi.addEvent(juce::MidiMessage::noteOn(1, n.getIntValue(), static_cast<juce::uint8>(100)), 0);
    run.held = render(*plugin, held);

    const auto how = option(args, "--how", "both");
    if (how == "stop" || how == "both")
    {
        // With "both", the reset below comes after this prepare, so it reaches an instance that is
        // ready to play.
        plugin->releaseResources();
        plugin->prepareToPlay(rate, block);
    }
    if (how == "reset" || how == "both")
        plugin->reset();

    // No MIDI is added here, not even note-offs, which would end the held keys and hide what the
    // restart leaves sounding.
    RenderOptions after;
    after.sampleRate = rate;
    after.blockSize = block;
    after.seconds = option(args, "--after", "2").getDoubleValue();
    run.after = render(*plugin, after);

    plugin->releaseResources();
    return 0;
}
} // namespace

int restartCommand(const juce::String& pluginPath, const juce::StringArray& args, double rate, int block)
{
    // Checked before loading: runOnce would take an unknown word as no restart at all.
    const auto how = option(args, "--how", "both");
    if (how != "stop" && how != "reset" && how != "both")
        return fail("--how is stop, reset or both");

    RestartRun first;
    if (const auto result = runOnce(pluginPath, args, rate, block, first); result != 0)
        return result;
    RestartRun second;
    if (const auto result = runOnce(pluginPath, args, rate, block, second); result != 0)
        return result;

    // Silence has no finite level, so it prints as -200.0; a peak of 0.5 prints as -6.0.
    const auto dB = [](float gain) { return juce::String(juce::Decibels::gainToDecibels(gain, -200.0f), 1); };
    std::cout << "peak while held: " << dB(peakOf(first.held)) << " dBFS\n"
              << "peak after restart: " << dB(peakOf(first.after)) << " dBFS\n"
              << "fresh instance: "
              << (sameBytes(first.held, second.held) && sameBytes(first.after, second.after) ? "identical"
                                                                                             : "different")
              << "\n";
    // Identical and different runs both return 0; only the printed text tells them apart.
    return 0;
}
} // namespace host
