/*
 * Plays a plug-in block by block on a thread of its own, timing its processBlock in wall-clock and
 * CPU time, and prints a table for one plug-in or for two side by side. benchCommand reads the
 * options, prepareSubject puts a plug-in into a fixed patch and builds its list of runs, runOnce
 * plays a run and puts the tempo and patch back, and combined folds the repetitions into one
 * result. Inside Bench::run the audio thread does the playing while the calling thread keeps the
 * message loop turning. The two share a few atomics and some vectors, and the figures are computed
 * after the audio thread is joined.
 */
#include "Bench.h"

#include "PluginHost.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <iostream>
#include <limits>
#include <thread>
#include <utility>

namespace host
{
namespace
{
// Blocks after an event that still count as its consequence (the effects' queued changes, voice resets).
constexpr int blocksAfterEvent = 20;

// Longer than any release of the patches the bench plays: the time a run's voices get to fall silent.
constexpr double releaseSeconds = 4.0;
// The unmeasured stretch between releasing the loud notes and the first warm-up block: at 48 kHz
// and 512 samples, 20 s is 1875 blocks.
constexpr double afterNotesTailSeconds = 20.0;

// This clock counts the time the calling thread has spent running, not the time it waits or is
// preempted. It has to be read on the thread whose work is being measured, and a reading means
// something only as a difference from another one.
double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Takes its argument by value because nth_element reorders it; callers that still need their order
// pass a copy. With an even count the upper of the two middle values is returned, so {1, 2, 3, 4}
// gives 3 and two repetitions give the larger one. An empty list gives 0, which the ratios further
// down treat as no figure.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// What the readings around a block add to its CPU time when the block itself costs nothing: the thread's CPU
// clock is a system call (1-2 us on a virtual machine, as much as an idle plug-in's whole block), and the end
// of the first reading and the start of the second fall inside the interval. Measured back to back, the
// same readings in the same order, on the thread that times the blocks.
double measuringSeconds()
{
    // Many pairs and their median, so that a few pairs interrupted by something else do not raise
    // the cost that is later subtracted from the blocks.
    constexpr int pairs = 4000;
    std::vector<double> costs(pairs);
    for (auto& cost : costs)
    {
        // The nesting, CPU clock outside and steady clock inside, has to match the readings around
        // processBlock in Bench::run. If one changes, the other must follow, or the wrong cost is
        // subtracted.
        const double before = threadCpuSeconds();
        [[maybe_unused]] const auto start = std::chrono::steady_clock::now();
        [[maybe_unused]] const auto end = std::chrono::steady_clock::now();
        cost = threadCpuSeconds() - before;
    }
    return median(std::move(costs));
}
} // namespace

/** A host's transport: playing from the start, at a tempo the bench sets; the audio thread moves it on. */
class Bench::PlayHead : public juce::AudioPlayHead
{
public:
    // Called by the plug-in while it processes, so it reports the position of the block's first
    // sample: advance runs after processBlock, not before.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm(bpm.load());
        info.setIsPlaying(true);
        info.setTimeSignature(TimeSignature{4, 4});
        info.setTimeInSamples(samples);
        info.setTimeInSeconds(static_cast<double>(samples) / rate);
        info.setPpqPosition(ppq);
        return info;
    }

    // The musical position is added up block by block because the tempo may change during a run;
    // computing it from the sample count would make it jump at each change. At 120 bpm, 512
    // samples at 48 kHz add 512 / 48000 * 120 / 60, about 0.0213 quarter notes.
    void advance(int numSamples)
    {
        samples += numSamples;
        ppq += static_cast<double>(numSamples) / rate * bpm.load() / 60.0;
    }

    // Sets plain fields without locking, so it must not be called while an audio thread is
    // running; Bench::run calls it before starting one. The tempo is left as it is.
    void rewind(double newRate)
    {
        rate = newRate;
        samples = 0;
        ppq = 0.0;
    }

    // Atomic because the tempo can be set from outside the audio thread, while the fields below
    // are left to the audio thread during a run.
    std::atomic<double> bpm{120.0};

private:
    double rate = 48000.0;
    juce::int64 samples = 0;
    double ppq = 0.0;
};

// Keeps a reference to the plug-in and hands it a raw pointer to the play head, so the plug-in
// must outlive the bench.
Bench::Bench(juce::AudioPluginInstance& p, double rate, int block)
    : plugin(p)
    , sampleRate(rate)
    , blockSize(block)
    , playHead(std::make_unique<PlayHead>())
{
    plugin.setPlayHead(playHead.get());
}

// Takes the play head away from the plug-in before the member that owns it is destroyed; otherwise
// the plug-in would keep a dangling pointer.
Bench::~Bench()
{
    plugin.setPlayHead(nullptr);
}

// May be called during a run, including from the audio thread's event callback. A change made
// before a block is seen by that block and by the advance that follows it.
void Bench::setTempo(double bpm) noexcept
{
    playHead->bpm = bpm;
}

