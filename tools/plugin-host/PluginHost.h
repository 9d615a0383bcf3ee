#pragma once

#include <functional>

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace host
{
// The value after an option's name on the command line, or the fallback.
juce::String option(const juce::StringArray& args, const juce::String& name,
                    const juce::String& fallback = {});
// Reports a failure on the error output and returns the exit code 1.
int fail(const juce::String& message);

/** Runs the message loop until everything queued before the call (and what that queued in turn, three rounds
    deep) has been handled, however slow the machine: a check reads what a change left only once the plug-in's
    own follow-up of it is done. */
void runQueuedMessages();

/** Runs the message loop until the condition holds, or a hang reaches the ceiling (180 s); returns the
    condition. */
bool pumpUntil(const std::function<bool()>& condition);

// What a host keeps of the plug-in in a VST3 bundle or VST2 shared library after scanning it once; adds the
// two formats to an empty format manager.
std::unique_ptr<juce::PluginDescription> describePlugin(juce::AudioPluginFormatManager& formats,
                                                        const juce::String& path, juce::String& error);

// Loads the plug-in in a VST3 bundle or VST2 shared library, prepared for playing.
std::unique_ptr<juce::AudioPluginInstance> loadPlugin(const juce::String& path, double sampleRate,
                                                      int blockSize, juce::String& error);

// Prints what a host shows of the plug-in: identity, buses, parameters and their groups.
void printInfo(juce::AudioPluginInstance& plugin, bool listParameters);

// Prints "open file: PATH" for every regular file the process holds open other than shared libraries: what
// a loaded plug-in keeps open, such as its resource archive.
void printOpenFiles();

// Sets each NAME=VALUE of a comma-separated list (normalised values) on the parameter of that name.
bool setParameters(juce::AudioPluginInstance& plugin, const juce::String& list, juce::String& error);

// What a host automates and validators check: every automatable parameter but the format's bypass, in the
// plug-in's own order.
juce::Array<juce::AudioProcessorParameter*> automatedParameters(juce::AudioPluginInstance& plugin);

// Whether the instance is a VST3 (otherwise a VST2).
bool isVst3(juce::AudioPluginInstance& plugin);

// The value the plug-in holds, as far as the host can tell: a VST2 host reads the plug-in's own value; a VST3
// host reads back what it set last or what the plug-in's controller told it since, and a discrete parameter
// holds the nearest of the steps it told the host of.
float heldValue(juce::AudioPluginInstance& plugin, const juce::AudioProcessorParameter& parameter);

// The plug-in's own state (what its getStateInformation writes), read and restored through the envelope its
// format wraps it in, as a host does when it saves and reopens a project.
bool getPluginState(juce::AudioPluginInstance& plugin, juce::MemoryBlock& result, juce::String& error);
bool setPluginState(juce::AudioPluginInstance& plugin, const juce::MemoryBlock& state, juce::String& error);

// Restores a project holding the patch file: the instance's saved state with its patch (metadata, parameter
// data, macros) replaced by the file's. The instance plays the patch as it would after reopening that
// project.
bool loadPatch(juce::AudioPluginInstance& plugin, const juce::File& patchFile, juce::String& error);

// Plays one silent block of the given length with the MIDI given, on the calling thread.
void playBlock(juce::AudioPluginInstance& plugin, int block, juce::MidiBuffer midi = {});

// The name of the patch the instance's saved state holds; empty when it holds none.
juce::String currentPatchName(juce::AudioPluginInstance& plugin);

// What --patch FILE and --set NAME=V,... ask of an instance before it plays: restores a project holding the
// patch file (and prints "patch: NAME"), sets the parameters, then plays one silent block so that the new
// values have arrived before the first note. Returns 0, or the exit code of a failure it has reported.
int applyPatchAndSettings(juce::AudioPluginInstance& plugin, const juce::StringArray& args, double rate,
                          int block);

struct RenderOptions
{
    double sampleRate = 48000.0;
    int blockSize = 512;
    double seconds = 2.0;
    juce::MidiBuffer midi; // sample positions from the start of the render
};

// Renders the plug-in's output for the given time; the buffer has the plug-in's output channels.
juce::AudioBuffer<float> render(juce::AudioPluginInstance& plugin, const RenderOptions& options,
                                juce::MidiBuffer* midiOut = nullptr);

juce::MidiBuffer chordMidi(const juce::Array<int>& notes, double sampleRate, double holdSeconds,
                           int velocity);
bool readMidiFile(const juce::File& file, double sampleRate, juce::MidiBuffer& result, double& lengthSeconds,
                  juce::String& error);
bool writeWav(const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate,
              juce::String& error);
} // namespace host
