#include "AlertHost.h"
#include "TestHelpers.h"
#include "PostedMessages.h"
#include "patches/PatchManagerRig.h"
#include "gui/browser/ThreadTasks.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
using test::AlertHost;

bool taskTestOnMessageThread()
{
    return juce::MessageManager::getInstance()->isThisTheMessageThread();
}

// A refresh task with counters around its work and completion.
struct TaskTestCountedTask
{
    explicit TaskTestCountedTask(AlertHost& host)
        : task(std::make_unique<ThreadTasks::RefreshPatchesClass>(&host.alerts))
    {
        task->completionFunction = [this]
        {
            completedOnMessageThread = taskTestOnMessageThread();
            ++completions;
        };
    }

    // Work that runs until it is asked to stop. It holds the task itself, not the pointer that the test
    // resets while the work runs.
    void workUntilStopped()
    {
        task->workFunction = [this, self = task.get()]
        {
            started = true;
            while (!self->threadShouldExit())
                juce::Thread::sleep(2);
            sawStopRequest = true;
        };
    }

    std::atomic<bool> started{false}, sawStopRequest{false};
    int completions = 0;
    bool completedOnMessageThread = false;
    // Last, so that a job still running at the end stops before the counters go.
    std::unique_ptr<ThreadTasks::RefreshPatchesClass> task;
};

// A tick of the task's timer has run since the call: while the job runs with its alert up, each tick shows
// the status text on the alert, which the call has cleared. False once the alert is gone.
bool tickShown(TKJuce_AlertWithThread& task)
{
    const juce::String text("still working");
    task.setStatusText(text);
    if (auto* alert = task.getAlert())
        alert->setMessage({});
    return test::pumpUntil([&]
                           { return task.getAlert() == nullptr || task.getAlert()->getMessage() == text; }) &&
           task.getAlert() != nullptr;
}
} // namespace

TEST(BackgroundTaskConcurrency, AShortJobShowsItsAlertAndTheFirstTickClosesItAndCompletes)
{
    AlertHost host;
    TaskTestCountedTask counted(host);
    auto& task = *counted.task;
    std::atomic<bool> workOnItsOwnThread{false};
    task.workFunction = [&]
    {
        auto* thread = juce::Thread::getCurrentThread();
        workOnItsOwnThread = !taskTestOnMessageThread() && thread != nullptr &&
                             thread->getThreadName() == "TKJuce_AlertWithThread";
        task.setProgress(1.0);
    };

    task.launchThread();
    ASSERT_EQ(host.alerts.getAlerts().size(), 1u);
    auto* alert = task.getAlert();
    ASSERT_EQ(alert, host.alerts.getAlerts().back().get());
    EXPECT_EQ(alert->getTitle(), "REFRESHING...");
    EXPECT_EQ(alert->getMessage(), "");
    EXPECT_NE(alert->getProgressBar(), nullptr);
    EXPECT_EQ(alert->getNumChildComponents(), 1) << "no buttons, only the bar";
    EXPECT_EQ(counted.completions, 0);

    ASSERT_TRUE(test::pumpUntil([&] { return counted.completions > 0; }));
    EXPECT_EQ(counted.completions, 1);
    EXPECT_TRUE(counted.completedOnMessageThread);
    EXPECT_TRUE(workOnItsOwnThread);
    EXPECT_FALSE(task.stoppedEarly);
    EXPECT_FALSE(task.isJobRunning());
    EXPECT_EQ(task.getAlert(), nullptr);
    EXPECT_TRUE(host.alerts.getAlerts().empty());
    EXPECT_EQ(task.getProgress(), 1.0);
}

