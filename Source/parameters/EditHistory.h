#pragma once

#include "StateTransactions.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

/**
    The editor's undo history, kept so that every Undo gives back a whole state the user had, and every Redo
    the later one, whatever the host, a controller or the pedal set on other threads meanwhile.

    The history is the one recorder of the parameters: the parameter tree is built without an undo manager
    (its timer, which copies values into its state, would write every value set on another thread into
    whatever step is open by then). The history keeps its own copy of each parameter as the user's part of
    the state has it, and changes it only on the message thread: a change made there goes into the step that
    is open at that moment, from the value that copy held; a value the host's automation, a mapped
    controller or the pedal sets on another thread is neither recorded nor part of any step's values, so no
    Undo takes it back or brings it back. A step begins where the user's action begins one (a gesture, a
    library selection, a paste); a change no action of the user's made joins the step under way, so that
    undoing that step still gives back the state before it. What a gesture changes (a drag, a click) is
    recorded when it ends, as the change from where it started: a pad that springs back to its rest leaves
    no step. Undo and Redo set the parameters themselves.

    What a step holds besides the parameters is recorded the same way, at the moment it changes: the macros'
    mapping trees (see TK_MacroProcessorParameter) and the current patch (see TKJuce_UniversalPatchManager).

    Work that changes the state but is no step of the user's and must not join one (a new instance, a
    restored project, a tempo snap of a slider that opens) runs inside a Refresh: the history ends where the
    refresh changed something, as a save ends it, since no earlier state can be given back whole after it.
    The history's copy of the values then starts again from the values present.
*/
class EditHistory : public juce::UndoManager, private juce::AudioProcessorListener
{
public:
    EditHistory() = default;
    /** A history that watches the tree from the start (see watch). */
    explicit EditHistory(juce::AudioProcessorValueTreeState& tree);
    ~EditHistory() override;

    /** From now on, every change of the tree's parameters made on the message thread is recorded into the
        step under way, and the tree's edits go through this history (see undoManagerOf). Call once, after
        the tree holds its parameters; the tree itself is built without an undo manager. */
    void watch(juce::AudioProcessorValueTreeState& tree);

    /** The undo manager the edits of a parameter tree go through: the history that watches it, else the
        tree's own (or none). */
    static juce::UndoManager* undoManagerOf(const juce::AudioProcessorValueTreeState& tree);

    /** The history behind an undo manager, or null for any other undo manager. */
    static EditHistory* of(juce::UndoManager* undoManager) noexcept;

    /** Whether a change made now can join the undo manager's present step: there is an undo manager, this
        is the message thread, and no undo or redo is under way. */
    static bool canRecord(const juce::UndoManager* undoManager);

    /** Performs the action into the present step when canRecord; otherwise performs it once, outside any
        history. */
    static void performInStep(juce::UndoManager* undoManager, std::unique_ptr<juce::UndoableAction> action);

    /** The editor's UNDO and REDO. With the instance's owner of whole-state changes (see
        setStateTransactions) each is one such change: it waits for the changes made before it (a project
        a host is restoring ends the history first) and never runs inside another. True when the step was
        taken at once. Any other undo manager just undoes or redoes. */
    static bool undoStep(juce::UndoManager* undoManager);
    static bool redoStep(juce::UndoManager* undoManager);

    /** The owner of the instance's whole-state changes, through which Undo and Redo go; null: none. */
    void setStateTransactions(StateTransactions* owner) noexcept { transactions = owner; }
    StateTransactions* getStateTransactions() const noexcept { return transactions; }

    /** Takes every watched parameter's present value as the user's (values set on other threads included),
        then empties the history. Message thread, or while it is held. */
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
        and `ifChanged` does nothing. Off the message thread a refresh changes no history: the change it
        belongs to ends the history on the message thread (see StateTransactions). */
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
        // A parameter of the watched tree; null for any other.
        juce::RangedAudioParameter* parameter = nullptr;
        // The value (its normalised position) as the user's part of the state holds it: what the message
        // thread last set (or what the history last ended on). Message thread only.
        float usersValue = 0.0f;
        // While the user holds a control of the parameter: the value the gesture started from.
        bool inGesture = false;
        float valueAtGestureStart = 0.0f;
    };

    void audioProcessorParameterChanged(juce::AudioProcessor*, int parameterIndex, float) override;
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int parameterIndex) override;

    static bool step(juce::UndoManager* undoManager, bool back);

    Watched* watchedOnMessageThread(int parameterIndex);
    void endGesture(Watched& watched);
    void noteRecorded() noexcept;
    void stopWatching();

    juce::AudioProcessorValueTreeState* tree = nullptr;
    std::vector<Watched> watchedByIndex;
    int refreshDepth = 0;
    bool endWhenRefreshCloses = false;
    StateTransactions* transactions = nullptr;

    JUCE_DECLARE_NON_COPYABLE(EditHistory)
};
