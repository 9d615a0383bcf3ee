#pragma once

#include "patches/PatchLibraryTask.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

class TKJuce_UPB_Alert;
class TKJuce_UPB_AlertManager;

// A long job of the browser on a thread of its own, behind a modal alert without buttons that shows the
// job's message and a progress bar. A 100 ms timer on the message thread feeds the alert, notices the end
// of the thread and closes the alert; threadComplete follows on the message thread. The object is reused:
// each launchThread runs one job, after the previous one has completed.
//
// The work side may only store its progress and status text and read threadShouldExit, which it checks
// between items. Whatever it must change of message-thread objects it hands over asynchronously (with
// handOver, or through any other message posted to the message thread; never by waiting for the message
// thread, which may itself be waiting for the job to stop). The completion is posted only after the
// thread has ended, so everything the work posted runs before it. The thread is never killed: stopping
// asks it to exit and waits for it.
class TKJuce_AlertWithThread : public juce::Thread, public juce::Timer, public PatchLibraryTask
{
public:
    static constexpr int pollIntervalMs = 100;

    TKJuce_AlertWithThread(const juce::String& jobMessage, TKJuce_UPB_AlertManager* manager);
    // Asks a running job to exit and waits for it; its completion is not called.
    ~TKJuce_AlertWithThread() override;

    // Starts the job and shows its progress alert. Ignored while a job is running.
    void launchThread();

    // Called on the message thread once a job has ended, after its alert is gone. stoppedEarly: the
    // thread was still running when the task ended it (its alert was gone before the job ended).
    virtual void threadComplete(bool wasStoppedEarly);

    void timerCallback() override;

    // Work side: share done, 0 to 1. Not reset by launchThread.
    void setProgress(double newProgress) override { progress.store(newProgress); }
    bool stopRequested() const override { return threadShouldExit(); }
    void setStatusText(const juce::String& text);

    // Work side: runs change on the message thread, asynchronously, in the order handed over, and
    // before the job's completion. Dropped when the task is destroyed first.
    void handOver(std::function<void()> change);

    // Message thread: from launchThread until the completion has run.
    bool isJobRunning() const { return jobActive; }
    double getProgress() const { return progress.load(); }
    TKJuce_UPB_Alert* getAlert() const;
    juce::String getStatusText() const;

    const juce::String message;
    int stopTimeoutMs = 3000;
    bool stoppedEarly = false;
    bool showProgressBar = true;

protected:
    // Asks a running job to exit and waits for it, drops what it handed over and closes its alert; the
    // completion is not called. A subclass whose members the work uses calls it first in its destructor,
    // before those members go.
    void abandonJob();

private:
    void stopCooperatively();
    void closeAlert();

    TKJuce_UPB_AlertManager* alertManager;
    std::atomic<double> progress{0.0};
    // What the progress bar shows: copied from progress on the message thread, which alone reads it.
    double shownProgress = 0.0;
    juce::Component::SafePointer<TKJuce_UPB_Alert> alert;
    juce::String statusText;
    juce::CriticalSection statusLock;
    // Whether a job was launched and its completion has not run yet.
    bool jobActive = false;
    // Cleared when the task is abandoned, so that messages posted for it are dropped. Read and written on
    // the message thread only; the work thread only copies the pointer.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    JUCE_DECLARE_NON_COPYABLE(TKJuce_AlertWithThread)
};
