#pragma once

#include "ParameterQueue.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>

class ParameterIndex;
class TK_ProcessorParameterBase;

/**
    The ramp state of a handle: a linear move from the present value to the latest target in a fixed number
    of steps, one step per call of next().

    The target and the count of changes are written by whichever thread changes the host parameter; the
    count last taken and everything else belong to the thread that delivers the handle's values (the audio
    thread). Taking a change is a read and a plain store: a locked exchange would be a full barrier that
    waits for every store before it, and after a patch load the delivering thread meets thousands of
    handles, each right after a value callback that wrote to memory not yet in its cache.
*/
struct LinearValueSmoother
{
    std::atomic<float> target{0.0f};
    std::atomic<std::uint32_t> changes{1};
    std::atomic<std::uint32_t> taken{0};
    float current = 0.0f;
    float lastTarget = 0.0f;
    float sampleRate = 48000.0f;
    int stepsLeft = 0;
    int rampLength = 0;
    float step = 0.0f;
    float rampTime = 0.0f;

    /** Marks the target as new, after storing it (any thread). */
    void markChanged() noexcept { changes.fetch_add(1, std::memory_order_release); }

    /** A target was marked new since the delivering thread last took one (any thread). */
    bool hasChange() const noexcept
    {
        return changes.load(std::memory_order_acquire) != taken.load(std::memory_order_relaxed);
    }

    /** One step towards the target; picks up a new target first. The last step lands exactly on it. Inline:
        after a patch load every handle of every voice takes its steps. */
    inline float next() noexcept;

    /** Recomputes the ramp length from the sample rate and the ramp time (whole steps, truncated). */
    void setSampleRate(float newSampleRate) noexcept;

    /** Jumps to the target without a ramp; a pending change is still seen by the next step. */
    void resetToTarget() noexcept;
};

inline float LinearValueSmoother::next() noexcept
{
    const auto count = changes.load(std::memory_order_acquire);
    if (count != taken.load(std::memory_order_relaxed))
    {
        taken.store(count, std::memory_order_relaxed);
        const float newTarget = target.load();
        if (newTarget != lastTarget || std::isnan(newTarget) || std::isnan(lastTarget))
        {
            lastTarget = newTarget;
            stepsLeft = rampLength;
            if (rampLength > 0)
                step = (newTarget - current) / static_cast<float>(rampLength);
            else
                current = newTarget;
        }
    }

    if (stepsLeft <= 0)
        return lastTarget;

    --stepsLeft;
    if (stepsLeft > 0)
    {
        current += step;
        return current;
    }

    current = lastTarget;
    return current;
}

/**
    A DSP-side handle on one host parameter.

    A processing object owns one handle per host parameter it reads. The handle listens to the host
    parameter, converts the normalised value into the parameter's real range and hands it to its owner's
    value callback on the audio thread, either as it is or as a short linear ramp.

    Changes made on the message thread reach the audio thread through the owner's first queue; changes made
    inside the audio callback are delivered at once; changes made on any other thread (host automation,
    a state restore on a worker) go through the owner's second queue, so a value callback never runs
    concurrently with the render. The handle takes no lock of its own.
*/
class Parameter : public juce::AudioProcessorParameter::Listener
{
public:
    using ValueCallback = std::function<void(float)>;

    Parameter();
    ~Parameter() override;

    void parameterValueChanged(int parameterIndex, float newValue) override = 0;
    void parameterGestureChanged(int, bool) override {}

    /** Binds the handle to the host parameter of that ID, takes its present value and starts listening. The
        ID must exist in the tree. Called once, while audio is stopped. */
    virtual void attachToParameter(const ParameterIndex& parameters, const juce::String& parameterID);

    /** Delivers pending values to the value callback. Audio thread. */
    virtual void processPendingChange(float numSamples) = 0;

    /** Called while audio is stopped. */
    virtual void setSampleRate(float newSampleRate);

    virtual void resetToTarget();
    virtual float getNextValue();

    /** A push of this handle that was counted as taken turned out not to fit into its full queue (see
        ParameterQueue::beginStaging). */
    virtual void queuePushDropped() noexcept {}

    void setCallbackAndID(ValueCallback callback, juce::String parameterID);
    juce::String getParameterID() const;

    /** Lets the handle leave out a notification of the value it already holds while no change and no ramp
        is under way: the delivery would only hand the value callback the value it was last given. Only for
        handles whose callback then does nothing (it stores the value and what follows from it alone).
        Called while audio is stopped. */
    void setSkipsRepeatedValues(bool skip) noexcept { skipsRepeatedValues = skip; }

    /** The owner's two queues this handle is pushed into: message-thread changes into the first, changes made
        elsewhere into the second. Called while audio is stopped. */
    void setQueues(ParameterQueue* first, ParameterQueue* second) noexcept;

    juce::RangedAudioParameter* getHostParameter() const noexcept { return hostParameter; }
    float getRangeStart() const noexcept { return rangeStart; }
    float getRangeEnd() const noexcept { return rangeEnd; }
    int getRampLength() const noexcept { return smoother.rampLength; }
    /** No new target waiting and no ramp under way: the smoother's next steps give its last target
        again. */
    bool isSettled() const noexcept { return !smoother.hasChange() && smoother.stepsLeft <= 0; }

protected:
    /** True when the host parameter's section is locked: its changes must be ignored completely. */
    bool isHostParameterLocked() const noexcept;

    /** Rejects what the host should never send: a value that is not a number. */
    static bool isUsableNormalisedValue(float value) noexcept;

    /** Converts a normalised value into the real range: the nearest step for a whole-number or on/off
        parameter (which reads back, shows and saves that step), the value itself for a continuous one. */
    float toRealValue(float normalised) const;

    /** Stores a new target for the smoother (any thread). */
    void setTarget(float realValue) noexcept;

    /** Routes a change made on the calling thread: message thread into the first queue, inside the audio
        callback at once, any other thread into the second queue. */
    void deliverFromCallingThread();

    void callFirstEnqueue();
    void callSecondEnqueue();
    /** Puts the handle back into the second queue from its own delivery (the queues' reader thread). */
    void requeueFromDelivery()
    {
        if (secondQueue != nullptr)
            secondQueue->pushFromReader(this);
    }
    bool hasFirstEnqueue() const noexcept { return firstQueue != nullptr; }
    bool hasSecondEnqueue() const noexcept { return secondQueue != nullptr; }
    bool hasValueCallback() const noexcept { return static_cast<bool>(valueCallback); }
    void callValueCallback(float value) const { valueCallback(value); }

    ValueCallback valueCallback;
    ParameterQueue* firstQueue = nullptr;
    ParameterQueue* secondQueue = nullptr;
    juce::RangedAudioParameter* hostParameter = nullptr;
    LinearValueSmoother smoother;
    float rangeStart = 0.0f;
    float rangeEnd = 0.0f;
    std::atomic<bool> pending{false};
    // Written by the delivering thread: false from the start of a delivery, then whether its ramp has ended.
    std::atomic<bool> settled{false};
    juce::String parameterID;
    bool queued = false;
    bool skipsRepeatedValues = false;
    // The host parameter holds the nearest of its steps (set at attachment).
    bool stepped = false;

private:
    TK_ProcessorParameterBase* lockable = nullptr;

    JUCE_DECLARE_NON_COPYABLE(Parameter)
};
