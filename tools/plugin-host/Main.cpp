// plugin-host: loads a built plug-in file as a DAW does and reports, plays, renders and round-trips it.
#include "PluginHost.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
constexpr const char* usage = R"(usage: plugin-host COMMAND PLUGIN [options]

commands:
  info      print name, vendor, version, buses, parameter count and groups
  params    like info, and list every parameter
  render    play MIDI and write the output to a WAV file
  state     save the state, restore it into a fresh instance and compare

options:
  --rate HZ          sample rate (48000)
  --block N          block size (512)
  --seconds S        render length (2, or the MIDI file's length plus 1)
  --chord N,N,...    MIDI notes held for three quarters of the render (60,64,67)
  --velocity V       velocity of the chord notes (100)
  --midi FILE        play a standard MIDI file instead of a chord
  --out FILE         WAV file to write (render.wav)
)";

juce::String option(const juce::StringArray& args, const juce::String& name, const juce::String& fallback)
{
    const auto index = args.indexOf(name);
    return index >= 0 && index + 1 < args.size() ? args[index + 1] : fallback;
}

int fail(const juce::String& message)
{
    std::cerr << "plugin-host: " << message << "\n";
    return 1;
}

float peakDb(const juce::AudioBuffer<float>& audio)
{
    float peak = 0.0f;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        peak = juce::jmax(peak, audio.getMagnitude(ch, 0, audio.getNumSamples()));
    return juce::Decibels::gainToDecibels(peak, -200.0f);
}

int renderCommand(juce::AudioPluginInstance& plugin, const juce::StringArray& args, double rate, int block)
{
    host::RenderOptions options;
    options.sampleRate = rate;
    options.blockSize = block;

    const auto midiPath = option(args, "--midi", {});
    if (midiPath.isNotEmpty())
    {
        double length = 0.0;
        juce::String error;
        if (!host::readMidiFile(juce::File::getCurrentWorkingDirectory().getChildFile(midiPath), rate,
                                options.midi, length, error))
            return fail(error);
        options.seconds = option(args, "--seconds", juce::String(length + 1.0)).getDoubleValue();
    }
    else
    {
        options.seconds = option(args, "--seconds", "2").getDoubleValue();
        juce::Array<int> notes;
        for (const auto& n : juce::StringArray::fromTokens(option(args, "--chord", "60,64,67"), ",", {}))
            notes.add(n.getIntValue());
        options.midi = host::chordMidi(notes, rate, options.seconds * 0.75,
                                       option(args, "--velocity", "100").getIntValue());
    }

    juce::MidiBuffer midiOut;
    const auto audio = host::render(plugin, options, &midiOut);
    const auto out =
        juce::File::getCurrentWorkingDirectory().getChildFile(option(args, "--out", "render.wav"));
    juce::String error;
    if (!host::writeWav(out, audio, rate, error))
        return fail(error);

    std::cout << "rendered: " << audio.getNumSamples() << " samples, " << audio.getNumChannels()
              << " channels\n"
              << "peak: " << juce::String(peakDb(audio), 1) << " dBFS\n"
              << "midi out events: " << midiOut.getNumEvents() << "\n"
              << "wrote: " << out.getFullPathName() << "\n";
    return 0;
}

int stateCommand(juce::AudioPluginInstance& plugin, const juce::String& path, double rate, int block)
{
    juce::MemoryBlock first;
    plugin.getStateInformation(first);

    juce::String error;
    auto second = host::loadPlugin(path, rate, block, error);
    if (second == nullptr)
        return fail(error);
    second->setStateInformation(first.getData(), static_cast<int>(first.getSize()));

    juce::MemoryBlock again;
    second->getStateInformation(again);
    std::cout << "state: " << first.getSize() << " bytes\n";
    if (first != again)
        return fail("the restored state differs from the saved one (" + juce::String(again.getSize()) +
                    " bytes)");
    std::cout << "state round trip: identical\n";
    return 0;
}
} // namespace

int main(int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(juce::CharPointer_UTF8(argv[i]));

    if (args.size() < 2 || args.contains("--help"))
    {
        std::cout << usage;
        return args.contains("--help") ? 0 : 2;
    }

    const auto command = args[0];
    const auto path = args[1];
    const auto rate = option(args, "--rate", "48000").getDoubleValue();
    const auto block = option(args, "--block", "512").getIntValue();
    if (rate <= 0.0 || block <= 0)
        return fail("rate and block size must be positive");

    juce::String error;
    auto plugin = host::loadPlugin(path, rate, block, error);
    if (plugin == nullptr)
        return fail(error.isNotEmpty() ? error : "cannot load " + path);

    int result = 0;
    if (command == "info" || command == "params")
        host::printInfo(*plugin, command == "params");
    else if (command == "render")
        result = renderCommand(*plugin, args, rate, block);
    else if (command == "state")
        result = stateCommand(*plugin, path, rate, block);
    else
        result = fail("unknown command " + command);

    plugin->releaseResources();
    plugin.reset();
    return result;
}
