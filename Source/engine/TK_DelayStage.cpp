/*
 * Runs a stereo echo from two delay lines, with a crossover that can fade between straight and
 * swapped channels. Parameter callbacks set levels and feedback at once but only mark new delay
 * times, which wait for a line's segment boundary. processDelayBlock splits each block into chunks
 * both lines can handle, reads the echoes into two wet buffers, crosses them over and writes them
 * back with the input. Two counters save work: idleCount measures the time since the output was
 * last active, quietCount the length of the silence. passQuietBlock uses both to account for a
 * whole block without audio work.
 */
#include "TK_DelayStage.h"

#include "PatchManagerOf.h"
#include "dsp/BlockOperations.h"
#include "parameters/ParameterIDs.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int leftWetBus = 3;
constexpr int rightWetBus = 2;
// Staying below 1 makes every round of echoes weaker, and keeps the logarithm in tailSeconds away
// from zero.
constexpr float maximumFeedback = 0.999f;
constexpr double idleSeconds = 1.5;
// Input and echoes at or below this level are silence. Once both have stayed there for longer than the
// lines reach back, the rings hold nothing else where they can be read, and the stage sleeps until input
// returns.
constexpr float quietLevel = 1.0e-8f;
// With this cap, adding a block of fewer than 2^30 samples to the quiet count cannot overflow an
// int.
constexpr int longestQuiet = 1 << 30;

int idleSamplesAt(float rate)
{
    // Rounds to the nearest sample: 11025 Hz gives 16537.5, so 16538.
    return static_cast<int>(std::floor(idleSeconds * rate + 0.5));
}
} // namespace

TK_DelayStage::TK_DelayStage(juce::AudioProcessorValueTreeState& parameterTree, float rate,
                             qelt::TimeUnit& units, MacroManager& macros)
    : XModdedProcessor(parameterTree, rate, units, macros, patchManagerOf(parameterTree))
    , amount(units, 1, 1, XModParameterType::Additive)
    , timeLeft(units, 1, 1, XModParameterType::Proportional)
    , timeRight(units, 1, 1, XModParameterType::Proportional)
    , feedback(units, 1, 1, XModParameterType::Additive)
{
    useOwnWetBuffers();
    for (auto& line : lines)
        line.setMaximumDelay(maximumDelaySeconds);
    crossover.setFadeTime(crossoverFadeTime);
    crossover.setTarget(false);

    using namespace ParamIDs;
    // While the delay is switched off, a new amount is held back here; the state callback fetches
    // it when the switch goes on.
    initialiseXModParameter(
        amount,
        [this](float v)
        {
            if (state.getNextValue() != 0.0f)
                setOutputLevel(v);
        },
        DelayAmount, 1);
    initialiseXModParameter(
        feedback,
        [this](float v)
        {
            for (auto& line : lines)
                line.setFeedback(std::min(v, maximumFeedback));
        },
        DelayFeedback, 1);
    // A new time is only marked here, since it may arrive in the middle of a segment;
    // applyPendingTimeChanges converts it from beats and hands it to the line.
    initialiseXModParameter(
        timeLeft, [this](float) { timeLeftChanged = true; }, DelayTimeL, 1);
    initialiseXModParameter(
        timeRight, [this](float) { timeRightChanged = true; }, DelayTimeR, 1);
    initialiseParameter(
        mode, [this](float v) { crossover.setTarget(v != 0.0f); }, DelayPPMode);
    initialiseParameter(
        state, [this](float v) { setOutputLevel(v != 0.0f ? amount.getNextValue() : 0.0f); }, DelayState);
    initialiseParameter(sync, nullptr, DelayTimeSync);

    // The mode the host parameter holds now; later changes arrive through the callback.
    crossover.setTarget(mode.getNextValue() != 0.0f);
    // Without the jump, a stage built with the swapped mode on would begin with an audible fade.
    crossover.jumpToTarget();

    // Usable at the construction rate until the processor prepares it.
    setSampleRate(rate);
}

TK_DelayStage::~TK_DelayStage() = default;

void TK_DelayStage::useOwnWetBuffers() noexcept
{
    wetLeft = ownWet[0].data();
    wetRight = ownWet[1].data();
}

void TK_DelayStage::setOutputLevel(float level)
{
    // The threshold lies at -60 dB. Below it the lines are disabled, although they still receive
    // the level.
    const bool on = static_cast<double>(level) >= 0.001;
    for (auto& line : lines)
    {
        line.setEnabled(on);
        line.setLevel(level);
    }
}

void TK_DelayStage::setSampleRate(float newSampleRate)
{
    resetDelay();
    XModdedProcessor::setSampleRate(newSampleRate);
    // Set after resetDelay, which filled the count to the old limit. Going from 44100 to 96000 Hz,
    // the old count of 66150 would fall short of the new limit of 144000.
    idleLimit = idleCount = idleSamplesAt(newSampleRate);
    lines[1].setSampleRate(newSampleRate);
    lines[0].setSampleRate(newSampleRate);
    crossover.setSampleRate(newSampleRate);
    for (auto& line : lines)
        line.requestClear();
}

