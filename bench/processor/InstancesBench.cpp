// A project's instances, the processor alone (no format's wrapper or host, which plugin-host instances adds):
// 1, 8 and 50 of them created one after another, each prepared at 48 kHz for 256-sample blocks, restoring
// its own project (the call, and what the message thread completes after it) and playing a first block with
// a note. Counters: the mean of each step over the instances after the first (the first's alone at 1), in
// ms; the memory each added (MiB, the process's resident set) and its page faults.
#include "patches/LibraryFolders.h"
#include "processor/BenchInstance.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <vector>

namespace
{
double instancesWallMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double instancesResidentMiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double instancesPageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_minflt + usage.ru_majflt);
}

// Runs the message loop until what was queued before the call (and what that queued, three rounds deep) is
// done: a restore completes there.
void instancesRunQueuedMessages()
{
    for (int round = 0; round < 3; ++round)
    {
        const auto reached = std::make_shared<std::atomic<bool>>(false);
        juce::MessageManager::callAsync([reached] { reached->store(true); });
        while (!reached->load())
            juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    }
}

// The factory patches where an installed instance finds them, the default patch among them.
void installFactoryPatches()
{
    const auto patches = getFactoryPatchesDirectory();
    patches.createDirectory();
    for (const auto& entry :
         juce::RangedDirectoryIterator(juce::File(ZORVAN_FACTORY_PATCHES), false, "*.xml"))
        entry.getFile().copyFileTo(patches.getChildFile(entry.getFile().getFileName()));
}

void instancesInProcess(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const juce::ScopedJuceInitialiser_GUI juce;
    const bench::PrivateFolders folders;
    installFactoryPatches();

    double create = 0, prepare = 0, restore = 0, block = 0, mib = 0, faults = 0;
    for (auto _ : state)
    {
        std::vector<std::unique_ptr<Zorvan3AudioProcessor>> instances;
        double firstEndMiB = 0, firstEndFaults = 0;
        create = prepare = restore = block = 0;
        for (int i = 0; i < count; ++i)
        {
            // The first instance's steps count only when it is the only one.
            const bool counted = count == 1 || i > 0;
            auto start = instancesWallMs();
            auto processor = std::make_unique<Zorvan3AudioProcessor>();
            auto end = instancesWallMs();
            create += counted ? end - start : 0.0;

            start = instancesWallMs();
            processor->setRateAndBufferSizeDetails(bench::sampleRate, bench::blockSize);
            processor->prepareToPlay(bench::sampleRate, bench::blockSize);
            end = instancesWallMs();
            prepare += counted ? end - start : 0.0;

            juce::MemoryBlock project;
            processor->getStateInformation(project);
            instancesRunQueuedMessages();
            start = instancesWallMs();
            processor->setStateInformation(project.getData(), static_cast<int>(project.getSize()));
            instancesRunQueuedMessages();
            end = instancesWallMs();
            restore += counted ? end - start : 0.0;

            juce::AudioBuffer<float> buffer(2, bench::blockSize);
            juce::MidiBuffer midi;
            midi.addEvent(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100)), 0);
            start = instancesWallMs();
            processor->processBlock(buffer, midi);
            end = instancesWallMs();
            block += counted ? end - start : 0.0;

            instances.push_back(std::move(processor));
            if (i == 0)
            {
                firstEndMiB = instancesResidentMiB();
                firstEndFaults = instancesPageFaults();
            }
        }
        const double counted = count == 1 ? 1.0 : static_cast<double>(count - 1);
        create /= counted;
        prepare /= counted;
        restore /= counted;
        block /= counted;
        mib = count == 1 ? 0.0 : (instancesResidentMiB() - firstEndMiB) / counted;
        faults = count == 1 ? 0.0 : (instancesPageFaults() - firstEndFaults) / counted;

        state.PauseTiming();
        instances.clear();
        state.ResumeTiming();
    }
    state.counters["create_ms"] = create;
    state.counters["prepare_ms"] = prepare;
    state.counters["restore_ms"] = restore;
    state.counters["block_ms"] = block;
    state.counters["mib_each"] = mib;
    state.counters["faults_each"] = faults;
}
BENCHMARK(instancesInProcess)->Arg(1)->Arg(8)->Arg(50)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace
