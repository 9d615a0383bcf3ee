#include "Tail.h"

#include "PluginHost.h"

#include <cmath>
#include <iostream>

namespace host
{
namespace
{
float peakOf(const juce::AudioBuffer<float>& audio, int from)
{
    float peak = 0.0f;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        if (from < audio.getNumSamples())
            peak = juce::jmax(peak, audio.getMagnitude(ch, from, audio.getNumSamples() - from));
    return peak;
}

int tailRun(juce::AudioPluginInstance& plugin, const juce::StringArray& args, double rate, int block)
{
    if (const auto result = applyPatchAndSettings(plugin, args, rate, block); result != 0)
        return result;

    juce::Array<int> notes;
    for (const auto& n : juce::StringArray::fromTokens(option(args, "--chord", "57,61,64,69"), ",", {}))
        notes.add(n.getIntValue());
    const auto velocity =
        static_cast<juce::uint8>(juce::jlimit(1, 127, option(args, "--velocity", "100").getIntValue()));

    RenderOptions held;
    held.sampleRate = rate;
    held.blockSize = block;
    held.seconds = option(args, "--seconds", "1").getDoubleValue();
    for (const auto note : notes)
        held.midi.addEvent(juce::MidiMessage::noteOn(1, note, velocity), 0);
    const auto chord = render(plugin, held);

    // Asked as a host asks when the notes have ended and it decides how long to render on.
    const auto tail = plugin.getTailLengthSeconds();

    // An infinite tail (notes that sound on after their release) has no end to play past: the run then
    // plays a second and reports that second's last tenth instead.
    const bool infinite = !std::isfinite(tail);
    RenderOptions release;
    release.sampleRate = rate;
    release.blockSize = block;
    release.seconds = infinite ? 1.0 : juce::jlimit(0.0, 600.0, tail) + 1.0;
    for (const auto note : notes)
        release.midi.addEvent(juce::MidiMessage::noteOff(1, note), 0);
    const auto after = render(plugin, release);

    const auto dB = [](float gain) { return juce::String(juce::Decibels::gainToDecibels(gain, -200.0f), 1); };
    std::cout << "peak while held: " << dB(peakOf(chord, 0)) << " dBFS\n";
    if (infinite)
    {
        std::cout << "tail length: infinite\n"
                  << "peak a second past release: " << dB(peakOf(after, static_cast<int>(0.9 * rate)))
                  << " dBFS\n";
        return 0;
    }
    std::cout << "tail length: " << juce::String(tail, 3) << " s\n"
              << "peak past tail: " << dB(peakOf(after, static_cast<int>(std::ceil(tail * rate))))
              << " dBFS\n";
    return 0;
}

// The arguments of one of the runs that --each asks for: its settings after those of --set.
juce::StringArray argumentsOfRun(const juce::StringArray& args, const juce::String& runSettings)
{
    auto settings = option(args, "--set", {});
    settings = settings.isEmpty() ? runSettings : settings + "," + runSettings;

    juce::StringArray result;
    for (int i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--set" || args[i] == "--each")
            ++i; // and its value
        else
            result.add(args[i]);
    }
    result.add("--set");
    result.add(settings);
    return result;
}
} // namespace

int tailCommand(juce::AudioPluginInstance& plugin, const juce::StringArray& args, double rate, int block)
{
    const auto each = option(args, "--each", {});
    if (each.isEmpty())
        return tailRun(plugin, args, rate, block);

    // One instance for all runs, as loading one costs more than a run; each run restores the patch again.
    for (const auto& runSettings : juce::StringArray::fromTokens(each, ";", {}))
    {
        std::cout << "run: " << runSettings << "\n";
        if (const auto result = tailRun(plugin, argumentsOfRun(args, runSettings), rate, block); result != 0)
            return result;
    }
    return 0;
}
} // namespace host
