#pragma once

#include "engine/XModdedProcessor.h"

#include <atomic>

/**
    The reverb of the global effects chain, the last effect of every effect sub-block.

    For now only the interface that the processor drives exists: preparation, the reset on a transport stop
    or by request, the preset call of the "ReverbPreset" setting and the in-place sub-block call, which
    leaves the audio as it is. The reverb itself comes with the reverb's own work.
*/
class TK_ReverbStage : public XModdedProcessor
{
public:
    /** The longest sub-block the reverb's working buffers hold. */
    static constexpr int maxBlockSize = 4096;

    TK_ReverbStage(juce::AudioProcessorValueTreeState& tree, float sampleRate, qelt::TimeUnit& timeUnit,
                   MacroManager& macroManager);
    ~TK_ReverbStage() override;

    /** Called while audio is stopped. */
    void setSampleRate(float newSampleRate) override;

    /** Clears the reverb's memory at once (audio thread) and withdraws a pending request. */
    void resetReverb();

    /** Processes [startSample, startSample + numSamples) of every channel in place (audio thread); a
        pending reset request is honoured first. */
    void processReverbBlock(int startSample, int numSamples, juce::AudioBuffer<float>& buffer);

    /** Sets the reverb's host parameters to the built-in preset of that index (message thread). */
    void loadReverbPreset(int index);

    /** Set from any thread to have the reverb cleared at the start of the next sub-block. */
    std::atomic<bool> resetRequested{false};

private:
    JUCE_DECLARE_NON_COPYABLE(TK_ReverbStage)
};
