#pragma once

#include "XModParameter.h"
#include "XModdedProcessor.h"

/**
    The instrument's output gain, "OutputAmp", the last step of every block: a fixed trim of -4 dB, then a
    linear ramp from the gain of the previous block to the present one, so that gain changes and the start
    of playback never click. The gain carries its own XMod modulators (exponential, four octaves of gain
    per unit of modulation), which follow the notes like those of the effect stages.

    The processor calls processOutputBlock once per block on the audio thread; setSampleRate while audio is
    stopped.
*/
class TK_OutputAmpStage : public XModdedProcessor
{
public:
    TK_OutputAmpStage(juce::AudioProcessorValueTreeState& tree, float sampleRate, qelt::TimeUnit& timeUnit,
                      MacroManager& macroManager, TKJuce_UniversalPatchManager* patchManager);
    ~TK_OutputAmpStage() override;

    /** The fixed trim applied to every block besides the gain: 10^-0.2, -4 dB. */
    static float getFixedGain() noexcept;

    /** Applies queued changes of the gain, then the trim and the gain ramp to the first numSamples samples
        of every channel (audio thread). */
    void processOutputBlock(juce::AudioBuffer<float>& buffer, int numSamples);

    /** A host's restart: the gain stands at its parameter's value, and the next block ramps up to it from
        silence, as a new stage's first block does. */
    void startAfresh();

    float getCurrentGain() const noexcept { return currentGain; }
    float getPreviousGain() const noexcept { return previousGain; }

private:
    XModParameter gain;
    float currentGain = 0.0f;
    float previousGain = 0.0f;

    JUCE_DECLARE_NON_COPYABLE(TK_OutputAmpStage)
};
