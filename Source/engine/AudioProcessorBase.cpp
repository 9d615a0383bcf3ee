#include "AudioProcessorBase.h"

#include "processor/Parameter.h"

AudioProcessorBase::AudioProcessorBase(juce::AudioProcessorValueTreeState& parameterTree, float rate,
                                       MacroManager& manager, TKJuce_UniversalPatchManager* patches)
    : tree(parameterTree)
    , macroManager(&manager)
    , patchManager(patches)
    , sampleRate(rate)
{
    if (patchManager != nullptr)
        patchManager->addListener(this);
}

AudioProcessorBase::~AudioProcessorBase()
{
    if (patchManager != nullptr)
        patchManager->removeListener(this);
}

void AudioProcessorBase::setSampleRate(float newSampleRate)
{
    sampleRate = newSampleRate;
    for (auto* handle : registeredParameters)
        handle->setSampleRate(newSampleRate);
}

void AudioProcessorBase::setSignalBuses(SignalBuses* buses)
{
    signalBuses = buses;
}

void AudioProcessorBase::updateParameters(int numSamples)
{
    const auto samples = static_cast<float>(numSamples);
    for (auto* handle : registeredParameters)
        handle->processPendingChange(samples);
}

void AudioProcessorBase::processQueuedParameters(int numSamples)
{
    const auto samples = static_cast<float>(numSamples);
    // What the deliveries re-queue (running ramps and modulators) goes into the second queue in batches.
    secondQueue.beginStaging();
    drain(firstQueue, firstScratch, samples);
    // Read second, so that handles re-queued while the first queue was delivered are seen in this call.
    secondQueue.flushStaged();
    drain(secondQueue, secondScratch, samples);
    secondQueue.endStaging();
}

void AudioProcessorBase::drain(ParameterQueue& queue,
                               std::array<Parameter*, ParameterQueue::bufferSize>& scratch, float numSamples)
{
    const int count = queue.popAll(scratch.data());
    for (int i = 0; i < count; ++i)
        if (auto* handle = scratch[static_cast<size_t>(i)])
            handle->processPendingChange(numSamples);
}

TKJuce_UniversalPatchManager* AudioProcessorBase::getPatchManager()
{
    return patchManager;
}

void AudioProcessorBase::setModulationInput(float value)
{
    modulationInput = value;
}

void AudioProcessorBase::initialiseParameter(Parameter& handle, std::function<void(float)> callback,
                                             juce::String parameterID)
{
    const auto id = parameterID;
    handle.setCallbackAndID(std::move(callback), std::move(parameterID));
    handle.setSampleRate(sampleRate);
    handle.attachToParameter(tree, id);
    installEnqueueCallbacks(handle);
    registeredParameters.push_back(&handle);
}

void AudioProcessorBase::installEnqueueCallbacks(Parameter& handle)
{
    auto* const first = &firstQueue;
    auto* const second = &secondQueue;
    auto* const target = &handle;
    handle.setEnqueueCallbacks([first, target] { first->push(target); },
                               [second, target] { second->push(target); });
}
