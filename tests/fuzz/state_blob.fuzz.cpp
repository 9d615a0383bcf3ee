// libFuzzer target: a host project's state handed to the processor's setStateInformation, as a host does
// when it opens a project. Nothing may crash, hang or recurse without bound; every parameter keeps a
// normalised value, the processor data stays a valid tree, and a state the processor accepted and then
// saved again must restore to exactly the same saved state.

#include "platform/PlatformFolders.h"
#include "processor/Zorvan3AudioProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
struct Rig
{
    Rig()
    {
        // Every file the processor touches lies in a folder of its own, never the real home.
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getNonexistentChildFile("zorvan-state-fuzz", {}, false);
        folder.createDirectory();
        platform::setFolderEnvironment(platform::getFolderEnvironmentInside(folder));

        juce::MessageManager::getInstance();
        processor = std::make_unique<Zorvan3AudioProcessor>();
        processor->prepareToPlay(48000.0, 512);
    }

    ~Rig()
    {
        processor.reset();
        folder.deleteRecursively();
        // As the framework's initialiser shuts down: its singletons and timer thread go before the static
        // holders and leak counters that outlive this rig.
        juce::DeletedAtShutdown::deleteAll();
        juce::MessageManager::deleteInstance();
    }

    juce::File folder;
    std::unique_ptr<Zorvan3AudioProcessor> processor;
};

Rig& rig()
{
    static Rig instance;
    return instance;
}

void checkInvariants(Zorvan3AudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        const float value = parameter->getValue();
        if (!std::isfinite(value) || value < 0.0f || value > 1.0f)
            std::abort();
    }
    if (!processor.getProcessorData().hasType(Zorvan3AudioProcessor::processor_data))
        std::abort();
    const float tempo = processor.getHostTempo();
    if (!std::isfinite(tempo) || tempo <= 0.0f)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    rig();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;

    auto& processor = *rig().processor;
    processor.setStateInformation(data, static_cast<int>(size));
    checkInvariants(processor);

    // Whatever was accepted saves and restores to itself.
    juce::MemoryBlock saved;
    processor.getStateInformation(saved);
    processor.setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    checkInvariants(processor);
    juce::MemoryBlock again;
    processor.getStateInformation(again);
    if (saved != again)
        std::abort();
    // Nothing of one input is kept for the next: the undo steps made on the way (whose leak counters, made
    // after the rig, end before it at exit) go with it.
    processor.getUndoManager().clearUndoHistory();
    return 0;
}
