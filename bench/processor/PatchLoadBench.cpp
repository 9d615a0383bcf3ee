#include "processor/BenchInstance.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>
#include <vector>

namespace
{
double patchLoadThreadMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) * 1e-3;
}

/** With ZORVAN_PERF_CTL and ZORVAN_PERF_ACK naming the control and acknowledgement fifos of
    `perf record --control fifo:CTL,ACK -D -1`, perf samples only the blocks after a load. */
class PatchLoadPerfSwitch
{
public:
    PatchLoadPerfSwitch()
    {
        const char* control = std::getenv("ZORVAN_PERF_CTL");
        const char* ack = std::getenv("ZORVAN_PERF_ACK");
        if (control != nullptr && ack != nullptr)
        {
            controlFd = ::open(control, O_WRONLY);
            ackFd = ::open(ack, O_RDONLY);
        }
    }
    ~PatchLoadPerfSwitch()
    {
        for (const int fd : {controlFd, ackFd})
            if (fd >= 0)
                ::close(fd);
    }
    PatchLoadPerfSwitch(const PatchLoadPerfSwitch&) = delete;
    PatchLoadPerfSwitch& operator=(const PatchLoadPerfSwitch&) = delete;

    void set(bool on)
    {
        if (controlFd < 0 || ackFd < 0 || on == isOn)
            return;
        isOn = on;
        const char* command = on ? "enable\n" : "disable\n";
        if (::write(controlFd, command, on ? 7 : 8) < 0)
            return;
        char reply[8];
        if (::read(ackFd, reply, sizeof(reply)) < 0)
            return;
    }

private:
    int controlFd = -1;
    int ackFd = -1;
    bool isOn = false;
};

bool patchLoadKeepsParameter(const juce::String& id)
{
    using namespace ParamIDs;
    for (const auto& kept : {KeyboardMode, Polyphony, DistState, DelayState, ReverbState})
        if (id == kept)
            return true;
    return false;
}

// Sixteen held voices with every effect on, and two project states: the instance's own patch and a second
// one that moves every parameter that is not at its lowest value a little towards the middle of its range.
struct PatchLoadRig
{
    PatchLoadRig()
    {
        instance.set(ParamIDs::DistState, 1.0f);
        instance.set(ParamIDs::DelayState, 1.0f);
        instance.set(ParamIDs::ReverbState, 1.0f);
        instance.play(16);

        auto& processor = *instance.processor;
        processor.getStateInformation(first);
        for (auto* p : processor.getParameters())
        {
            const auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(p);
            if (ranged == nullptr || patchLoadKeepsParameter(ranged->getParameterID()))
                continue;
            const float value = p->getValue();
            if (value > 0.0f)
                p->setValueNotifyingHost(value < 0.5f ? value + 0.1f : value - 0.1f);
        }
        instance.processBlock();
        processor.getStateInformation(second);
        load(first);
        for (int b = 0; b < 50; ++b)
            instance.processBlock();
    }

    void load(const juce::MemoryBlock& patch)
    {
        instance.processor->setStateInformation(patch.getData(), static_cast<int>(patch.getSize()));
    }

    /** The next patch of the alternation. */
    const juce::MemoryBlock& nextPatch() { return loads++ % 2 == 0 ? second : first; }

    bench::Instance instance;
    juce::MemoryBlock first, second;
    int loads = 0;
};

constexpr int blocksBetweenLoads = 24;

/** Keeps the calling thread on the core the environment variable names, if it is set. */
void pinCallingThread(const char* variable)
{
    const char* cpu = std::getenv(variable);
    if (cpu == nullptr)
        return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(static_cast<std::size_t>(std::atoi(cpu)), &set);
    pthread_setaffinity_np(pthread_self(), sizeof(set), &set);
}