// Must be called on the message thread, since it runs the dispatch loop there. It blocks until the
// audio thread has played the optional loud notes, the warm-up, the measured blocks and the
// release. spec.seconds must be positive, because the maxima below need at least one measured
// block.
BenchResult Bench::run(const BenchRun& spec)
{
    // One second of warm-up, rounded up to whole blocks: 94 blocks of 512 at 48 kHz. The notes
    // start in its first block, so their onset is not measured.
    const int warmUpBlocks = static_cast<int>(std::ceil(sampleRate / blockSize));
    const int settleBlocks = static_cast<int>(std::ceil(releaseSeconds * sampleRate / blockSize));
    const int measuredBlocks = static_cast<int>(std::ceil(spec.seconds * sampleRate / blockSize));
    // The interval in whole blocks: 2 s at 48 kHz and 512 samples is 187.5, rounded to 188. The
    // minimum of 1 keeps a very short interval from becoming 0, which stands for a run without
    // events.
    const int eventBlocks =
        spec.eventInterval > 0.0
            ? juce::jmax(1, static_cast<int>(std::lround(spec.eventInterval * sampleRate / blockSize)))
            : 0;
    // Counts the multiples of eventBlocks among the measured blocks, leaving out block 0. With
    // 1875 blocks and an event every 188 that is 1874 / 188 = 9, at blocks 188 to 1692. The minus
    // one matters when the length is an exact multiple, as the block after the last one does not
    // exist.
    const int numEvents = eventBlocks > 0 ? (measuredBlocks - 1) / eventBlocks : 0;

    // The vectors get their full size here so that storing a figure does not allocate on the audio
    // thread between timed blocks.
    std::vector<double> blockMicroseconds(static_cast<size_t>(measuredBlocks), 0.0);
    std::vector<double> blockCpuMicroseconds(static_cast<size_t>(measuredBlocks), 0.0);
    // The -1 marks an event that was not started or not finished; such events are left out of the
    // result.
    std::vector<int> eventStart(static_cast<size_t>(numEvents), -1),
        eventEnd(static_cast<size_t>(numEvents), -1);
    std::vector<double> eventMilliseconds(static_cast<size_t>(numEvents), 0.0);
    // A one-place mailbox from the audio thread to the message thread, with -1 for empty. A newer
    // event overwrites one that has not been picked up, and the overwritten one keeps its end at
    // -1.
    std::atomic<int> requestedEvent{-1};
    std::atomic<int> currentBlock{0};
    std::atomic<bool> finished{false};
    double cpuSeconds = 0.0;
    double measuring = 0.0;
    int nonFinite = 0;

    playHead->rewind(sampleRate);
    const int channels = juce::jmax(plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());

    // The lambda captures the locals and spec by reference, so this function must not return
    // before the join.
    std::thread audio(
        [&]
        {
            // processBlock takes input and output in the same buffer, hence the larger of the two
            // channel counts.
            juce::AudioBuffer<float> buffer(channels, blockSize);
            juce::MidiBuffer notes, midi;
            // Held for the whole run, three semitones apart from the lowest C up.
            for (int i = 0; i < spec.voices; ++i)
                notes.addEvent(juce::MidiMessage::noteOn(1, 36 + 3 * i, static_cast<juce::uint8>(100)), 0);
            // Room is reserved up front so that adding events to this buffer later need not
            // allocate during the run.
            midi.ensureSize(4096);

            if (spec.afterNotesSeconds > 0.0)
            {
                // Sixteen notes at full velocity are held for one second and then released,
                // followed by the requested tail. None of it is timed: the measured part is meant
                // to show what the plug-in costs once the sound has died away.
                juce::MidiBuffer loud, up;
                for (int i = 0; i < 16; ++i)
                {
                    loud.addEvent(juce::MidiMessage::noteOn(1, 36 + 3 * i, static_cast<juce::uint8>(127)), 0);
                    up.addEvent(juce::MidiMessage::noteOff(1, 36 + 3 * i), 0);
                }
                const int heldBlocks = static_cast<int>(std::ceil(sampleRate / blockSize));
                const int tailBlocks =
                    static_cast<int>(std::ceil(spec.afterNotesSeconds * sampleRate / blockSize));
                for (int b = 0; b < heldBlocks + tailBlocks; ++b)
                {
                    midi.clear();
                    if (b == 0)
                        midi.addEvents(loud, 0, blockSize, 0);
                    else if (b == heldBlocks)
                        midi.addEvents(up, 0, blockSize, 0);
                    buffer.clear();
                    plugin.processBlock(buffer, midi);
                    playHead->advance(blockSize);
                }
            }

            // Measured afresh for each run and on this thread, because it is subtracted from this
            // thread's CPU readings.
            measuring = measuringSeconds();
            // In real time, block b is due at runStart plus b block lengths. Counting from the
            // start rather than from the previous block keeps small delays from adding up, and a
            // late block is played at once.
            const auto blockDuration = std::chrono::duration<double>(blockSize / sampleRate);
            const auto runStart = std::chrono::steady_clock::now();
            for (int b = 0; b < warmUpBlocks + measuredBlocks; ++b)
            {
                // A host's audio callback comes once per block's worth of time.
                if (spec.realTime)
                    std::this_thread::sleep_until(
                        runStart +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(b * blockDuration));

                // Negative during the warm-up, from -warmUpBlocks to -1, and from 0 on an index
                // into the per-block vectors.
                const int measured = b - warmUpBlocks;

                if (eventBlocks > 0 && measured > 0 && measured % eventBlocks == 0)
                {
                    // The first event falls at block eventBlocks and has index 0, so with 188
                    // blocks between events, block 376 gives 376 / 188 - 1 = 1.
                    const int event = measured / eventBlocks - 1;
                    if (event < numEvents)
                    {
                        // Written before requestedEvent is set. The event is triggered ahead of
                        // the clock readings, so the callback's own time is not counted as the
                        // plug-in's block.
                        eventStart[static_cast<size_t>(event)] = measured;
                        if (spec.onAudioThread)
                        {
                            spec.onAudioThread(event);
                            // The callback has already returned, so an event on the audio thread
                            // starts and ends at the same block.
                            eventEnd[static_cast<size_t>(event)] = measured;
                        }
                        if (spec.onMessageThread)
                            requestedEvent = event;
                    }
                }

                midi.clear();
                if (b == 0)
                    midi.addEvents(notes, 0, blockSize, 0);
                buffer.clear();

                // The order of these four readings is the one measuringSeconds repeats. Warm-up
                // blocks skip the CPU clock because their figures are not kept.
                const double cpuBefore = measured >= 0 ? threadCpuSeconds() : 0.0;
                const auto start = std::chrono::steady_clock::now();
                plugin.processBlock(buffer, midi);
                const auto end = std::chrono::steady_clock::now();
                const double cpuAfter = measured >= 0 ? threadCpuSeconds() : 0.0;

                playHead->advance(blockSize);
                // Tells the message thread which block was last finished, so that it can note
                // where a load ended.
                currentBlock = measured;
                if (measured >= 0)
                {
                    // The CPU figure below has the clocks' typical cost taken off and is held at
                    // 0, since a block cheaper than that cost would otherwise come out negative.
                    blockMicroseconds[static_cast<size_t>(measured)] =
                        std::chrono::duration<double, std::micro>(end - start).count();
                    // The host's own work (clearing, checking, the clocks) stays out of the plug-in's time.
                    const double cpu = std::max(0.0, cpuAfter - cpuBefore - measuring);
                    blockCpuMicroseconds[static_cast<size_t>(measured)] = cpu * 1e6;
                    cpuSeconds += cpu;
                    // Looks at each sample of each channel after the clocks have stopped, so a
                    // single NaN or infinity in a measured block is counted without adding to the
                    // block's time.
                    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                        for (int i = 0; i < blockSize; ++i)
                            nonFinite += std::isfinite(buffer.getSample(ch, i)) ? 0 : 1;
                }
            }

            // The keys go up and the voices ring out, untimed, so that the next run starts from silence.
            juce::MidiBuffer releases;
            for (int i = 0; i < spec.voices; ++i)
                releases.addEvent(juce::MidiMessage::noteOff(1, 36 + 3 * i), 0);
            // Only the first of these blocks carries the note-offs; the rest give the voices
            // releaseSeconds to end, 375 blocks of 512 at 48 kHz.
            for (int b = 0; b < settleBlocks; ++b)
            {
                midi.clear();
                if (b == 0)
                    midi.addEvents(releases, 0, blockSize, 0);
                buffer.clear();
                plugin.processBlock(buffer, midi);
                playHead->advance(blockSize);
            }
            // Set last, so that the message loop keeps running for as long as the plug-in is being
            // played.
            finished = true;
        });

    // The message thread runs its loop meanwhile, as in a host, and makes the loads it is asked for.
    while (!finished.load())
    {
        // Short turns of 2 ms, so that a requested load starts soon after the audio thread asks
        // for it while messages are still delivered in between.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(2);
        // Reading and emptying the mailbox in one step means that a request arriving in between
        // cannot be lost or handled twice.
        const int event = requestedEvent.exchange(-1);
        if (event >= 0 && spec.onMessageThread)
        {
            const auto start = std::chrono::steady_clock::now();
            spec.onMessageThread(event);
            eventMilliseconds[static_cast<size_t>(event)] =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            // The audio thread kept playing during the load, so the end may lie several blocks
            // after the start. A load begun at block 188 and finished while currentBlock is 190
            // ends at 190.
            eventEnd[static_cast<size_t>(event)] = currentBlock.load();
        }
    }
    // After the join the plain variables and vectors the audio thread wrote can be read without
    // further synchronisation.
    audio.join();
    // Gives messages posted towards the end of the run a chance to be delivered before the next
    // run or a state change.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);

    BenchResult result;
    result.measuringMicroseconds = measuring * 1e6;
    // CPU time over the length of the audio produced: 0.5 s of CPU for 20 s of sound is 0.025 of a
    // core. This holds for offline runs too, as the time that actually passed is not used.
    result.coreFraction = cpuSeconds / (measuredBlocks * static_cast<double>(blockSize) / sampleRate);
    // median gets a copy, so the times stay in playing order for the event windows below.
    result.medianMicroseconds = median(blockMicroseconds);
    result.worstMicroseconds = *std::max_element(blockMicroseconds.begin(), blockMicroseconds.end());
    result.medianCpuMicroseconds = median(blockCpuMicroseconds);
    result.worstCpuMicroseconds = *std::max_element(blockCpuMicroseconds.begin(), blockCpuMicroseconds.end());
    result.nonFiniteSamples = nonFinite;
    std::vector<double> worstPerEvent;
    for (int e = 0; e < numEvents; ++e)
    {
        const int from = eventStart[static_cast<size_t>(e)];
        const int to = eventEnd[static_cast<size_t>(e)];
        if (from < 0 || to < 0)
            continue;
        // The window includes both ends and stops at the last measured block: an event from 188 to
        // 190 covers 188 to 210.
        result.eventBlocks.emplace_back(from, juce::jmin(measuredBlocks - 1, to + blocksAfterEvent));
        double worst = 0.0;
        for (int b = from; b <= juce::jmin(measuredBlocks - 1, to + blocksAfterEvent); ++b)
            worst = juce::jmax(worst, blockMicroseconds[static_cast<size_t>(b)]);
        worstPerEvent.push_back(worst);
        // Tracks the slowest block over the counted events, while worstPerEvent keeps one value
        // per event for the typical figure, their median.
        result.worstAfterEventMicroseconds = juce::jmax(result.worstAfterEventMicroseconds, worst);
        result.worstEventMilliseconds =
            juce::jmax(result.worstEventMilliseconds, eventMilliseconds[static_cast<size_t>(e)]);
    }
    result.events = static_cast<int>(worstPerEvent.size());
    result.typicalAfterEventMicroseconds = median(worstPerEvent);
    // Moved out last, after the figures above have been taken from it; the repetitions are later
    // compared block by block.
    result.blockCpuMicroseconds = std::move(blockCpuMicroseconds);
    return result;
}

