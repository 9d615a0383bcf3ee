#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <utility>
#include <vector>

namespace host
{
/** What a run of the benchmark renders, and what the host does meanwhile. */
struct BenchRun
{
    juce::String name;
    int voices = 0;
    double seconds = 20.0;
    /** Blocks come at the pace of a host's audio callback rather than as fast as they render, so that the
        message thread's work after an event lands among the blocks as it would while playing. */
    bool realTime = false;
    /** Every this many seconds of audio the event happens (0: never). */
    double eventInterval = 0.0;
    /** Run on the audio thread just before a block: a change the host makes there (a new tempo). */
    std::function<void(int eventIndex)> onAudioThread;
    /** Run on the message thread while the audio thread keeps rendering (a patch or project load). */
    std::function<void(int eventIndex)> onMessageThread;
    /** NAME=VALUE,... set for this run only, over the bench's sound (see setParameters). */
    juce::String settings;
    /** Before the warm-up, untimed: 16 loud notes held for a second, then released and their tail played this
        many seconds (0: none). The timed blocks then show what the instance costs once the tail has gone
        quiet, beside a fresh instance's idle. */
    double afterNotesSeconds = 0.0;
};

/** What one run measured. Times are of the plug-in's processBlock on the audio thread. */
struct BenchResult
{
    double coreFraction = 0.0; ///< the audio thread's CPU time in processBlock per second of audio
    double medianMicroseconds = 0.0;
    double worstMicroseconds = 0.0;
    /** The same in the audio thread's CPU time, which leaves out the time other processes took the core. */
    double medianCpuMicroseconds = 0.0;
    double worstCpuMicroseconds = 0.0;
    double worstAfterEventMicroseconds = 0.0;   ///< the slowest block from an event until 20 blocks after it
    double typicalAfterEventMicroseconds = 0.0; ///< the median over the events of that slowest block
    double worstEventMilliseconds = 0.0;        ///< the slowest message-thread event itself
    int events = 0;
    int nonFiniteSamples = 0;
    /** Every timed block's CPU time, and each event's first and last block (the slowest block after an event
        is sought from the first to 20 past the last). */
    std::vector<double> blockCpuMicroseconds;
    std::vector<std::pair<int, int>> eventBlocks;
    /** Over repetitions of one run, each block at its fastest: the plug-in's own work, which is the same in
        every repetition, without what the machine added to one of them (interrupts, other processes, cold
        caches after a switch). The worst block over the median of those. */
    double ownWorstOverMedian = 0.0;
    /** What reading the clocks around a block costs by itself, taken off every block's CPU time. */
    double measuringMicroseconds = 0.0;
};

/**
    Renders a plug-in as a host does, on an audio thread of its own while the message thread runs, as fast
    as it can (offline) or at the pace of the audio (real time), and times every block. The plug-in gets a
   play head with a tempo, playing from the start. The first second is rendered before timing starts;
   afterwards the keys go up and the voices ring out, untimed, so that the next run starts from silence.
*/
class Bench
{
public:
    Bench(juce::AudioPluginInstance& plugin, double sampleRate, int blockSize);
    ~Bench();

    /** The tempo the play head reports; the audio thread reads it before every block. */
    void setTempo(double bpm) noexcept;

    BenchResult run(const BenchRun& run);

private:
    class PlayHead;

    juce::AudioPluginInstance& plugin;
    double sampleRate;
    int blockSize;
    std::unique_ptr<PlayHead> playHead;
};

/** The plugin-host command: the standard runs, printed as a table. With a second plug-in (`--against`), both
    play every run in turn, alternating which goes first, --repeat times, and the table puts them side by
    side. */
int benchCommand(juce::AudioPluginInstance& plugin, juce::AudioPluginInstance* against,
                 const juce::StringArray& args, double sampleRate, int blockSize);
} // namespace host
