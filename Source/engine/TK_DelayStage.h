#pragma once

#include "engine/XModdedProcessor.h"

#include <atomic>

/**
    The stereo delay of the global effects chain, run after the distortion and before the reverb on every
    effect sub-block of the output buffer.

    For now only the interface that the processor drives exists: preparation, the shared buses it borrows,
    the reset on a transport stop or by request, and the in-place sub-block call, which leaves the audio as
    it is. The echo itself comes with the delay's own work.
*/
class TK_DelayStage : public XModdedProcessor
{
public:
    TK_DelayStage(juce::AudioProcessorValueTreeState& tree, float sampleRate, qelt::TimeUnit& timeUnit,
                  MacroManager& macroManager);
    ~TK_DelayStage() override;

    /** Called while audio is stopped. */
    void setSampleRate(float newSampleRate) override;

    /** The delay borrows two buses of the voices' shared block once the voices have rendered. */
    void setSignalBuses(SignalBuses* buses) override;

    /** Clears the delay lines at once (audio thread) and withdraws a pending request. */
    void resetDelay();

    /** Processes [startSample, startSample + numSamples) of every channel in place (audio thread); a
        pending reset request is honoured first. */
    void processDelayBlock(int startSample, int numSamples, juce::AudioBuffer<float>& buffer);

    /** Set from any thread to have the lines cleared at the start of the next sub-block. */
    std::atomic<bool> resetRequested{false};

private:
    JUCE_DECLARE_NON_COPYABLE(TK_DelayStage)
};
