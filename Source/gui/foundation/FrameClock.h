#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/**
    Runs the work a window's controls ask for once a frame, just before the window paints: a host that sets a
    parameter before every block moves its control twice or more between two frames, and a repaint asked
    at each move paints places the control has already left.

    A task queued any number of times between two frames runs once, at the frame, in the order first
    queued; it reads what it shows then. While the component the clock belongs to is on no screen (no
    frame comes: a window not yet open, a headless test) a task runs at once, as does everything queued
    when the component leaves its window.

    A paced task (the delivery of parameters' values to the controls that follow them: a host's automation, a
    controller, a readout of what the user moves) runs at the first frame at least `pacedGapMs` after the
    frame it last ran at, about 30 times a second: a host that moves fifty controls at every block would
    otherwise have the window repaint them all at every frame the screen gives, 60 to 144 a second, for moves
    no one follows that closely. The control the user's hand moves repaints at every frame. A change after a
    pause waits for no more than the next frame.

    Message thread only. A task removes itself from the clock when destroyed; the clock must outlive the
    components whose tasks it runs (the editor holds it before its content), and runs what still waits
    when it goes (work shared by every window, such as the parameter batch).
*/
class FrameClock : private juce::ComponentListener
{
public:
    class Task
    {
    public:
        Task() = default;
        explicit Task(bool pacedTask)
            : paced(pacedTask)
        {
        }
        virtual ~Task();
        Task(const Task&) = delete;
        Task& operator=(const Task&) = delete;

        /** The frame came (or none will): do what was put off. */
        virtual void frameArrived() = 0;

    private:
        friend class FrameClock;
        FrameClock* queuedOn = nullptr;
        const bool paced = false;
    };

    // Every other frame of a 60 Hz screen, allowing for the jitter of the timer that brings the frames.
    static constexpr double pacedGapMs = 29.0;

    /** What gives a component's clock: the window's content finds it among its parents. */
    class Owner
    {
    public:
        virtual ~Owner() = default;
        virtual FrameClock& getFrameClock() = 0;
    };

    explicit FrameClock(juce::Component& windowContent);
    ~FrameClock() override;

    FrameClock(const FrameClock&) = delete;
    FrameClock& operator=(const FrameClock&) = delete;

    /** Whether a frame will come: the component is on a screen. */
    bool isLive() const;

    /** Runs the task at the next frame, or at once when no frame will come. */
    void runAtNextFrame(Task& task);

    /** The clock of the window a component is in, or null. */
    static FrameClock* of(juce::Component& component);
    /** A clock whose frames come, of any window of the process, or null: for work shared by windows. */
    static FrameClock* anyLive();

    /** Runs every task waiting, the paced ones too (a frame long after the last), also from tests. */
    void runQueued();
    /** A frame at this time (milliseconds on any steady clock): runs what waits, a paced task only when the
        last frame that ran paced tasks is at least `pacedGapMs` earlier. */
    void frameAt(double milliseconds);

    /** How many tasks wait for a frame (for tests). */
    int getNumWaiting() const noexcept { return static_cast<int>(queued.size()); }

    /** Frames brought by the caller, which calls runQueued() or frameAt() at each (a bench or test that
        paints as a window would): the clock counts as live, and its tasks wait for that call, also while the
        window's own frames come. */
    void setFramesFromCaller(bool fromCaller) { framesFromCaller = fromCaller; }

private:
    // The frame's time, when it has one, marks when paced tasks last ran.
    void run(bool pacedToo, const double* frameMs);
    void cancel(Task& task);
    void componentParentHierarchyChanged(juce::Component&) override;
    void componentVisibilityChanged(juce::Component&) override;

    juce::Component& content;
    std::vector<Task*> queued, running;
    // Set while a frame's tasks run: the clock's end tells the run to stop touching it.
    bool* destroyedWhileRunning = nullptr;
    bool framesFromCaller = false;
    // When paced tasks last ran at a frame; none yet: long ago.
    double lastPacedFrameMs = -1.0e12;
    juce::VBlankAttachment frames;
};
