/*
 * Binds modulated handles to one shared sample clock, the two parameter queues and the macro
 * manager, then fans notes, tempo changes and resets out to them. Two lists drive this: one holds
 * just the modulated handles, the other also their modulator settings, so a jump to target values
 * reaches both. Binding comes first, since the loops reach only handles already in the lists.
 */
#include "XModdedProcessor.h"

#include "XModParameter.h"
#include "parameters/MacroManager.h"

XModdedProcessor::XModdedProcessor(juce::AudioProcessorValueTreeState& parameterTree, float rate,
                                   qelt::TimeUnit& units, MacroManager& manager,
                                   TKJuce_UniversalPatchManager* patches)
    : AudioProcessorBase(parameterTree, rate, manager, patches)
    , timeUnit(&units)
{
    timeUnit->addListener(this);
}

XModdedProcessor::~XModdedProcessor()
{
    // The time unit is held by pointer, so it must outlive this object.
    timeUnit->removeListener(this);
}

void XModdedProcessor::initialiseXModParameter(XModParameter& handle, std::function<void(float)> callback,
                                               juce::String parameterID, int timeScale)
{
    // Copied first because parameterID is moved from on the next line, while attachToParameter
    // still needs the ID.
    const auto id = parameterID;
    handle.setCallbackAndID(std::move(callback), std::move(parameterID));
    handle.setSampleRate(sampleRate);
    handle.setQueues(&firstQueue, &secondQueue);
    handle.setSampleClock(modulationClock);
    handle.attachToParameter(getParameterIndex(), id);
    handle.setTimeScale(timeScale);

    registeredParameters.push_back(&handle);
    for (auto* setting : handle.getModulatorParameters())
    {
        macroManager->registerParameter(setting);
        registeredParameters.push_back(setting);
    }
    xmodParameters.push_back(&handle);
    macroManager->registerParameter(&handle);
}

void XModdedProcessor::processQueuedParameters(int numSamples)
{
    // updateParameters advances the same clock, so running both for one 32-sample sub-block would
    // count 64 samples.
    modulationClock->advance(numSamples);
    AudioProcessorBase::processQueuedParameters(numSamples);
}

void XModdedProcessor::updateParameters(int numSamples)
{
    modulationClock->advance(numSamples);
    AudioProcessorBase::updateParameters(numSamples);
}

void XModdedProcessor::moveModulationClockTo(XModParameter::SampleClock& storage) noexcept
{
    // The count is copied before the pointer moves, so modulators carry on without a jump. Handles
    // bound later pick up the new clock in initialiseXModParameter; storage must outlive its use
    // here.
    storage = *modulationClock;
    modulationClock = &storage;
    for (auto* handle : xmodParameters)
        handle->setSampleClock(modulationClock);
}

void XModdedProcessor::noteOnAllModulators(int noteNumber, float velocity)
{
    for (auto* handle : xmodParameters)
        handle->noteOn(noteNumber, velocity);
}

void XModdedProcessor::noteOffAllModulators()
{
    for (auto* handle : xmodParameters)
        handle->noteOff();
}

void XModdedProcessor::tempoChanged(float)
{
    for (auto* handle : xmodParameters)
        handle->resendModulatorSettings();
}

void XModdedProcessor::markXModParametersForUpdate()
{
    for (auto* handle : xmodParameters)
        handle->markModulatorsForUpdate();
}

void XModdedProcessor::startModulatorsAfresh()
{
    *modulationClock = XModParameter::SampleClock{};
    for (auto* handle : xmodParameters)
        handle->startAfresh();
}

void XModdedProcessor::jumpToParameterValues()
{
    // All handles settle before the first callback runs, so a callback that reads another handle
    // finds its target value.
    for (auto* handle : registeredParameters)
        handle->resetToTarget();
    for (auto* handle : xmodParameters)
        handle->deliverPendingValue();
}

void XModdedProcessor::stopAllModulators()
{
    for (auto* handle : xmodParameters)
        handle->stopModulators();
}