void TK_DelayStage::setSignalBuses(SignalBuses* buses)
{
    XModdedProcessor::setSignalBuses(buses);
    if (buses == nullptr)
    {
        // Falling back to the own buffers keeps the wet pointers usable when the shared buses are
        // taken away. Nothing in the wet buffers has to survive from one chunk to the next, so
        // switching between them needs no copy.
        useOwnWetBuffers();
        return;
    }
    wetLeft = (*buses)[leftWetBus].data();
    wetRight = (*buses)[rightWetBus].data();
}

void TK_DelayStage::tempoChanged(float bpm)
{
    XModdedProcessor::tempoChanged(bpm);
    // The times are in beats, so both change in seconds: half a beat lasts 0.25 s at 120 BPM and
    // 0.5 s at 60. A line in the middle of a segment keeps its mark until a later call.
    timeLeftChanged = timeRightChanged = true;
    applyPendingTimeChanges();
}

void TK_DelayStage::resetDelay()
{
    amount.resetToTarget();
    timeLeft.resetToTarget();
    timeRight.resetToTarget();
    feedback.resetToTarget();
    for (auto& line : lines)
        line.clear();
    // A full count marks the stage as idle, so after a reset it does no echo work until an output
    // becomes active.
    idleCount = idleLimit;
    quietCount = 0;
    sleeping = false;
    resetRequested.exchange(false);
}

void TK_DelayStage::startAfresh()
{
    jumpToParameterValues();
    startModulatorsAfresh();
    resetDelay();
    crossover.jumpToTarget();
    timeLeftChanged = timeRightChanged = true;
    applyPendingTimeChanges();
    for (auto& line : lines)
        line.requestClear();
}

double TK_DelayStage::tailSeconds(float feedback, double longestSeconds, double attenuationDb)
{
    const double period = juce::jlimit(0.0, static_cast<double>(maximumDelaySeconds), longestSeconds);
    const double gain =
        juce::jlimit(0.0, static_cast<double>(maximumFeedback), static_cast<double>(feedback));
    // Each echo loses -20 log10(gain) dB, so the division counts the echoes until the wanted
    // attenuation. A feedback of 0.5 loses 6.02 dB per echo: 60 dB takes 9.97 echoes, and with the
    // first, unattenuated one the tail is 10.97 periods. Without feedback one period remains.
    const double echoes = gain > 0.0 ? attenuationDb / (-20.0 * std::log10(gain)) : 0.0;
    return period * (echoes + 1.0);
}

void TK_DelayStage::applyPendingTimeChanges()
{
    const double secondsPerBeat = 60.0 / getTimeUnit().getBpm();
    // Each line waits for its own boundary, so left and right may take a new time at different
    // moments. The mark is cleared only once the line has the time.
    if (timeLeftChanged && lines[0].getSegmentPosition() == 0)
    {
        lines[0].setTime(static_cast<float>(timeLeft.getNextValue() * secondsPerBeat));
        timeLeftChanged = false;
    }
    if (timeRightChanged && lines[1].getSegmentPosition() == 0)
    {
        lines[1].setTime(static_cast<float>(timeRight.getNextValue() * secondsPerBeat));
        timeRightChanged = false;
    }
}

// Returns true when the block has been fully accounted for, with counters and ramps moved on as
// the sub-blocks would have done. On false none of these have been touched, and the caller must
// process the block normally.
bool TK_DelayStage::passQuietBlock(int numSamples, int lastSubBlock, bool inputQuiet)
{
    // Anything pending could change a level, a time or the rings, so it needs the normal path.
    if (numSamples <= 0 || hasQueuedParameters() || resetRequested.load() || timeLeftChanged ||
        timeRightChanged)
        return false;
    const bool outputActive = lines[0].isOutputActive() || lines[1].isOutputActive();
    if (isIdle())
    {
        // Idling, each sub-block only moves ramps that are at rest and lands nothing.
        if (outputActive || !lines[0].isAtRest() || !lines[1].isAtRest())
            return false;
        passEmptySubBlocks(numSamples, lastSubBlock);
        quietCount = 0;
        sleeping = false;
        return true;
    }

    // Asleep with an output that keeps the stage from idling: each sub-block moves the heads on through
    // silence and starts the idle count afresh.
    if (!inputQuiet || !sleeping || !outputActive || crossover.isRamping() ||
        crossover.getPrevious() != crossover.getCurrent() || !lines[0].isSettledForSilence() ||
        !lines[1].isSettledForSilence())
        return false;
    passEmptySubBlocks(numSamples, lastSubBlock);
    for (auto& line : lines)
        line.skipSettled(numSamples);
    // With an active output, processDelayBlock zeroes the count and then adds its own length, so
    // only the last sub-block remains: a block of 512 ending in a sub-block of 32 leaves 32.
    idleCount = lastSubBlock;
    quietCount = std::min(quietCount + numSamples, longestQuiet);
    return true;
}

