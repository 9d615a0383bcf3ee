#pragma once

#include "XModParameter.h"
#include "XModdedProcessor.h"
#include "dsp/DelayLine.h"
#include "dsp/SwitchCrossfade.h"
#include "parameters/StaticParameter.h"

#include <array>
#include <atomic>

/**
    The stereo echo of the global effects chain, run after the distortion and before the reverb on every
    effect sub-block of the output buffer.

    Two delay lines add their delayed, fed-back signal to the dry signal (which passes at unity). Delay
    times are lengths in beats ("DelayTimeL", "DelayTimeR") converted at the present tempo; a new time,
    whether the knob, its modulation or the tempo moved, is taken up at the next 128-sample segment and
    glides or crossfades there, so echoes stay continuous while the host's tempo is automated. In
    crossover mode ("DelayPPMode") the two lines' outputs, and with them their feedback paths, swap through
    a short crossfade: an echo then alternates between left and right. Level ("DelayAmount", "DelayState")
    and feedback changes take 128 samples. Once the output level has been zero for 1.5 s the stage idles
    and leaves the audio alone; when it comes back, both lines start from silence. Once input and echoes
    have been silent for longer than the lines reach back, it sleeps: time, levels and read heads move on
    as before, but no audio is read or written until input returns.

    The processor drives it:
        setSignalBuses(buses); setSampleRate(rate);                  // audio stopped
        processDelayBlock(start, length, buffer);                    // per effect sub-block, in place
        resetDelay();                                                // transport stop (audio thread)
        resetRequested = true;                                       // any thread: cleared at the next
   sub-block The wet signal is built in buses 3 and 2 of the voices' block, which the voices are done with by
   then.
*/
class TK_DelayStage : public XModdedProcessor
{
public:
    static constexpr float maximumDelaySeconds = 2.0f;
    static constexpr float crossoverFadeTime = 0.02f;

    TK_DelayStage(juce::AudioProcessorValueTreeState& tree, float sampleRate, qelt::TimeUnit& timeUnit,
                  MacroManager& macroManager);
    ~TK_DelayStage() override;

    /** Called while audio is stopped; clears both lines. */
    void setSampleRate(float newSampleRate) override;

    /** The delay borrows two buses of the voices' shared block once the voices have rendered. */
    void setSignalBuses(SignalBuses* buses) override;

    /** Converts the modulators' beat times again and has both lines take up the new delay times at their
        next segment: the echoes glide to the new tempo instead of stopping. */
    void tempoChanged(float bpm) override;

    /** Clears the delay lines at once (audio thread), lands every level on its target and withdraws a
        pending request; the stage idles until its output level is next above zero. */
    void resetDelay();

    /** A host's restart: the stage as it was built, with the parameters' present values: idle, the lines
        cleared and their levels and times standing at the parameters'. Audio thread, or while audio is
        stopped. */
    void startAfresh();

    /** Seconds until the echoes of a line of longestSeconds (held to the lines' length) with this feedback
        have fallen by attenuationDb after the input ends. */
    static double tailSeconds(float feedback, double longestSeconds, double attenuationDb);

    /** Processes [startSample, startSample + numSamples) of channels 0 and 1 in place (audio thread); a
        pending reset request is honoured first. */
    void processDelayBlock(int startSample, int numSamples, juce::AudioBuffer<float>& buffer);

    /** Stands for processDelayBlock over a whole host block of numSamples, in sub-blocks of which the last
        is lastSubBlock long, where those calls would change nothing but the time: idling with nothing to
        land, or asleep (inputQuiet: channels 0 and 1 at or below 1e-8 throughout) with the lines' times,
        levels and crossover at rest and nothing queued. Then the stage moves on exactly as those calls
        would, the buffer untouched, and true is returned; otherwise nothing changes and false is
        returned. */
    bool passQuietBlock(int numSamples, int lastSubBlock, bool inputQuiet);

    /** Both lines' output level; below 0.001 counts as off. */
    void setOutputLevel(float level);

    bool isIdle() const noexcept { return idleCount >= idleLimit; }
    /** Input and echoes have been silent for longer than the lines reach back: the stage only keeps time
        until input returns. */
    bool isSleeping() const noexcept { return sleeping; }
    /** Whether the stage may sleep (always, but for a comparison with the stage awake). */
    void allowSleeping(bool allowed) noexcept { sleepAllowed = allowed; }
    const dsp::DelayLine& getLine(int index) const { return lines[static_cast<std::size_t>(index)]; }
    float getCrossover() const noexcept { return crossover.getCurrent(); }

    /** Set from any thread to have the lines cleared at the start of the next sub-block. */
    std::atomic<bool> resetRequested{false};

private:
    void applyPendingTimeChanges();
    void useOwnWetBuffers() noexcept;

    std::array<dsp::DelayLine, 2> lines;
    float* wetLeft = nullptr;
    float* wetRight = nullptr;
    // Stand-ins for the borrowed buses until the processor hands them over; a chunk is at most a segment.
    std::array<std::array<float, dsp::DelayLine::segmentLength>, 2> ownWet{};
    XModParameter amount;
    XModParameter timeLeft;
    XModParameter timeRight;
    XModParameter feedback;
    dsp::SwitchCrossfade crossover;
    StaticParameter mode;
    StaticParameter sync;
    StaticParameter state;
    int idleCount = 0;
    int idleLimit = 0;
    // Samples in a row of silent input and silent echoes; once they outnumber the lines' reach, the stage
    // sleeps: the lines and levels move on as before and silence is written, but nothing is read or added.
    int quietCount = 0;
    bool sleeping = false;
    bool sleepAllowed = true;
    bool timeLeftChanged = false;
    bool timeRightChanged = false;

    JUCE_DECLARE_NON_COPYABLE(TK_DelayStage)
};
