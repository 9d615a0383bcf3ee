#pragma once

#include "ModulatorOwner.h"
#include "XAdsr.h"
#include "XLfo.h"
#include "XModCombiner.h"
#include "parameters/RampedParameter.h"
#include "parameters/RampedQueueableParameter.h"
#include "parameters/StaticParameter.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

class ParameterQueue;

namespace qelt
{
class TimeUnit;
}

/**
    The DSP-side handle of a modulatable parameter: a ramped handle that carries its own LFO and envelope.

    The sum of the two modulator outputs offsets the ramped host value by the handle's combine rule
    (additive, exponential or proportional), the result is clamped to the host parameter's range and handed
    to the owner's value callback. The fourteen settings of the two modulators are host parameters of their
    own (the modulated parameter's ID followed by a suffix); the handle binds them itself, to the owner's
    queues, when it is attached.

    Life of a handle, as an owning stage sees it (XModdedProcessor does the bookkeeping):
    - bound once in the owner's constructor with XModdedProcessor::initialiseXModParameter;
    - evaluated while the owner drains its queues once per control sub-block; while a modulator is running
      and active the handle puts itself back into the owner's second queue after every evaluation, and it
      leaves the queues when nothing moves any more;
    - noteOn / noteOff from the owner's note handling, resendModulatorSettings on tempo changes,
      markModulatorsForUpdate when the modulation must be evaluated again without a note, and
      stopModulators when the owner falls silent, so that idle modulators cost nothing.

    The host-side entry point (parameterValueChanged) may run on any thread and touches only atomic state
    and one queue push; everything else runs on the audio thread, except binding and setSampleRate, which
    run while audio is stopped.
*/
class XModParameter : public RampedParameter, private ModulatorOwner
{
public:
    /** The owner's count of samples processed in its sub-blocks, which the modulators keep pace with. Audio
        thread only. */
    struct SampleClock
    {
        std::uint64_t samples = 0;
        int lastSubBlock = 0;

        void advance(int numSamples) noexcept
        {
            samples += static_cast<std::uint64_t>(numSamples > 0 ? numSamples : 0);
            lastSubBlock = numSamples;
        }
    };

    /** The depth ratio of the combine rule is numerator / denominator. */
    XModParameter(qelt::TimeUnit& timeUnit, int numerator, int denominator, XModParameterType type);
    ~XModParameter() override;

    void parameterValueChanged(int parameterIndex, float newValue) override;

    /** Takes the host value, binds the fourteen modulator settings (ID + suffix) and queues the handle so
        its owner evaluates it on the next queue pass. Call setQueues first: the settings share the handle's
        queues. */
    void attachToParameter(const ParameterIndex& parameters, const juce::String& parameterID) override;

    /** The per-sub-block evaluation: advances the running modulators, steps the ramp, applies the
        modulation and calls the value callback when there is a new value. Bound to an owner's clock, the
        modulators move by the samples the owner processed since they last moved (x the time scale): a
        handle met twice in one sub-block moves once, and one whose queue entry came a sub-block late
        catches up; after a rest they move by the present sub-block only. Without a clock they move by
        numSamples. */
    void processPendingChange(float numSamples) override;

    void setSampleRate(float newSampleRate) override;

    /** Jumps the ramp to its target and evaluates again; an attack under way restarts from zero and still
        ends on time. */
    void resetToTarget() override;

    /** The modulated value last handed to the owner; steps nothing. */
    float getNextValue() override { return modulatedValue; }

    /** Hands a value computed since the last one went out (by resetToTarget, for one) to the value callback
        at once, ahead of the owner's next queue pass. Audio thread. */
    void deliverPendingValue();

    /** Restarts the LFO (resync, fade-in) and the envelope's attack, and queues an evaluation. The note
        number is not used. */
    void noteOn(int noteNumber, float velocity);

    /** Releases the envelope from where it stands; idle and releasing envelopes are left alone. */
    void noteOff();

    /** Converts the beat-based modulator times again at the present tempo. */
    void resendModulatorSettings();

    /** Marks both modulators running and queues an evaluation when one of them is active. */
    void markModulatorsForUpdate();

    /** Ends the running state of both modulators: each stands still where it is (the LFO's phase and fade,
        the envelope's segment and level), and the handle leaves its owner's queues after one last
        evaluation. markModulatorsForUpdate lets them go on from there, so an effect's envelope outlasts a
        silent sub-block of a held note; a noteOn restarts them (the attack rises from the level it finds,
        the LFO resyncs unless it is free-running). */
    void stopModulators();

    /** As built, with the present values: the ramp and the fourteen settings at their targets, both
        modulators at the start (phase 0, envelope idle, not running), the owner's clock met at 0, and an
        evaluation waiting. For a host's restart: the owner's clock starts from 0 with it. Audio thread, or
        while audio is stopped. */
    void startAfresh();