void TK_DelayStage::processDelayBlock(int startSample, int numSamples, juce::AudioBuffer<float>& buffer)
{
    const int n = numSamples;
    // Parameters go first because they may switch an output on, which decides below whether the
    // stage leaves its idle state.
    processQueuedParameters(n);
    if (resetRequested.load())
        resetDelay();

    if (lines[0].isOutputActive() || lines[1].isOutputActive())
    {
        // The rings were not written while idling, so old echoes could sound again if they were
        // not cleared on waking.
        if (isIdle())
            for (auto& line : lines)
                line.requestClear();
        idleCount = 0;
    }

    const int channels = buffer.getNumChannels();
    // A block that is skipped, for idling or for a range outside the buffer, still moves the lines
    // on and lets waiting times land.
    if (isIdle() || channels == 0 || n <= 0 || startSample < 0 || startSample + n > buffer.getNumSamples())
    {
        applyPendingTimeChanges();
        for (auto& line : lines)
            line.advanceIdle(std::max(n, 0));
        // Back from idling, the lines start from a cleared ring and count silence afresh.
        quietCount = 0;
        sleeping = false;
        return;
    }

    // A buffer marked as cleared needs no peak scan. Unless there are exactly two channels,
    // channel 0 stands in for the right input too.
    const bool quietInput =
        buffer.hasBeenCleared() ||
        std::max(dsp::peakOfBlock(buffer.getReadPointer(0, startSample), n),
                 dsp::peakOfBlock(buffer.getReadPointer(channels == 2 ? 1 : 0, startSample), n)) <=
            quietLevel;
    // Asleep, the stage wakes for input, and when a longer delay would reach further back than the silence
    // goes.
    const int reach = std::max(lines[0].getReachSamples(), lines[1].getReachSamples());
    // If the silence so far is 50000 samples and a new time stretches the reach to 60000, older
    // sound could be read again, so the stage wakes.
    sleeping = sleeping && quietInput && quietCount >= reach;

    auto& left = lines[0];
    auto& right = lines[1];
    bool quietEchoes = true;
    int sum = 0;
    while (sum < n)
    {
        // Both lines are cut at the same place so that their echoes can be mixed sample by sample.
        const int m = std::min({left.prepareChunk(), n - sum, right.prepareChunk()});

        crossover.advance(n);
        const float p = crossover.getPrevious();
        const float q = crossover.getCurrent();

        left.setChunkLength(m);
        right.setChunkLength(m);
        if (sleeping)
        {
            left.skipChunk();
            right.skipChunk();
            // Waiting times must land during sleep as well, since the heads still cross segment
            // boundaries. The input is left as it is.
            applyPendingTimeChanges();
            sum += m;
            continue;
        }
        if (p < 1.0e-5f && q < 1.0e-5f)
        {
            left.readChunk(wetLeft, m);
            right.readChunk(wetRight, m);
        }
        else if (p > 0.99999f && q > 0.99999f)
        {
            // Fully swapped, each line reads straight into the other side's buffer, which saves
            // the mix. The write below then hands each line the echo the other one has read.
            left.readChunk(wetRight, m);
            right.readChunk(wetLeft, m);
        }
        else
        {
            left.readChunk(wetLeft, m);
            right.readChunk(wetRight, m);
            // The matrix turns from identity at 0 to a full swap at 1, so it meets both shortcuts
            // without a jump. At 0.25 each side keeps 0.75 of its own echo and takes 0.25 of the
            // other.
            dsp::mixBlocks2x2WithRamp(wetLeft, wetRight, wetLeft, wetRight, m, {1.0f - p, p, p, 1.0f - p},
                                      {1.0f - q, q, q, 1.0f - q});
        }

        // After the first chunk above the quiet level the remaining peaks are not measured, as one
        // loud chunk settles the block.
        quietEchoes = quietEchoes &&
                      std::max(dsp::peakOfBlock(wetLeft, m), dsp::peakOfBlock(wetRight, m)) <= quietLevel;

        float* inLeft = buffer.getWritePointer(0, startSample + sum);
        float* inRight = channels == 2 ? buffer.getWritePointer(1, startSample + sum) : inLeft;
        left.writeChunk(inLeft, wetLeft);
        right.writeChunk(inRight, wetRight);

        applyPendingTimeChanges();
        sum += m;
    }
    idleCount += n;

    // Asleep, the rings take silence and give it: the silence goes on.
    quietCount = quietInput && quietEchoes ? std::min(quietCount + n, longestQuiet) : 0;
    // The reach dates from before the loop. Should a new time have landed inside it, the check at
    // the start of the next block catches the longer reach before any chunk is skipped.
    sleeping = sleepAllowed && quietCount >= reach;
}
