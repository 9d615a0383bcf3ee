#include "AudioProcessorBase.h"

#include "parameters/MacroManager.h"
#include "parameters/Parameter.h"
#include "parameters/ParameterIndex.h"

#include <algorithm>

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
    if (pushCounter != nullptr)
    {
        // Every push is counted once its entry is published, so an entry pushed after the last pass began
        // has moved the counter by now, and one published before was taken by that pass.
        const std::uint32_t pushes = pushCounter->load(std::memory_order_acquire);
        if (!deliverAtNextPass && pushes == pushesAtLastPass)
            return;
        pushesAtLastPass = pushes;
    }
    const auto samples = static_cast<float>(numSamples);
    // What the deliveries re-queue (running ramps and modulators) goes into the second queue in batches.
    secondQueue.beginStaging();
    drain(firstQueue, samples);
    // Read second, so that handles re-queued while the first queue was delivered are seen in this call.
    secondQueue.flushStaged();
    secondQueue.openParkingWindow();
    // What the last call re-queued was kept back from the ring; it comes first, as it did from the ring's
    // head (anything another thread pushed meanwhile may as well have come just after that call).
    deliver(batch.data(), secondQueue.takeParked(batch.data()), samples);
    drain(secondQueue, samples);
    secondQueue.endStagingParked();
    // What was kept back, or is claimed and not yet published, is taken at the next pass.
    deliverAtNextPass = firstQueue.getNumReady() > 0 || secondQueue.getNumReady() > 0;
}

namespace
{
// Delivering a handle mostly waits for its memory: after a patch load every voice meets thousands of handles
// once each, long evicted by the load itself. Asking for the first lines of the handles a few places ahead
// lets those waits overlap instead of following one another.
constexpr int prefetchDistance = 8;
constexpr int prefetchedBytes = 256; // a handle's own state and, for a modulatable one, its evaluation state

// Asks for the line with the intent to write (PREFETCHW): a delivery writes to the lines it reads, and a line
// that another core wrote (the target of a change) then comes over once, already owned, instead of shared
// first and claimed again at the write. Processors without the instruction take it as a no-op.
inline void prefetchForWrite(const char* address) noexcept
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    asm volatile("prefetchw %0" : : "m"(*address));
#elif defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address, 1);
#else
    juce::ignoreUnused(address);
#endif
}

inline void prefetchHandle(const Parameter* handle) noexcept
{
#if defined(__GNUC__) || defined(__clang__)
    const auto* bytes = reinterpret_cast<const char*>(handle);
    // Handles are not aligned to cache lines: the last byte's line is asked for as well.
    for (int offset = 0; offset < prefetchedBytes; offset += 64)
        prefetchForWrite(bytes + offset);
    prefetchForWrite(bytes + prefetchedBytes - 1);
#else
    juce::ignoreUnused(handle);
#endif
}
} // namespace

void AudioProcessorBase::drain(ParameterQueue& queue, float numSamples)
{
    // What waits when the drain begins, batch by batch; what the deliveries queue meanwhile comes after it
    // and waits for the next pass. A handle waiting further back still holds its place in the ring.
    int remaining = queue.getNumClaimed();
    while (remaining > 0)
    {
        const int wanted = std::min(remaining, static_cast<int>(batch.size()));
        const int taken = queue.popSome(batch.data(), wanted);
        deliver(batch.data(), taken, numSamples);
        // Fewer than asked for: the next entry is claimed but not yet published; the next pass takes it.
        if (taken < wanted)
            break;
        remaining -= taken;
    }
}

void AudioProcessorBase::discardQueuedEntries() noexcept
{
    for (auto* queue : {&firstQueue, &secondQueue})
    {
        int remaining = queue->getNumClaimed();
        while (remaining > 0)
        {
            const int wanted = std::min(remaining, static_cast<int>(batch.size()));
            const int taken = queue->popSome(batch.data(), wanted);
            if (taken < wanted)
                break;
            remaining -= taken;
        }
    }
}

void AudioProcessorBase::deliver(Parameter* const* handles, int count, float numSamples)
{
    for (int i = 0; i < count && i < prefetchDistance; ++i)
        prefetchHandle(handles[i]);
    for (int i = 0; i < count; ++i)
    {
        if (i + prefetchDistance < count)
            prefetchHandle(handles[i + prefetchDistance]);
        if (auto* handle = handles[i])
            handle->processPendingChange(numSamples);
    }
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
    handle.attachToParameter(getParameterIndex(), id);
    handle.setQueues(&firstQueue, &secondQueue);
    registeredParameters.push_back(&handle);
}

const ParameterIndex& AudioProcessorBase::getParameterIndex()
{
    if (&macroManager->getParameterTree() == &tree)
        return macroManager->getParameterIndex();
    if (ownParameterIndex == nullptr)
        ownParameterIndex = std::make_unique<ParameterIndex>(tree);
    return *ownParameterIndex;
}
