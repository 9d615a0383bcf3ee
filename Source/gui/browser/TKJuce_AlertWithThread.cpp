#include "gui/browser/TKJuce_AlertWithThread.h"

#include "gui/browser/TKJuce_UPB_AlertManager.h"

TKJuce_AlertWithThread::TKJuce_AlertWithThread(const juce::String& jobMessage,
                                               TKJuce_UPB_AlertManager* manager)
    : juce::Thread("TKJuce_AlertWithThread")
    , message(jobMessage)
    , alertManager(manager)
{
}

TKJuce_AlertWithThread::~TKJuce_AlertWithThread()
{
    abandonJob();
}

void TKJuce_AlertWithThread::abandonJob()
{
    *alive = false;
    jobActive = false;
    stopTimer();
    stopCooperatively();
    // The progress bar shows a value of this object: the alert must not outlive it.
    closeAlert();
}

void TKJuce_AlertWithThread::launchThread()
{
    if (jobActive)
    {
        jassertfalse; // a task runs one job at a time; its alert keeps the user from starting another
        return;
    }
    jobActive = true;
    startThread(juce::Thread::Priority::normal);
    startTimer(pollIntervalMs);
    if (alertManager == nullptr)
        return;

    auto& shown = alertManager->createAndShowAlert([](int) {}, message, {}, {}, {}, {}, true, false);
    alert = &shown;
    shownProgress = progress.load();
    if (showProgressBar)
    {
        shown.showsProgress = true;
        shown.setProgressBar(std::make_unique<juce::ProgressBar>(shownProgress));
    }
    shown.setMessage(getStatusText());
}

void TKJuce_AlertWithThread::timerCallback()
{
    const auto running = isThreadRunning();
    shownProgress = progress.load();
    auto* shown = alert.getComponent();
    const auto alertUp = shown != nullptr && !shown->closed &&
                         (juce::ModalComponentManager::getInstance()->isModal(shown) || !shown->isVisible());
    if (running && alertUp)
    {
        shown->setMessage(getStatusText());
        return;
    }

    // The job has ended, or its alert is gone before it: end the task.
    stopTimer();
    stopCooperatively();
    closeAlert();
    // Posted now that the thread is over, the completion comes after every message the work posted.
    juce::MessageManager::callAsync(
        [this, taskAlive = alive, running]
        {
            if (!*taskAlive)
                return;
            jobActive = false;
            stoppedEarly = running;
            threadComplete(running);
        });
}

void TKJuce_AlertWithThread::threadComplete(bool wasStoppedEarly)
{
    juce::ignoreUnused(wasStoppedEarly);
}

void TKJuce_AlertWithThread::stopCooperatively()
{
    if (!isThreadRunning())
        return;
    signalThreadShouldExit();
    notify();
    if (waitForThreadToExit(stopTimeoutMs))
        return;
    // A work function must check threadShouldExit between items. Killing it instead could leave a patch
    // file half written, so wait on.
    jassertfalse;
    waitForThreadToExit(-1);
}

void TKJuce_AlertWithThread::closeAlert()
{
    if (auto* shown = alert.getComponent(); shown != nullptr && !shown->closed)
        shown->close();
    alert = nullptr;
}

TKJuce_UPB_Alert* TKJuce_AlertWithThread::getAlert() const
{
    return alert.getComponent();
}

void TKJuce_AlertWithThread::setStatusText(const juce::String& text)
{
    const juce::ScopedLock sl(statusLock);
    statusText = text;
}

juce::String TKJuce_AlertWithThread::getStatusText() const
{
    const juce::ScopedLock sl(statusLock);
    return statusText;
}

void TKJuce_AlertWithThread::handOver(std::function<void()> change)
{
    juce::MessageManager::callAsync(
        [taskAlive = alive, change = std::move(change)]
        {
            if (*taskAlive)
                change();
        });
}
