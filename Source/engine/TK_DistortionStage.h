#pragma once

#include "engine/XModdedProcessor.h"

#include <atomic>

/**
    The oversampled distortion, the first effect of every effect sub-block.

    For now only the interface that the processor drives exists: preparation, the oversampling setting of
    its two oversampler banks and the in-place sub-block call, which leaves the audio as it is. The
    distortion itself comes with the distortion's own work.
*/
class TK_DistortionStage : public XModdedProcessor
{
public:
    /** The largest "distortionOversamplingFactor" setting the oversampler banks support. */
    static constexpr int maxOversamplingSetting = 2;

    TK_DistortionStage(juce::AudioProcessorValueTreeState& tree, float sampleRate, qelt::TimeUnit& timeUnit,
                       MacroManager& macroManager);
    ~TK_DistortionStage() override;

    /** Called while audio is stopped. */
    void prepareDistortion(double sampleRate);

    /** The oversampler banks' exponent: they oversample by 2^exponent. Called while audio is stopped or
        from the settings listener; the distortion's own processing stays at four times the rate. */
    void setOversamplerExponent(int exponent) noexcept;
    int getOversamplerExponent() const noexcept { return oversamplerExponent.load(); }
    int getOversamplerFactor() const noexcept { return 1 << oversamplerExponent.load(); }

    /** Processes [startSample, startSample + numSamples) of every channel in place (audio thread). */
    void processDistortionBlock(int startSample, int numSamples, juce::AudioBuffer<float>& buffer);

private:
    std::atomic<int> oversamplerExponent{2};

    JUCE_DECLARE_NON_COPYABLE(TK_DistortionStage)
};