    /** What a failed push leaves: not waiting in a queue, and resting (see requestQueuedUpdate). */
    void queuePushDropped() noexcept override;

    /** Has the owner evaluate this handle on its next queue pass (at most one queue entry at a time). Audio
        thread. */
    void requestQueuedUpdate();

    /** The owner's sample clock, advanced at each of its sub-blocks. Binding only. */
    void setSampleClock(const SampleClock* ownerClock) noexcept { clock = ownerClock; }

    /** Multiplies the sample count of every evaluation (2 for owners that run at twice the rate). */
    void setTimeScale(int scale) noexcept { timeScale = scale; }

    static constexpr int numSettings = 14;

    /** The seven LFO settings, then the seven envelope settings, in suffix order. */
    std::vector<Parameter*> getModulatorParameters();

    const XLfo& getLfo() const noexcept { return lfo; }
    const XAdsr& getAdsr() const noexcept { return adsr; }
    float getModulatedValue() const noexcept { return modulatedValue; }
    int getTimeScale() const noexcept { return timeScale; }
    float getDepthRatio() const noexcept { return combiner.getDepthRatio(); }
    /** The highest value a modulation sum of at most the given size (either sign) makes of a value: the
        combine rule with the sum at its top, within the host parameter's range. */
    float highestModulatedValue(float value, float modulationSize) const
    {
        return combiner.combine(value, std::abs(modulationSize), getRangeStart(), getRangeEnd());
    }
    XModParameterType getType() const noexcept { return combiner.getType(); }
    /** True while the handle waits in one of its owner's queues. */
    bool isQueued() const noexcept { return inQueue.load(); }

private:
    struct LfoSettings
    {
        RampedQueueableParameter rate;
        RampedQueueableParameter depth;
        StaticParameter shape;
        RampedQueueableParameter sampleAndHold;
        RampedQueueableParameter smoothing;
        RampedQueueableParameter resync;
        RampedQueueableParameter fadeIn;
    };

    struct AdsrSettings
    {
        RampedQueueableParameter attack;
        RampedQueueableParameter decay;
        RampedQueueableParameter sustainTime;
        RampedQueueableParameter sustainLevel;
        RampedQueueableParameter release;
        RampedQueueableParameter amount;
        RampedQueueableParameter velocitySensitivity;
    };

    // What the modulators ask of their owner.
    void modulatorDeactivated() override { resetToTarget(); }
    void modulatorNeedsUpdate() override { requestQueuedUpdate(); }
    double getTempoBpm() const override;

    std::array<Parameter*, numSettings> settingHandles() noexcept;
    void bindModulatorSettings(const ParameterIndex& parameters, const juce::String& prefix);
    void bindSetting(const ParameterIndex& parameters, Parameter& setting, const juce::String& id,
                     ValueCallback callback);

    /** The delivery's work: moves the modulators, evaluates and hands on a new value. */
    void evaluate(float numSamples);

    /** Evaluates the modulated value when anything moved since the last evaluation, and queues the handle
        again; does nothing, and leaves the queues, when nothing moves. */
    void recompute();

    /** Samples by which the modulators move in this evaluation (0: already moved in this sub-block), and
        takes note of the clock. */
    int claimElapsedSamples(float numSamples) noexcept;

    /** Pushes this handle into the first or second queue unless it waits in one already; false when a full
        queue left it out. The waiting flag is only kept when the push succeeded, so a full queue never
        strands the handle. */
    bool enqueue(bool intoFirstQueue);
    /** Has the next evaluation compute and hand on the value even when nothing moved (any thread). */
    void requestRecompute() noexcept { recomputeRequests.fetch_add(1); }
    bool push(bool intoFirstQueue);

    // What every evaluation reads comes first, just after the ramp state, so that the owner can fetch it
    // with the handle's first lines; the fourteen settings, met only when they change, come last.
    float modulatedValue = 0.0f;
    float appliedModulation = 0.0f;
    // Requests to evaluate again are counted (any thread) and the count last served kept (audio thread), so
    // serving one is a read, not a locked exchange.
    std::atomic<std::uint32_t> recomputeRequests{1};
    std::uint32_t recomputeTaken = 0;
    std::atomic<bool> inQueue{false};
    bool resting = true;     // nothing moved at the last evaluation: the handle left the queues
    bool evaluating = false; // inside processPendingChange, whose entry still holds the waiting flag
    bool requeued = false;   // the present evaluation put the handle back into the second queue
    int timeScale = 1;
    float sampleRate = 48000.0f;
    const SampleClock* clock = nullptr;
    std::uint64_t clockMark = 0;

    XModCombiner combiner;
    qelt::TimeUnit& timeUnit;
    XLfo lfo;
    XAdsr adsr;
    LfoSettings lfoSettings;
    AdsrSettings adsrSettings;
};
