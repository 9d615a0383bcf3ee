#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

/**
    The editor's undo history, kept so that every Undo gives back a whole state the user had, and every Redo
    the later one.

    The parameter tree records parameter values into its undo manager on a timer of its own, up to half a
    second after they changed, into whatever step is open by then: the tail of one edit could land in the
    next step, and a value that no step of the user's set (a new instance's default patch) became a step of
    its own. So the history watches the parameters itself: a change made on the message thread goes into
    the tree at once, into the step that is open at that moment, and the tree's timer finds nothing left to
    record. A step begins where the user's action begins one (a gesture, a library selection, a paste); a
    change no action of the user's made joins the step under way, so that undoing that step still gives back
    the state before it. What a gesture changes (a drag, a click) is recorded when it ends, as the change
    from where it started: a pad that springs back to its rest leaves no step.

    What a step holds besides the parameters is recorded the same way, at the moment it changes: the macros'
    mapping trees (see TK_MacroProcessorParameter) and the current patch (see TKJuce_UniversalPatchManager).

    Work that changes the state but is no step of the user's and must not join one (a new instance, a
    restored project, a tempo snap of a slider that opens) runs inside a Refresh: the history ends where the
    refresh changed something, as a save ends it, since no earlier state can be given back whole after it.
*/
class EditHistory : public juce::UndoManager, private juce::AudioProcessorListener
{
public:
    EditHistory() = default;
    ~EditHistory() override;

    /** From now on, every change of the tree's parameters made on the message thread is written into the
        tree's state at once, into the step under way. Call once, after the tree holds its parameters. */
    void watch(juce::AudioProcessorValueTreeState& tree);

    /** The history behind an undo manager, or null for any other undo manager. */
    static EditHistory* of(juce::UndoManager* undoManager) noexcept;

    /** Whether a change made now can join the undo manager's present step: there is an undo manager, this
        is the message thread, and no undo or redo is under way. */
    static bool canRecord(const juce::UndoManager* undoManager);

    /** Performs the action into the present step when canRecord; otherwise performs it once, outside any
        history. */
    static void performInStep(juce::UndoManager* undoManager, std::unique_ptr<juce::UndoableAction> action);

    /** Writes every watched parameter's present value into the tree outside the history (values set on
        other threads included), then empties the history. Message thread, or while it is held. */
    void endHere();

    /** endHere for a history; any other undo manager is just emptied. */
    static void end(juce::UndoManager* undoManager);

    enum class Ending
    {
        always,   // the history ends when the refresh closes
        ifChanged // only when something was recorded while it was open
    };

    /** Marks work that is no step of the user's. Refreshes nest; the outermost one ends the history as
        asked by any of them. Without a history (another undo manager) `always` empties the undo manager
        and `ifChanged` does nothing. Off the message thread a refresh does nothing: the work that takes
        over there ends the history. */
    class Refresh
    {
    public:
        Refresh(juce::UndoManager* undoManager, Ending ending);
        ~Refresh();

        Refresh(const Refresh&) = delete;
        Refresh& operator=(const Refresh&) = delete;

    private:
        juce::UndoManager* undoManager;
        EditHistory* history;
        Ending ending;
    };

private:
    class ValueStep;

    struct Watched
    {
        juce::String id;
        std::atomic<float>* value = nullptr;
        juce::ValueTree entry;
        // While the user holds a control of the parameter: the value the gesture started from.
        bool inGesture = false;
        float valueAtGestureStart = 0.0f;
    };

    void audioProcessorParameterChanged(juce::AudioProcessor*, int parameterIndex, float) override;
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int parameterIndex) override;

    Watched* watchedOnMessageThread(int parameterIndex);
    void endGesture(Watched& watched);

    juce::ValueTree entryFor(Watched& watched);
    // Writes the value into the tree's state without the tree setting its parameter from it.
    void write(juce::ValueTree& entry, float value);
    void noteRecorded() noexcept;

    juce::AudioProcessorValueTreeState* tree = nullptr;
    juce::ValueTree::Listener* stateListener = nullptr;
    std::vector<Watched> watchedByIndex;
    int refreshDepth = 0;
    bool endWhenRefreshCloses = false;

    JUCE_DECLARE_NON_COPYABLE(EditHistory)
};