TEST(BackgroundTaskConcurrency, ARelaunchedTaskRunsAgainWithAFreshAlertAndKeepsItsLastProgress)
{
    AlertHost host;
    TaskTestCountedTask counted(host);
    auto& task = *counted.task;
    std::atomic<int> runs{0};
    task.workFunction = [&]
    {
        ++runs;
        task.setProgress(0.5 * runs);
    };
    // The completion of the first job starts the second, as a rescan after a conversion does.
    task.completionFunction = [&]
    {
        ++counted.completions;
        if (counted.completions == 1)
        {
            EXPECT_TRUE(host.alerts.getAlerts().empty()) << "the first alert is gone before the completion";
            EXPECT_EQ(task.getProgress(), 0.5) << "not reset by the relaunch";
            task.launchThread();
            EXPECT_NE(task.getAlert(), nullptr);
            EXPECT_NE(task.getAlert()->getProgressBar(), nullptr);
        }
    };
    task.launchThread();
    ASSERT_TRUE(test::pumpUntil([&] { return counted.completions == 2; }));
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(task.getProgress(), 1.0);
    EXPECT_TRUE(host.alerts.getAlerts().empty());
}

TEST(BackgroundTaskConcurrency, DestroyingATaskDuringItsJobStopsTheJobWithoutItsCompletion)
{
    AlertHost host;
    TaskTestCountedTask counted(host);
    counted.workUntilStopped();
    // The job ends on the request, however long a loaded machine takes to run it: the task's own limit,
    // past which it reports a job that ignores the request, is a hang's here.
    counted.task->stopTimeoutMs = test::patienceMilliseconds;
    counted.task->launchThread();
    ASSERT_TRUE(test::pumpUntil([&] { return counted.started.load(); }));
    // Past the first ticks of its timer, each of which shows the status text on the alert.
    ASSERT_TRUE(tickShown(*counted.task));

    // Gone only once the job has seen the request and ended by itself.
    counted.task.reset();
    EXPECT_TRUE(counted.sawStopRequest);
    // Its progress alert goes with it, and no completion arrives later.
    EXPECT_TRUE(host.alerts.getAlerts().empty());
    test::pumpPostedMessages();
    EXPECT_EQ(counted.completions, 0);
}

TEST(BackgroundTaskConcurrency, TheAlertShowsTheStatusTextWhileTheJobRuns)
{
    AlertHost host;
    TaskTestCountedTask counted(host);
    auto& task = *counted.task;
    juce::WaitableEvent release;
    task.workFunction = [&]
    {
        task.setProgress(0.5);
        task.setStatusText("3 of 6");
        release.wait(test::patienceMilliseconds);
    };
    task.launchThread();
    // The work may set its text before the alert is up; a tick shows it on the modal alert.
    ASSERT_TRUE(test::pumpUntil([&] { return task.getAlert()->isCurrentlyModal(false); }));
    task.getAlert()->setMessage({});
    ASSERT_TRUE(test::pumpUntil([&] { return task.getAlert()->getMessage() == "3 of 6"; }));
    EXPECT_EQ(task.getProgress(), 0.5);
    EXPECT_EQ(counted.completions, 0);
    release.signal();
    ASSERT_TRUE(test::pumpUntil([&] { return counted.completions == 1; }));
    EXPECT_FALSE(task.stoppedEarly);
}

TEST(BackgroundTaskConcurrency, EscapeLeavesTheJobRunningAndAnAlertClosedElsewhereStopsItEarly)
{
    AlertHost host;
    TaskTestCountedTask counted(host);
    counted.workUntilStopped();
    counted.task->launchThread();
    ASSERT_TRUE(test::pumpUntil([&] { return counted.started && counted.task->getAlert()->isVisible(); }));
    // The progress alert has no buttons: the user cannot end it, Escape neither.
    counted.task->getAlert()->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
    // Three ticks of the task's timer after the key, none of which ends it.
    for (int tick = 0; tick < 3; ++tick)
        ASSERT_TRUE(tickShown(*counted.task)) << "tick " << tick;
    ASSERT_NE(counted.task->getAlert(), nullptr);
    EXPECT_TRUE(counted.task->isThreadRunning());
    EXPECT_EQ(counted.completions, 0);

    counted.task->getAlert()->close();
    ASSERT_TRUE(test::pumpUntil([&] { return counted.completions == 1; }));
    EXPECT_TRUE(counted.sawStopRequest);
    EXPECT_TRUE(counted.task->stoppedEarly);
    EXPECT_TRUE(host.alerts.getAlerts().empty());
}

