#include "processor/HostValueNotices.h"

#include "PostedMessages.h"
#include "Vst3HostFakes.h"
#include "parameters/ParameterRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using test::CountingHandler;
using test::ListeningController;

enum class ChangeEndsOn
{
    // The message thread, driven by the host's run loop (an editor attached).
    hostsMessageThread,
    // A host's own thread, in its call (a restore).
    hostThread,
    // A thread the plug-in runs itself (its private message thread): told at the host's next call.
    pluginsOwnThread
};

enum class ControllerLeaves
{
    never,
    beforeTheChange,
    beforeTheNoticeArrives,
    afterTheNotice
};

struct NoticeCase
{
    ChangeEndsOn endsOn;
    ControllerLeaves leaves;
    int restarts;
};

class HostValueNoticesHandler : public ::testing::TestWithParam<NoticeCase>
{
};

// A host withdraws its component handler and then terminates the controller when it takes an instance
// apart; its restarts reach its own instance, gone by then. Whatever order a whole-state change and that
// teardown come in, on any thread, the handler hears a restart only while the controller listens, only on
// the thread of a call the host makes (the change's own, or for a change on the plug-in's own thread the
// host's next call), and no reference to it outlives the controller.
TEST_P(HostValueNoticesHandler, IsToldOnlyWhileItsControllerListensOnTheHostsThreadAndNotHeldAfter)
{
    const auto [endsOn, leaves, expectedRestarts] = GetParam();
    const juce::ScopedJuceInitialiser_GUI juce;
    test::TreeProcessor processor;
    processor.addParameter(new juce::AudioParameterFloat(juce::ParameterID{"a", 1}, "A", 0.0f, 1.0f, 0.5f));
    processor.addParameter(new juce::AudioParameterFloat(juce::ParameterID{"b", 1}, "B", 0.0f, 1.0f, 0.5f));

    std::atomic<bool> applying{false};
    CountingHandler handler;
    ListeningController controller(processor);
    std::thread::id hostCallThread;
    {
        HostValueNotices notices(processor, [&applying] { return applying.load(); });
        auto* gate = notices.wrap(&controller, [](juce::AudioProcessorListener*) { return false; });
        processor.addListener(gate);
        notices.setComponentHandler(&handler);
        EXPECT_EQ(handler.references.load(), 1);

        const auto controllerLeaves = [&]
        {
            processor.removeListener(notices.unwrap(&controller));
            EXPECT_EQ(handler.references.load(), 0) << "the handler is held after its controller left";
        };
        const auto change = [&]
        {
            hostCallThread = std::this_thread::get_id();
            applying = true;
            processor.getParameters()[1]->setValueNotifyingHost(0.25f);
            applying = false;
            notices.changeApplied();
        };

        if (leaves == ControllerLeaves::beforeTheChange)
            controllerLeaves();
        if (endsOn == ChangeEndsOn::hostThread)
            std::thread(change).join();
        else if (endsOn == ChangeEndsOn::hostsMessageThread)
            change();
        else
        {
            // A thread of the framework's, as the private message thread is.
            struct OwnThread : juce::Thread
            {
                explicit OwnThread(std::function<void()> w)
                    : juce::Thread("own")
                    , work(std::move(w))
                {
                }
                void run() override { work(); }
                std::function<void()> work;
            } own(change);
            own.startThread();
            ASSERT_TRUE(own.waitForThreadToExit(60000));
            EXPECT_EQ(handler.restarts.load(), 0) << "told on the plug-in's own thread";
        }
        if (leaves == ControllerLeaves::beforeTheNoticeArrives)
            controllerLeaves();
        if (endsOn == ChangeEndsOn::pluginsOwnThread)
        {
            // The host's next call, on its thread.
            hostCallThread = std::this_thread::get_id();
            notices.hostCalls();
        }
        ASSERT_TRUE(test::pumpPostedMessages());
        if (leaves == ControllerLeaves::afterTheNotice)
            controllerLeaves();

        EXPECT_EQ(handler.restarts.load(), expectedRestarts);
        EXPECT_EQ(controller.valuesTaken.load(), expectedRestarts);
        for (const auto thread : handler.restartThreads())
            EXPECT_EQ(thread, hostCallThread) << "told outside the host's call";
        if (leaves == ControllerLeaves::never)
            processor.removeListener(notices.unwrap(&controller));
    }
    EXPECT_EQ(handler.references.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    EveryOrder, HostValueNoticesHandler,
    ::testing::Values(NoticeCase{ChangeEndsOn::hostsMessageThread, ControllerLeaves::never, 1},
                      NoticeCase{ChangeEndsOn::hostsMessageThread, ControllerLeaves::beforeTheChange, 0},
                      NoticeCase{ChangeEndsOn::hostsMessageThread, ControllerLeaves::afterTheNotice, 1},
                      NoticeCase{ChangeEndsOn::hostThread, ControllerLeaves::never, 1},
                      NoticeCase{ChangeEndsOn::hostThread, ControllerLeaves::beforeTheChange, 0},
                      NoticeCase{ChangeEndsOn::hostThread, ControllerLeaves::afterTheNotice, 1},
                      NoticeCase{ChangeEndsOn::pluginsOwnThread, ControllerLeaves::never, 1},
                      NoticeCase{ChangeEndsOn::pluginsOwnThread, ControllerLeaves::beforeTheChange, 0},
                      NoticeCase{ChangeEndsOn::pluginsOwnThread, ControllerLeaves::beforeTheNoticeArrives, 0},
                      NoticeCase{ChangeEndsOn::pluginsOwnThread, ControllerLeaves::afterTheNotice, 1}));
} // namespace
