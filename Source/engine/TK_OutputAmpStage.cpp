/*
 * Turns one parameter into a click-free gain on the buffer. Draining the queue calls the lambda
 * set in the constructor, which stores currentGain; processOutputBlock then ramps to it from
 * previousGain and keeps it as the next start.
 */
#include "TK_OutputAmpStage.h"

#include "parameters/ParameterIDs.h"

#include <cmath>

TK_OutputAmpStage::TK_OutputAmpStage(juce::AudioProcessorValueTreeState& parameterTree, float rate,
                                     qelt::TimeUnit& units, MacroManager& macros,
                                     TKJuce_UniversalPatchManager* patches)
    : XModdedProcessor(parameterTree, rate, units, macros, patches)
    , gain(units, 4, 1, XModParameterType::Exponential)
{
    initialiseXModParameter(
        gain, [this](float value) { currentGain = value; }, ParamIDs::OutputAmp, 1);
}

TK_OutputAmpStage::~TK_OutputAmpStage() = default;

void TK_OutputAmpStage::startAfresh()
{
    jumpToParameterValues();
    startModulatorsAfresh();
    previousGain = 0.0f;
}

float TK_OutputAmpStage::getFixedGain() noexcept
{
    return std::pow(10.0f, -0.2f);
}

void TK_OutputAmpStage::processOutputBlock(juce::AudioBuffer<float>& buffer, int numSamples)
{
    processQueuedParameters(numSamples);

    // An empty block plays nothing, so the ramp it would have carried is left to the next one.
    if (numSamples <= 0)
        return;

    // A numSamples beyond the buffer is cut to its length, and the ramp spans what is left.
    const int n = juce::jmin(numSamples, buffer.getNumSamples());
    const float trim = getFixedGain();
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        buffer.applyGain(ch, 0, n, trim);
        buffer.applyGainRamp(ch, 0, n, previousGain, currentGain);
    }
    // With gains 0.5 then 0.8, this block ramps between them and the next starts at 0.8.
    previousGain = currentGain;
}