//==============================================================================
namespace
{
// Parameters that fail this test are left alone when the second patch is made.
bool isOwnParameter(const juce::AudioProcessorParameter* p, const juce::AudioPluginInstance& plugin)
{
    // The format's bypass and the VST3 controller parameters that carry MIDI controllers are the host's.
    return p != plugin.getBypassParameter() && !p->getName(64).startsWith("MIDI CC ");
}

// A second patch like the first: every parameter that is not at its lowest value (a switch that is off, a
// modulation depth of 0) a little away from its value in the first one, towards the middle of its range.
juce::MemoryBlock makeOtherPatchState(juce::AudioPluginInstance& plugin, double rate, int block,
                                      const juce::StringArray& keep)
{
    // Saves the current state, shifts the parameters, reads the second state and then puts the
    // first one back, so the caller finds the plug-in in the patch it had.
    juce::MemoryBlock first;
    plugin.getStateInformation(first);
    for (auto* p : plugin.getParameters())
    {
        if (!isOwnParameter(p, plugin) || keep.contains(p->getName(64)))
            continue;
        // Values run from 0 to 1: 0.3 becomes 0.4, while 0.5 becomes 0.4 and 0.8 becomes 0.7. The
        // shift towards the middle keeps the result within the range.
        const float value = p->getValue();
        if (value > 0.0f)
            p->setValueNotifyingHost(value < 0.5f ? value + 0.1f : value - 0.1f);
    }

    // One block's worth of sound is rendered after the shift and again after the restore, so that
    // the plug-in has processed with the new values before its state is used further.
    RenderOptions settle;
    settle.sampleRate = rate;
    settle.blockSize = block;
    settle.seconds = block / rate;
    render(plugin, settle);

    juce::MemoryBlock second;
    plugin.getStateInformation(second);
    plugin.setStateInformation(first.getData(), static_cast<int>(first.getSize()));
    render(plugin, settle);
    return second;
}

juce::String percent(double fraction)
{
    return juce::String(fraction * 100.0, fraction < 0.01 ? 3 : 1) + " %";
}

juce::String micros(double us)
{
    return juce::String(juce::roundToInt(us)) + " us";
}

juce::String times(double ratio)
{
    return juce::String(ratio, 2) + "x";
}

// Poly with all sixteen voices and every effect on, over whatever patch the instance starts with.
const juce::StringArray benchSetup{"Keyboard Mode=1", "Polyphony=1", "Distortion State=1", "Delay State=1",
                                   "Reverb State=1"};

// The control LFO at its fastest, so that its half periods cut the voices' control steps short often, and
// fast modulation on the filter, the amplifier and the oscillators.
const juce::String fastModulation =
    "LFO Freq=1,LFO Retrigger=0,VCF LFO Mod Depth=0.5,VCO1 PW Mod Source=1,"
    "VCO1 PW Mod Depth=0.5,VCO1 FM LFO Depth=0.2,VCF Cutoff LFO Depth=0.5,"
    "VCF Cutoff LFO Rate=0.05,VCF Resonance LFO Depth=0.4,"
    "VCF Resonance LFO Rate=0.1,VCA Gain LFO Depth=0.3,VCA Gain LFO Rate=0.08";

const juce::String effectsOff = "Distortion State=0,Delay State=0,Reverb State=0";

/** One plug-in under the bench, with the two patches its load run switches between. */
struct BenchSubject
{
    explicit BenchSubject(juce::AudioPluginInstance& p)
        : plugin(p)
    {
    }

