#pragma once

#include "gui/foundation/ParameterUpdateBatch.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

class TK_ProcessorParameterBase;

namespace Tarvik
{
/**
    Follows one host parameter for a piece of the editor that has no attachment: a display, a slider's
    modulation ring, a tempo mode. The callback receives the parameter's value in its own units, always on
    the message thread: at once for a change made there, otherwise with the next ParameterUpdateBatch, so a
    burst of changes from the audio thread arrives once, with the latest value. A locked parameter reports
    nothing.
*/
class AsyncAudioParameterListener : public juce::AudioProcessorParameter::Listener,
                                    private ParameterUpdateBatch::Follower
{
public:
    using Callback = std::function<void(float plainValue)>;

    AsyncAudioParameterListener() = default;
    ~AsyncAudioParameterListener() override;

    /** Stops following the previous parameter, follows this one and takes its present value; with callNow
        the callback runs with that value before this returns. Message thread, or under its lock. */
    void attachToParameter(juce::RangedAudioParameter* parameterToFollow, Callback newCallback, bool callNow);

    /** Stops following the parameter and drops the callback. */
    void detach();

    juce::RangedAudioParameter* getParameter() const noexcept { return parameter; }
    float getLastValue() const noexcept { return lastValue.load(); }

    /** Sets the followed parameter as one host gesture, from a control that has no attachment. With an undo
        manager the change is its own undo step. */
    void setValueAsCompleteGesture(float plainValue, juce::UndoManager* undoManager = nullptr);

    /** The callback runs at once on the message thread, otherwise with the next batch. */
    void deliverNowOrAsync();

    void parameterValueChanged(int parameterIndex, float normalisedValue) override;
    void parameterGestureChanged(int, bool) override {}
    /** Runs the callback with the value last heard. Message thread. */
    void handleAsyncUpdate();

private:
    /** The value in the parameter's units that a position stands for, as the parameter reads it. */
    float valueAt(float normalisedValue) const;
    void deliverQueued() override { handleAsyncUpdate(); }

    Callback callback;
    juce::RangedAudioParameter* parameter = nullptr;
    const TK_ProcessorParameterBase* lockFlags = nullptr;
    std::atomic<float> lastValue{0.0f};

    JUCE_DECLARE_NON_COPYABLE(AsyncAudioParameterListener)
};
} // namespace Tarvik
