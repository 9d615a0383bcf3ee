#include "engine/TK_DistortionStage.h"

#include "engine/PatchManagerOf.h"

TK_DistortionStage::TK_DistortionStage(juce::AudioProcessorValueTreeState& parameterTree, float rate,
                                       qelt::TimeUnit& units, MacroManager& macros)
    : XModdedProcessor(parameterTree, rate, units, macros, patchManagerOf(parameterTree))
{
}

TK_DistortionStage::~TK_DistortionStage() = default;

void TK_DistortionStage::prepareDistortion(double newSampleRate)
{
    setSampleRate(static_cast<float>(newSampleRate));
}

void TK_DistortionStage::setOversamplerExponent(int exponent) noexcept
{
    oversamplerExponent = exponent;
}

void TK_DistortionStage::processDistortionBlock(int, int numSamples, juce::AudioBuffer<float>&)
{
    processQueuedParameters(numSamples);
}