double medianOf(std::vector<double> v)
{
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

void reportPatchLoad(benchmark::State& state, const std::vector<double>& loadBlocks,
                     const std::vector<double>& otherBlocks)
{
    if (loadBlocks.empty() || otherBlocks.empty())
        return;
    const double load = medianOf(loadBlocks);
    const double other = medianOf(otherBlocks);
    state.counters["load_us"] = load;
    state.counters["median_us"] = other;
    state.counters["ratio"] = other > 0.0 ? load / other : 0.0;
}

// Every so many blocks the other patch is restored on the message thread, as a host's program change does,
// and the next block is timed: the parameter changes of the whole patch reach every voice in it. Counters:
// the block after a load, the median of the blocks between loads, and their ratio.
void patchLoadBlock(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    PatchLoadRig rig;

    std::vector<double> loadBlocks, otherBlocks;
    PatchLoadPerfSwitch perf;
    for (auto _ : state)
    {
        rig.load(rig.nextPatch());
        perf.set(true);
        const double start = patchLoadThreadMicroseconds();
        rig.instance.processBlock();
        const double loadBlock = patchLoadThreadMicroseconds() - start;
        perf.set(false);
        state.SetIterationTime(loadBlock * 1e-6);
        loadBlocks.push_back(loadBlock);
        for (int b = 1; b < blocksBetweenLoads; ++b)
        {
            const double t0 = patchLoadThreadMicroseconds();
            rig.instance.processBlock();
            const double t = patchLoadThreadMicroseconds() - t0;
            if (b >= 4)
                otherBlocks.push_back(t);
        }
    }
    reportPatchLoad(state, loadBlocks, otherBlocks);
}

// The same with the blocks rendered on an audio thread of its own, as a host does: what a load wrote on the
// message thread's core reaches the audio thread's core only when a block reads it. ZORVAN_MAIN_CPU and
// ZORVAN_AUDIO_CPU keep the two threads on the cores they name.
void patchLoadBlockAcrossCores(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    PatchLoadRig rig;

    // The audio thread waits for a number of blocks to render, renders them, times each and reports back.
    std::atomic<int> blocksWanted{0};
    std::atomic<bool> quit{false};
    // With ZORVAN_BENCH_EVICT_MB set, the audio thread walks that much memory before each load and renders a
    // few untimed blocks: what only a load touches has left its caches, as it has when a host's loads come
    // seconds apart, while the blocks' own state is warm again.
    const char* evictMegabytes = std::getenv("ZORVAN_BENCH_EVICT_MB");
    std::vector<char> evictor(evictMegabytes != nullptr
                                  ? static_cast<std::size_t>(std::max(0, std::atoi(evictMegabytes))) << 20
                                  : 0);
    std::atomic<bool> evictFirst{false};
    // Whether the next batch starts with the block after a load: perf samples only that one.
    std::atomic<bool> loadFirst{false};
    std::vector<double> times(blocksBetweenLoads, 0.0);
    PatchLoadPerfSwitch perf;
    std::thread audio(
        [&]
        {
            pinCallingThread("ZORVAN_AUDIO_CPU");
            for (;;)
            {
                int wanted = 0;
                while ((wanted = blocksWanted.load(std::memory_order_acquire)) == 0)
                {
                    if (quit.load(std::memory_order_relaxed))
                        return;
                    std::this_thread::yield();
                }
                if (evictFirst.exchange(false))
                {
                    for (std::size_t i = 0; i < evictor.size(); i += 64)
                        evictor[i] = static_cast<char>(evictor[i] + 1);
                    benchmark::DoNotOptimize(evictor.data());
                }
                for (int b = 0; b < wanted; ++b)
                {
                    perf.set(b == 0 && loadFirst.load(std::memory_order_relaxed));
                    const double t0 = patchLoadThreadMicroseconds();
                    rig.instance.processBlock();
                    times[static_cast<std::size_t>(b)] = patchLoadThreadMicroseconds() - t0;
                }
                perf.set(false);
                blocksWanted.store(0, std::memory_order_release);
            }
        });
    pinCallingThread("ZORVAN_MAIN_CPU");
    const auto render = [&blocksWanted, &loadFirst](int count, bool afterLoad)
    {
        loadFirst.store(afterLoad, std::memory_order_relaxed);
        blocksWanted.store(count, std::memory_order_release);
        while (blocksWanted.load(std::memory_order_acquire) != 0)
            std::this_thread::yield();
    };

    std::vector<double> loadBlocks, otherBlocks;
    for (auto _ : state)
    {
        if (!evictor.empty())
        {
            evictFirst = true;
            render(8, false);
        }
        rig.load(rig.nextPatch());
        render(blocksBetweenLoads, true);
        state.SetIterationTime(times.front() * 1e-6);
        loadBlocks.push_back(times.front());
        otherBlocks.insert(otherBlocks.end(), times.begin() + 4, times.end());
    }
    quit = true;
    audio.join();
    reportPatchLoad(state, loadBlocks, otherBlocks);
}
BENCHMARK(patchLoadBlock)->UseManualTime()->Iterations(200)->Repetitions(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(patchLoadBlockAcrossCores)
    ->UseManualTime()
    ->Iterations(200)
    ->Repetitions(3)
    ->Unit(benchmark::kMicrosecond);
} // namespace
