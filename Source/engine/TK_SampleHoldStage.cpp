#include "TK_SampleHoldStage.h"

#include "engine/PatchManagerOf.h"
#include "parameters/ParameterIDs.h"

namespace
{
// The mix runs at twice the voice's rate, and the XMod handles count its samples.
constexpr int sampleHoldTimeScale = 2;

int switchValue(StaticParameter& handle)
{
    return static_cast<int>(handle.getNextValue());
}
} // namespace

TK_SampleHoldStage::TK_SampleHoldStage(juce::AudioProcessorValueTreeState& parameterTree, float rate,
                                       qelt::TimeUnit& units, MacroManager& macros)
    : XModdedProcessor(parameterTree, rate, units, macros, patchManagerOf(parameterTree))
    , input1(units)
    , input2(units)
    , outputLag(units, 2, 1, XModParameterType::Additive)
{
    using namespace ParamIDs;

    signal.setSampleRate(rate);

    initialiseXModParameter(
        input1.amount, [this](float v) { signal.setLevel1(v); }, SHLevel1, sampleHoldTimeScale);
    initialiseParameter(
        input1.selector, [this](float v) { signal.setSource1(static_cast<int>(v)); }, SHSource1);
    initialiseXModParameter(
        input2.amount, [this](float v) { signal.setLevel2(v); }, SHLevel2, sampleHoldTimeScale);
    initialiseParameter(
        input2.selector, [this](float v) { signal.setSource2(static_cast<int>(v)); }, SHSource2);
    initialiseXModParameter(
        outputLag, [this](float v) { signal.setLag(v); }, SHOutputLag, sampleHoldTimeScale);
    initialiseParameter(triggerSource, nullptr, SHTriggerSource);

    // The switches deliver their first values on the first queue pass, as the XMod handles do.
    firstQueue.push(&input1.selector);
    firstQueue.push(&input2.selector);

    forwardRateToHandles();
}

void TK_SampleHoldStage::setSampleRate(float rate)
{
    sampleRate = rate;
    signal.setSampleRate(rate);
    forwardRateToHandles();
}

void TK_SampleHoldStage::forwardRateToHandles()
{
    // Time scale 2 counts samples of the doubled rate; a handle left at the voice's rate would run its
    // LFO and envelope twice too fast.
    const float handleRate = 2.0f * sampleRate;
    for (auto* handle : registeredParameters)
        handle->setSampleRate(handleRate);
}

void TK_SampleHoldStage::setSignalBuses(SignalBuses* buses)
{
    AudioProcessorBase::setSignalBuses(buses);
    signal.setSignalBuses(buses != nullptr ? (*buses)[0].data() : nullptr);
    // Binding the buses returns the signal's inputs to their defaults; the switches still say otherwise.
    signal.setSource1(switchValue(input1.selector));
    signal.setSource2(switchValue(input2.selector));
}

int TK_SampleHoldStage::getTriggerSource()
{
    return switchValue(triggerSource);
}
