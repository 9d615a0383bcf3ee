#pragma once

#include "parameters/ParameterQueue.h"
#include "patches/TKJuce_UniversalPatchManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class MacroManager;
class Parameter;
class ParameterIndex;

/**
    The shared base of every object that processes audio or control data: the processor, the synthesiser,
    each voice and each stage.

    It binds the owner's parameter handles to their host parameters, keeps the list of bound handles, owns the
    two queues through which handles changed away from the audio thread reach it, and forwards the sample
    rate. The handles themselves are members of the owner.

    First queue: changes made on the message thread. Second queue: handles that re-queue themselves on the
    audio thread (running ramps, modulators) and changes made on any other thread. The audio thread is the
    only reader of both.

    Given a patch manager, it listens to it for its whole life: it adds itself in its constructor and removes
    itself in its destructor.
*/
class AudioProcessorBase : public TKJuce_UniversalPatchManager::Listener
{
public:
    static constexpr int numSignalBuses = 15;
    static constexpr int signalBusSize = 8192;
    using SignalBuses = std::array<std::array<float, signalBusSize>, numSignalBuses>;

    AudioProcessorBase(juce::AudioProcessorValueTreeState& tree, float sampleRate, MacroManager& macroManager,
                       TKJuce_UniversalPatchManager* patchManager);
    ~AudioProcessorBase() override;

    // Patch-load notifications; the base does nothing with them.
    void patchLoadStarting(TKJuce_UniversalPatchManager&) override {}
    void patchChanged(TKJuce_UniversalPatchManager&) override {}
    void currentPatchOverwritten(TKJuce_UniversalPatchManager&) override {}

    /** Called while audio is stopped; passes the rate on to every bound handle. */
    virtual void setSampleRate(float newSampleRate);
    virtual void setSignalBuses(SignalBuses* buses);

    /** Delivers every bound handle once (audio thread). */
    virtual void updateParameters(int numSamples);

    /** Delivers every handle waiting in the first queue, then every one in the second (audio thread). */
    virtual void processQueuedParameters(int numSamples);

    virtual TKJuce_UniversalPatchManager* getPatchManager();
    virtual void setModulationInput(float value);

    /** Binds a handle: callback and ID, sample rate, attachment, the two queues, registration.
        Called from the owner's constructor. Macro-drivable handles are registered with the macro manager
        by their owner. */
    void initialiseParameter(Parameter& handle, std::function<void(float)> callback,
                             juce::String parameterID);

    MacroManager& getMacroManager() const noexcept { return *macroManager; }
    juce::AudioProcessorValueTreeState& getParameterTree() const noexcept { return tree; }
    float getSampleRate() const noexcept { return sampleRate; }
    float getModulationInput() const noexcept { return modulationInput; }
    SignalBuses* getSignalBuses() const noexcept { return signalBuses; }
    const std::vector<Parameter*>& getRegisteredParameters() const noexcept { return registeredParameters; }

    /** Whether a handle waits in either queue (audio thread). */
    bool hasQueuedParameters() const noexcept
    {
        return firstQueue.getNumReady() > 0 || secondQueue.getNumReady() > 0;
    }

    /** Both queues advance `counter` on every push (see ParameterQueue::setPushCounter). */
    void countPushesIn(std::atomic<std::uint32_t>& counter) noexcept
    {
        firstQueue.setPushCounter(&counter);
        secondQueue.setPushCounter(&counter);
        pushCounter = &counter;
        deliverAtNextPass = true;
    }

    ParameterQueue& getFirstQueue() noexcept { return firstQueue; }
    ParameterQueue& getSecondQueue() noexcept { return secondQueue; }

protected:
    juce::AudioProcessorValueTreeState& tree;
    std::vector<Parameter*> registeredParameters;
    // With a push counter, a pass that finds it where the last pass began, and nothing left waiting after
    // that pass, has nothing to deliver: it returns without touching the queues. Beside the owner's first
    // words, which every pass reads anyway.
    std::atomic<std::uint32_t>* pushCounter = nullptr;
    std::uint32_t pushesAtLastPass = 0;
    bool deliverAtNextPass = true;
    // Only the second queue takes the reader's own pushes, which a pass stages (see processQueuedParameters),
    // in room of the object's own: written only as far as a pass stages.
    ParameterQueue::StagingArea secondQueueStaging;
    ParameterQueue firstQueue{nullptr};
    ParameterQueue secondQueue{&secondQueueStaging};
    // The entries a drain takes out at a time, written before they are read: a queue is drained in
    // batches, so an object needs no room for all it could hold (an instance holds over a hundred).
    std::array<Parameter*, ParameterQueue::stagingSize> batch;

    /** Takes every entry out of both queues without delivering it (audio thread). */
    void discardQueuedEntries() noexcept;
    MacroManager* macroManager;
    TKJuce_UniversalPatchManager* patchManager;
    SignalBuses* signalBuses = nullptr;
    float sampleRate;
    float modulationInput = 0.0f;

    /** The index the handles bind from: the macro manager's, made once for the instance, when the manager
        serves this tree (it always does in the instrument; the manager need not be built yet when this base
        is). Construction only. */
    const ParameterIndex& getParameterIndex();

private:
    // Only for a macro manager of another tree.
    std::unique_ptr<ParameterIndex> ownParameterIndex;

    void drain(ParameterQueue& queue, float numSamples);
    void deliver(Parameter* const* handles, int count, float numSamples);

    JUCE_DECLARE_NON_COPYABLE(AudioProcessorBase)
};