    // Not owned. The plug-in must outlive the subject, whose bench still touches it when
    // destroyed.
    juce::AudioPluginInstance& plugin;
    std::unique_ptr<Bench> bench;
    juce::MemoryBlock firstPatch, otherPatch;
    // runs and results are parallel: results[i] belongs to runs[i], so whatever changes one list
    // must resize the other.
    std::vector<BenchRun> runs;
    std::vector<std::vector<BenchResult>> results; // per run, one per repetition
};

// The order matters: the setup is applied first, the other patch is derived from it, and then the
// first patch is saved with the setup in it. Returns false with error set when a parameter setting
// is refused.
bool prepareSubject(BenchSubject& subject, double rate, int block, double seconds, double interval,
                    const juce::Array<int>& voiceCounts, juce::String& error)
{
    auto& plugin = subject.plugin;
    if (!setParameters(plugin, benchSetup.joinIntoString(","), error))
        return false;
    // The names of the setup parameters, such as Polyphony from Polyphony=1. Keeping them out of
    // the shift means that both patches have the same voice mode and effect switches.
    juce::StringArray kept;
    for (const auto& item : benchSetup)
        kept.add(item.upToFirstOccurrenceOf("=", false, false));
    subject.otherPatch = makeOtherPatchState(plugin, rate, block, kept);
    plugin.getStateInformation(subject.firstPatch);
    subject.bench = std::make_unique<Bench>(plugin, rate, block);

    // The returned reference points into the runs vector and may dangle after the next addRun, so
    // a run has to be completed before another is added.
    const auto addRun = [&subject, seconds](const juce::String& name, int voices) -> BenchRun&
    {
        BenchRun run;
        run.name = name;
        run.voices = voices;
        run.seconds = seconds;
        subject.runs.push_back(run);
        return subject.runs.back();
    };
    for (const int voices : voiceCounts)
        addRun(voices == 0 ? "idle" : juce::String(voices) + (voices == 1 ? " voice" : " voices"), voices);
    // The reverb's tail after loud notes falls below the audible floor well within this.
    addRun("after notes", 0).afterNotesSeconds = afterNotesTailSeconds;
    addRun("no effects", 16).settings = effectsOff;
    addRun("fast LFO", 16).settings = fastModulation;

    auto& loads = addRun("patch load", 16);
    loads.eventInterval = interval;
    loads.realTime = true;
    // Even events load the other patch and odd ones the first. As a run starts from the first
    // patch, event 0 already brings a real change. The lambda refers to the subject, which
    // therefore must not move in memory.
    loads.onMessageThread = [&subject](int event)
    {
        const auto& state = event % 2 == 0 ? subject.otherPatch : subject.firstPatch;
        subject.plugin.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    };

    auto& tempos = addRun("tempo change", 16);
    tempos.eventInterval = interval;
    tempos.realTime = true;
    // Changes 120 to 97.5 bpm and back in turn, starting with a real change as well. It runs on
    // the audio thread between blocks.
    tempos.onAudioThread = [&subject](int event) { subject.bench->setTempo(event % 2 == 0 ? 97.5 : 120.0); };

    // Every run's settings are checked before anything is timed.
    for (const auto& run : subject.runs)
    {
        if (run.settings.isEmpty())
            continue;
        if (!setParameters(plugin, run.settings, error))
            return false;
        // Undoes the settings just tried, so that one run's settings do not carry over into the
        // next check or the first run.
        plugin.setStateInformation(subject.firstPatch.getData(),
                                   static_cast<int>(subject.firstPatch.getSize()));
    }
    subject.results.resize(subject.runs.size());
    return true;
}

// The runs whose name's first word is in the list (all for an empty list).
void keepOnly(BenchSubject& subject, const juce::StringArray& firstWords)
{
    // Matches the first word, so "patch" picks the patch load run, "no" picks the one without
    // effects and "8" the one with 8 voices.
    if (firstWords.isEmpty())
        return;
    std::vector<BenchRun> kept;
    for (const auto& run : subject.runs)
        if (firstWords.contains(run.name.upToFirstOccurrenceOf(" ", false, false)))
            kept.push_back(run);
    subject.runs = kept;
    subject.results.assign(kept.size(), {});
}

// Appends one result to the run's list and leaves the plug-in ready for whichever run comes next.
void runOnce(BenchSubject& subject, std::size_t index)
{
    auto& plugin = subject.plugin;
    const auto& run = subject.runs[index];
    // Not looked at afterwards: prepareSubject has already tried the same settings and stopped the
    // command if one was refused.
    juce::String error;
    if (run.settings.isNotEmpty())
        setParameters(plugin, run.settings, error);
    subject.results[index].push_back(subject.bench->run(run));
    // A run with an odd number of tempo changes ends at 97.5 bpm. With nine events, the last has
    // index 8 and sets that tempo.
    subject.bench->setTempo(120.0);
    // Every run starts from the first patch: the loads and the runs' own settings leave another one behind.
    if (run.settings.isNotEmpty() || run.onMessageThread)
        plugin.setStateInformation(subject.firstPatch.getData(),
                                   static_cast<int>(subject.firstPatch.getSize()));
}

/** Each block at its fastest over the repetitions, and each event's slowest block likewise (an event handled
    on the message thread reaches the audio thread a block sooner or later from one repetition to the next, so
    it is taken by its window rather than block by block): the worst of those over the median block. */
double fastestBlocksWorstOverMedian(const std::vector<BenchResult>& results)
{
    if (results.empty())
        return 0.0;
    // Compares as many blocks as the shortest repetition has, so that the indexing below stays in
    // range.
    std::size_t blocks = results.front().blockCpuMicroseconds.size();
    for (const auto& r : results)
        blocks = std::min(blocks, r.blockCpuMicroseconds.size());
    if (blocks == 0)
        return 0.0;

    // A block that takes 900 us once and 100 us in another repetition counts as 100, whereas one
    // that takes 300 and 320 counts as 300. With a median of 100 the result is then 3.
    std::vector<double> fastest(blocks, std::numeric_limits<double>::max());
    for (const auto& r : results)
        for (std::size_t b = 0; b < blocks; ++b)
            fastest[b] = std::min(fastest[b], r.blockCpuMicroseconds[b]);
    double worst = *std::max_element(fastest.begin(), fastest.end());

    std::size_t events = results.front().eventBlocks.size();
    for (const auto& r : results)
        events = std::min(events, r.eventBlocks.size());
    for (std::size_t e = 0; e < events; ++e)
    {
        // If a load slows block 190 to 400 us in one repetition and block 191 in the next, the
        // block-by-block minimum loses both peaks. Taking the slowest block of each window first,
        // and then the smallest of those, keeps the 400.
        double eventWorst = std::numeric_limits<double>::max();
        for (const auto& r : results)
        {
            const auto [from, to] = r.eventBlocks[e];
            double slowest = 0.0;
            for (int b = from; b <= to && b < static_cast<int>(blocks); ++b)
                slowest = std::max(slowest, r.blockCpuMicroseconds[static_cast<std::size_t>(b)]);
            eventWorst = std::min(eventWorst, slowest);
        }
        worst = std::max(worst, eventWorst);
    }
    // The median is taken over the fastest times too, so both sides of the ratio leave out delays
    // that hit a single repetition.
    const double typical = median(fastest);
    return typical > 0.0 ? worst / typical : 0.0;
}

/** The repetitions of one run taken together: the median of each figure, so that a block another process
    delayed once does not stand for the plug-in. */
BenchResult combined(const std::vector<BenchResult>& results)
{
    // Takes a pointer to a member so that one lambda serves all the fields. The medians are
    // independent, so the figures of a combined result may stem from different repetitions.
    const auto medianOf = [&results](double BenchResult::*field)
    {
        std::vector<double> values;
        for (const auto& r : results)
            values.push_back(r.*field);
        return median(values);
    };
    BenchResult c;
    c.coreFraction = medianOf(&BenchResult::coreFraction);
    c.medianMicroseconds = medianOf(&BenchResult::medianMicroseconds);
    c.worstMicroseconds = medianOf(&BenchResult::worstMicroseconds);
    c.medianCpuMicroseconds = medianOf(&BenchResult::medianCpuMicroseconds);
    c.worstCpuMicroseconds = medianOf(&BenchResult::worstCpuMicroseconds);
    c.worstAfterEventMicroseconds = medianOf(&BenchResult::worstAfterEventMicroseconds);
    c.typicalAfterEventMicroseconds = medianOf(&BenchResult::typicalAfterEventMicroseconds);
    c.worstEventMilliseconds = medianOf(&BenchResult::worstEventMilliseconds);
    for (const auto& r : results)
    {
        // The event count is the largest seen, but non-finite samples are added up, so that one in
        // a single repetition still makes the command fail.
        c.events = std::max(c.events, r.events);
        c.nonFiniteSamples += r.nonFiniteSamples;
    }
    // Needs the separate repetitions with their per-block times, which the combined result does
    // not carry. With a single repetition it equals the worst over the median in CPU time.
    c.ownWorstOverMedian = fastestBlocksWorstOverMedian(results);
    c.measuringMicroseconds = medianOf(&BenchResult::measuringMicroseconds);
    return c;
}

// 60 us over a median of 20 us gives 3. A median of 0 gives 0 instead of a division by zero.
double worstOverMedian(const BenchResult& r)
{
    return r.medianMicroseconds > 0.0 ? r.worstMicroseconds / r.medianMicroseconds : 0.0;
}

// The same in CPU time: what the plug-in itself made of its slowest block.
double worstOverMedianCpu(const BenchResult& r)
{
    return r.medianCpuMicroseconds > 0.0 ? r.worstCpuMicroseconds / r.medianCpuMicroseconds : 0.0;
}

// Prints nothing for a run without an event callback. The time on the message thread is shown for
// loads, since tempo changes do not record one.
void printEvents(const BenchRun& run, const BenchResult& result, const juce::String& who)
{
    if (run.onMessageThread)
        std::cout << "  " << who << "after a load: worst " << micros(result.worstAfterEventMicroseconds)
                  << ", typical " << micros(result.typicalAfterEventMicroseconds) << " (" << result.events
                  << " loads, the slowest taking " << juce::String(result.worstEventMilliseconds, 1)
                  << " ms on the message thread)\n";
    else if (run.onAudioThread)
        std::cout << "  " << who << "after a change: worst " << micros(result.worstAfterEventMicroseconds)
                  << ", typical " << micros(result.typicalAfterEventMicroseconds) << " (" << result.events
                  << " changes)\n";
}
} // namespace