TEST(BackgroundTaskConcurrency, HandedOverChangesRunOnTheMessageThreadInOrderBeforeTheCompletion)
{
    AlertHost host;
    TaskTestCountedTask counted(host);
    auto& task = *counted.task;
    juce::StringArray events; // message thread only
    task.workFunction = [&]
    {
        for (int i = 1; i <= 3; ++i)
            task.handOver([&events, i]
                          { events.add(taskTestOnMessageThread() ? juce::String(i) : "wrong thread"); });
    };
    task.completionFunction = [&] { events.add("done"); };
    task.launchThread();
    ASSERT_TRUE(test::pumpUntil([&] { return events.contains("done"); }));
    EXPECT_EQ(events.joinIntoString(","), "1,2,3,done");
}

TEST(BackgroundTaskConcurrency, HandOversOfADestroyedTaskAreDropped)
{
    AlertHost host;
    TaskTestCountedTask counted(host);
    std::atomic<bool> handedOver{false};
    int ran = 0;
    counted.task->workFunction = [&, self = counted.task.get()]
    {
        self->handOver([&ran] { ++ran; });
        handedOver = true;
        while (!self->threadShouldExit())
            juce::Thread::sleep(2);
    };
    counted.task->launchThread();
    while (!handedOver)
        juce::Thread::sleep(1); // the message loop must not run the hand-over before the task goes
    counted.task.reset();
    test::pumpPostedMessages();
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(counted.completions, 0);
}

TEST(BackgroundTaskConcurrency, EachJobCarriesItsMessageAndTheSharedThreadName)
{
    AlertHost host;
    ThreadTasks::RefreshPatchesClass refresh(&host.alerts);
    ThreadTasks::ScanLegacyPatchesClass convert(&host.alerts);
    ThreadTasks::RenameCollectionTask rename(&host.alerts);
    EXPECT_EQ(refresh.message, "REFRESHING...");
    EXPECT_EQ(convert.message, "CONVERTING...");
    EXPECT_EQ(rename.message, "RENAMING...");
    for (auto* task : std::initializer_list<TKJuce_AlertWithThread*>{&refresh, &convert, &rename})
    {
        EXPECT_EQ(task->getThreadName(), "TKJuce_AlertWithThread");
        EXPECT_EQ(task->stopTimeoutMs, 3000);
        EXPECT_EQ(task->getProgress(), 0.0);
        EXPECT_TRUE(task->showProgressBar);
    }
    EXPECT_TRUE(rename.newName.isEmpty());
    EXPECT_FALSE(rename.workingCopy.isValid());
}

TEST(BackgroundTaskConcurrency, ARefreshJobRescansTheLibraryAndItsCompletionSeesTheNewEntries)
{
    pmtest::PatchManagerRig rig;
    for (int i = 0; i < 3; ++i)
        pmtest::writePatch(rig.user(), {"Old " + juce::String(i)});
    auto& manager = rig.start();
    auto& database = manager.libraryDatabase;
    ASSERT_EQ(database.libraryTree.getNumChildren(), 3);
    for (int i = 0; i < 40; ++i)
        pmtest::writePatch(rig.factory(), {"New " + juce::String(i)});

    AlertHost host;
    ThreadTasks::RefreshPatchesClass refresh(&host.alerts);
    int entriesAtCompletion = -1;
    // The scan builds the library on the job's thread and hands it to the message thread; the
    // completion, which refills the browser's lists, must find it in place.
    refresh.workFunction = [&] { manager.rescanLibrary(&refresh); };
    refresh.completionFunction = [&] { entriesAtCompletion = database.libraryTree.getNumChildren(); };
    refresh.launchThread();
    ASSERT_TRUE(test::pumpUntil([&] { return entriesAtCompletion >= 0; }));
    EXPECT_EQ(entriesAtCompletion, 43);
    EXPECT_DOUBLE_EQ(refresh.getProgress(), 1.0);
    EXPECT_FALSE(refresh.stoppedEarly);
}
