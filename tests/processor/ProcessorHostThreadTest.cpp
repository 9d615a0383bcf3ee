#include "ProcessorRig.h"
#include "TestHelpers.h"
#include "PostedMessages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

// Named, so that its helpers stay apart from those of the test files compiled beside it.
namespace hostThreadBuild
{
namespace
{
using P = Zorvan3AudioProcessor;

// Counts its ticks on the message thread while the flag says that an instance is being built.
class TickCounter : public juce::Timer
{
public:
    void timerCallback() override
    {
        if (building.load())
            ++ticksWhileBuilding;
    }

    std::atomic<bool> building{false};
    std::atomic<int> ticksWhileBuilding{0};
};

// A host builds the instance on a thread of its own while the plug-in's message thread runs (a VST3 host on
// Linux does so, and a busy machine may stop that thread part-way for a long while). The parameter tree
// starts its timer before it holds its parameters and their trees: a tick on the message thread meanwhile
// would write the parameter values into trees that do not exist yet, where they are lost. So the message
// thread runs nothing, no timer at all, until the instance is complete.
TEST(ProcessorOnAHostThread, TheMessageThreadWaitsUntilTheInstanceIsBuilt)
{
    test::ProcessorFolders folders;
    TickCounter ticks;
    ticks.startTimer(1);

    std::unique_ptr<P> built;
    std::atomic<bool> done{false};
    double buildMilliseconds = 0.0;
    std::thread host(
        [&]
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            ticks.building = true;
            built = std::make_unique<P>();
            ticks.building = false;
            buildMilliseconds = juce::Time::getMillisecondCounterHiRes() - start;
            done = true;
        });
    while (!done.load())
        test::pumpMessages(5);
    host.join();
    ticks.stopTimer();

    // Building takes hundreds of the timer's periods. Ticks may come while the host thread waits for the
    // message thread and as the instance lets it go again, a few on a busy machine; a message thread that
    // ran on would tick in most periods.
    EXPECT_LT(ticks.ticksWhileBuilding.load(), 2.0 + buildMilliseconds / 10.0)
        << "built in " << buildMilliseconds << " ms";

    // Every parameter's value has reached its tree: none was written into nothing.
    const auto& tree = built->getParameterTree();
    EXPECT_EQ(tree.state.getNumChildren(), built->getParameters().size());
    int withoutValue = 0;
    for (const auto& child : tree.state)
        withoutValue += child.hasProperty("value") ? 0 : 1;
    EXPECT_EQ(withoutValue, 0);
}

// A host whose message thread builds the instance on a worker and waits for it there, without dispatching:
// the build must not wait for that thread. Were it to, the join would never return; the test then lets the
// worker go by pumping, so that it fails instead of hanging.
TEST(ProcessorOnAHostThread, ABuildOnAWorkerFinishesWhileTheMessageThreadJoinsIt)
{
    test::ProcessorFolders folders;

    std::unique_ptr<P> built;
    auto worker = std::async(std::launch::async, [&built] { built = std::make_unique<P>(); });
    const bool finished =
        worker.wait_for(std::chrono::milliseconds(test::patienceMilliseconds)) == std::future_status::ready;
    EXPECT_TRUE(finished) << "the build waits for the message thread that joins it";
    while (worker.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        test::pumpMessages(5);
    worker.get();

    ASSERT_NE(built, nullptr);
    int withoutValue = 0;
    for (const auto& child : built->getParameterTree().state)
        withoutValue += child.hasProperty("value") ? 0 : 1;
    EXPECT_EQ(withoutValue, 0);
    // The patch load handed over to the message thread completes there.
    test::pumpPostedMessages();
    built.reset();
}
} // namespace
} // namespace hostThreadBuild