// Returns 0 on success and 1 for invalid options, a plug-in that cannot be set up, or any
// non-finite sample in the measured blocks.
int benchCommand(juce::AudioPluginInstance& plugin, juce::AudioPluginInstance* against,
                 const juce::StringArray& args, double rate, int block)
{
    // An option given as the last argument has no value after it and falls back to the default, as
    // does one that is absent.
    const auto optionValue = [&args](const juce::String& name, const juce::String& fallback)
    {
        const auto index = args.indexOf(name);
        return index >= 0 && index + 1 < args.size() ? args[index + 1] : fallback;
    };
    const double seconds = optionValue("--seconds", "20").getDoubleValue();
    const double interval = optionValue("--every", "2").getDoubleValue();
    const int repeats = optionValue("--repeat", against != nullptr ? "3" : "1").getIntValue();
    // Text that is not a number reads as 0, so it is refused here as well.
    if (seconds <= 0.0 || interval <= 0.0 || repeats < 1)
    {
        std::cerr << "plugin-host: --seconds, --every and --repeat must be positive\n";
        return 1;
    }
    juce::Array<int> voiceCounts;
    // Counts are held between 0 and 16, the number of voices the setup plays; 0 makes the idle
    // run.
    for (const auto& n : juce::StringArray::fromTokens(optionValue("--voices", "0,1,8,16"), ",", {}))
        voiceCounts.add(juce::jlimit(0, 16, n.getIntValue()));

    // Held by pointer because the run callbacks refer to their subject: its address has to stay
    // the same when the vector grows.
    std::vector<std::unique_ptr<BenchSubject>> subjects;
    subjects.push_back(std::make_unique<BenchSubject>(plugin));
    if (against != nullptr)
        subjects.push_back(std::make_unique<BenchSubject>(*against));
    for (auto& subject : subjects)
    {
        juce::String error;
        if (!prepareSubject(*subject, rate, block, seconds, interval, voiceCounts, error))
        {
            std::cerr << "plugin-host: " << error << "\n";
            return 1;
        }
        keepOnly(*subject, juce::StringArray::fromTokens(optionValue("--only", {}), ",", {}));
    }

    // Run by run, the plug-ins take turns, the one that goes first changing with every repetition, so that
    // what else the machine does meanwhile falls on both alike.
    const auto numRuns = subjects.front()->runs.size();
    // With two plug-ins and three repetitions the order within a run is A B, B A, A B.
    for (std::size_t r = 0; r < numRuns; ++r)
        for (int rep = 0; rep < repeats; ++rep)
            for (std::size_t k = 0; k < subjects.size(); ++k)
                runOnce(*subjects[(k + static_cast<std::size_t>(rep)) % subjects.size()], r);

    // The real-time length of one block in microseconds: 512 samples at 48 kHz last about 10667
    // us.
    const double budget = block / rate * 1e6;
    const auto& description = plugin.getPluginDescription();
    std::cout
        << "bench: " << description.name << " (" << description.pluginFormatName << "), " << rate
        << " Hz, blocks of " << block << " samples (" << micros(budget) << " each), " << seconds
        << " s per run, " << repeats << (repeats == 1 ? " time" : " times")
        << ", every effect on unless told, on an audio thread of its own (the plain runs offline, the\n"
        << "loads and tempo changes in real time); core is the audio thread's CPU time in processBlock, and\n"
        << "the worst block over the median is given in wall-clock time and in that CPU time, which leaves "
           "out\n"
        << "the time other processes took the core";
    if (repeats > 1)
        std::cout << "; each figure is the median over the repetitions";
    std::cout
        << ";\nown: the same with every block (and every event's slowest block) at its fastest over the "
           "repetitions,\nthe plug-in's own work without what the machine added to one of them\n";
    std::cout << "the clocks' own cost around a block ("
              << juce::String(combined(subjects.front()->results.front()).measuringMicroseconds, 2)
              << " us, read back to back before each run) is taken off every block's CPU time\n";

    int nonFinite = 0;
    if (subjects.size() == 1)
    {
        std::cout << juce::String("run").paddedRight(' ', 14) << juce::String("voices").paddedRight(' ', 8)
                  << juce::String("core").paddedRight(' ', 11) << juce::String("median").paddedRight(' ', 10)
                  << juce::String("worst").paddedRight(' ', 10)
                  << juce::String("worst/median").paddedRight(' ', 14)
                  << juce::String("in CPU time").paddedRight(' ', 13) << "own\n";
        for (std::size_t r = 0; r < numRuns; ++r)
        {
            const auto& run = subjects[0]->runs[r];
            const auto result = combined(subjects[0]->results[r]);
            std::cout << run.name.paddedRight(' ', 14) << juce::String(run.voices).paddedRight(' ', 8)
                      << percent(result.coreFraction).paddedRight(' ', 11)
                      << micros(result.medianMicroseconds).paddedRight(' ', 10)
                      << micros(result.worstMicroseconds).paddedRight(' ', 10)
                      << times(worstOverMedian(result)).paddedRight(' ', 14)
                      << times(worstOverMedianCpu(result)).paddedRight(' ', 13)
                      << times(result.ownWorstOverMedian) << "\n";
            printEvents(run, result, {});
            nonFinite += result.nonFiniteSamples;
        }
    }
    else
    {
        std::cout << "A: " << args[1] << "\nB: " << optionValue("--against", {}) << "\n";
        std::cout << juce::String("run").paddedRight(' ', 14) << juce::String("voices").paddedRight(' ', 8)
                  << juce::String("core A").paddedRight(' ', 11)
                  << juce::String("core B").paddedRight(' ', 11) << juce::String("A/B").paddedRight(' ', 8)
                  << juce::String("median A").paddedRight(' ', 10)
                  << juce::String("worst A").paddedRight(' ', 10) << juce::String("w/m A").paddedRight(' ', 8)
                  << juce::String("median B").paddedRight(' ', 10)
                  << juce::String("worst B").paddedRight(' ', 10) << juce::String("w/m B").paddedRight(' ', 8)
                  << juce::String("cpu w/m A").paddedRight(' ', 11)
                  << juce::String("cpu w/m B").paddedRight(' ', 11)
                  << juce::String("own A").paddedRight(' ', 8) << "own B\n";
        for (std::size_t r = 0; r < numRuns; ++r)
        {
            // Both subjects built and filtered their runs from the same options, so index r is the
            // same run in both and the first one's name and voice count serve for the row.
            const auto& run = subjects[0]->runs[r];
            const auto a = combined(subjects[0]->results[r]);
            const auto b = combined(subjects[1]->results[r]);
            std::cout
                << run.name.paddedRight(' ', 14) << juce::String(run.voices).paddedRight(' ', 8)
                << percent(a.coreFraction).paddedRight(' ', 11)
                << percent(b.coreFraction).paddedRight(' ', 11)
                << times(b.coreFraction > 0.0 ? a.coreFraction / b.coreFraction : 0.0).paddedRight(' ', 8)
                << micros(a.medianMicroseconds).paddedRight(' ', 10)
                << micros(a.worstMicroseconds).paddedRight(' ', 10)
                << times(worstOverMedian(a)).paddedRight(' ', 8)
                << micros(b.medianMicroseconds).paddedRight(' ', 10)
                << micros(b.worstMicroseconds).paddedRight(' ', 10)
                << times(worstOverMedian(b)).paddedRight(' ', 8)
                << times(worstOverMedianCpu(a)).paddedRight(' ', 11)
                << times(worstOverMedianCpu(b)).paddedRight(' ', 11)
                << times(a.ownWorstOverMedian).paddedRight(' ', 8) << times(b.ownWorstOverMedian) << "\n";
            printEvents(run, a, "A ");
            printEvents(run, b, "B ");
            nonFinite += a.nonFiniteSamples + b.nonFiniteSamples;
        }
    }
    std::cout << "non-finite samples: " << nonFinite << "\n";
    // The exit status lets a script notice broken output; slow blocks alone do not make the
    // command fail.
    return nonFinite == 0 ? 0 : 1;
}
} // namespace host
