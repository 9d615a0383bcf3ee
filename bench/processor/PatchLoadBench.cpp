#include "processor/BenchInstance.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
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
        if (controlFd < 0 || ackFd < 0)
            return;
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
};

bool patchLoadKeepsParameter(const juce::String& id)
{
    using namespace ParamIDs;
    for (const auto& kept : {KeyboardMode, Polyphony, DistState, DelayState, ReverbState})
        if (id == kept)
            return true;
    return false;
}

// Sixteen held voices with every effect on; every so many blocks a project state with a second patch is
// restored on the message thread, as a host's program change does, and the next block is timed: the
// parameter changes of the whole patch reach every voice in it. The second patch moves every parameter that
// is not at its lowest value a little towards the middle of its range. Counters: the block after a load,
// the median of the blocks between loads, and their ratio.
void patchLoadBlock(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    bench::Instance instance;
    instance.set(ParamIDs::DistState, 1.0f);
    instance.set(ParamIDs::DelayState, 1.0f);
    instance.set(ParamIDs::ReverbState, 1.0f);
    instance.play(16);

    auto& processor = *instance.processor;
    juce::MemoryBlock first, second;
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
    processor.setStateInformation(first.getData(), static_cast<int>(first.getSize()));
    for (int b = 0; b < 50; ++b)
        instance.processBlock();

    constexpr int blocksBetweenLoads = 24;
    std::vector<double> loadBlocks, otherBlocks;
    int loads = 0;
    PatchLoadPerfSwitch perf;
    for (auto _ : state)
    {
        const auto& patch = loads++ % 2 == 0 ? second : first;
        processor.setStateInformation(patch.getData(), static_cast<int>(patch.getSize()));
        perf.set(true);
        const double start = patchLoadThreadMicroseconds();
        instance.processBlock();
        const double loadBlock = patchLoadThreadMicroseconds() - start;
        perf.set(false);
        state.SetIterationTime(loadBlock * 1e-6);
        loadBlocks.push_back(loadBlock);
        for (int b = 1; b < blocksBetweenLoads; ++b)
        {
            const double t0 = patchLoadThreadMicroseconds();
            instance.processBlock();
            const double t = patchLoadThreadMicroseconds() - t0;
            if (b >= 4)
                otherBlocks.push_back(t);
        }
    }

    const auto median = [](std::vector<double> v)
    {
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    if (loadBlocks.empty() || otherBlocks.empty())
        return;
    const double load = median(loadBlocks);
    const double other = median(otherBlocks);
    state.counters["load_us"] = load;
    state.counters["median_us"] = other;
    state.counters["ratio"] = other > 0.0 ? load / other : 0.0;
}
BENCHMARK(patchLoadBlock)->UseManualTime()->Iterations(200)->Repetitions(3)->Unit(benchmark::kMicrosecond);
} // namespace
