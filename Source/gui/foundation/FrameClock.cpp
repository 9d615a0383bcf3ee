#include "gui/foundation/FrameClock.h"

#include <algorithm>

namespace
{
// Every clock there is, for work that any window's frames may pace.
std::vector<FrameClock*>& allClocks()
{
    static std::vector<FrameClock*> clocks;
    return clocks;
}
} // namespace

FrameClock::Task::~Task()
{
    if (queuedOn != nullptr)
        queuedOn->cancel(*this);
}

FrameClock::FrameClock(juce::Component& windowContent)
    : content(windowContent)
    , frames(&windowContent,
             [this]
             {
                 if (!framesFromCaller)
                     frameAt(juce::Time::getMillisecondCounterHiRes());
             })
{
    // A frame's tasks are the window's controls: room for all of them, so queueing never allocates.
    queued.reserve(512);
    running.reserve(512);
    content.addComponentListener(this);
    allClocks().push_back(this);
}

FrameClock::~FrameClock()
{
    auto& clocks = allClocks();
    clocks.erase(std::remove(clocks.begin(), clocks.end(), this), clocks.end());
    content.removeComponentListener(this);
    // Destroyed from within a frame's task (an editor closed by what a delivery did): that frame stops.
    if (destroyedWhileRunning != nullptr)
    {
        *destroyedWhileRunning = true;
        // The tasks that frame had not reached run here, before those queued meanwhile.
        std::vector<Task*> left;
        for (auto* task : running)
            if (task != nullptr)
                left.push_back(task);
        left.insert(left.end(), queued.begin(), queued.end());
        queued.swap(left);
        running.clear();
    }
    // What waits here has no other frame to wait for.
    runQueued();
    for (auto* task : queued)
        task->queuedOn = nullptr;
    for (auto* task : running)
        if (task != nullptr)
            task->queuedOn = nullptr;
}

bool FrameClock::isLive() const
{
    // Not isShowing(): on X it asks the server whether the window is minimised, a round trip per call. A
    // window that is minimised or covered still has its frames.
    return framesFromCaller || (content.isVisible() && content.getPeer() != nullptr);
}

FrameClock* FrameClock::of(juce::Component& component)
{
    auto* owner = component.findParentComponentOfClass<Owner>();
    return owner != nullptr ? &owner->getFrameClock() : nullptr;
}

FrameClock* FrameClock::anyLive()
{
    for (auto* clock : allClocks())
        if (clock->isLive())
            return clock;
    return nullptr;
}

void FrameClock::runAtNextFrame(Task& task)
{
    // The Linux wrappers build and close an editor on the host's thread holding the message manager's lock:
    // a closing clock runs what waited there, and that may queue on another window's clock.
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    if (!isLive())
    {
        // The window went without telling its content (a top-level window taken off the screen): what
        // waited for its frames runs now, this task with it.
        const bool waiting = task.queuedOn == this;
        runQueued();
        if (!waiting)
        {
            if (task.queuedOn != nullptr)
                task.queuedOn->cancel(task);
            task.frameArrived();
        }
        return;
    }
    if (task.queuedOn == this)
        return;
    if (task.queuedOn != nullptr)
        task.queuedOn->cancel(task);
    task.queuedOn = this;
    queued.push_back(&task);
}

void FrameClock::runQueued()
{
    run(true, nullptr);
}

void FrameClock::frameAt(double milliseconds)
{
    run(milliseconds - lastPacedFrameMs >= pacedGapMs, &milliseconds);
}

void FrameClock::run(bool pacedToo, const double* frameMs)
{
    // A task that runs the message loop may bring the next frame within this one: that waits.
    if (!running.empty())
        return;
    // What the frame's tasks queue (the controls a parameter batch moved) runs after them in the same frame,
    // once: what that queues in turn waits for the next. The tasks still running stay listed, so that one
    // destroyed meanwhile is taken out of the run.
    bool destroyed = false;
    destroyedWhileRunning = &destroyed;
    for (int round = 0; round < 2 && !queued.empty(); ++round)
    {
        running.swap(queued);
        // A paced task not yet due stays queued, first in line at the frame it is due.
        if (!pacedToo)
            for (auto& task : running)
                if (task->paced)
                {
                    queued.push_back(task);
                    task = nullptr;
                }
        for (size_t i = 0; i < running.size(); ++i)
        {
            auto* task = running[i];
            if (task == nullptr)
                continue;
            running[i] = nullptr;
            task->queuedOn = nullptr;
            if (task->paced && frameMs != nullptr)
                lastPacedFrameMs = *frameMs;
            task->frameArrived();
            if (destroyed)
                return;
        }
        running.clear();
    }
    destroyedWhileRunning = nullptr;
}

void FrameClock::cancel(Task& task)
{
    task.queuedOn = nullptr;
    if (const auto found = std::find(queued.begin(), queued.end(), &task); found != queued.end())
        queued.erase(found);
    std::replace(running.begin(), running.end(), &task, static_cast<Task*>(nullptr));
}

void FrameClock::componentParentHierarchyChanged(juce::Component&)
{
    if (!isLive())
        runQueued();
}

void FrameClock::componentVisibilityChanged(juce::Component&)
{
    if (!isLive())
        runQueued();
}
