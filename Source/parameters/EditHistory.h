#pragma once

#include "StateTransactions.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

/**
    The editor's undo history, kept so that every Undo takes back exactly the user's last action and every
    Redo gives it back, whatever the host, a controller or the pedal set meanwhile, on whichever thread.

    The history is the one recorder of the parameters: the parameter tree is built without an undo manager
    (its timer, which copies values into its state, would write every value set by anyone into whatever step
    is open by then). A step is made only by an action of the user in the editor, which the editor's
    controls, menus and browser actions mark by opening a UserAction while they handle it: a gesture on a
    control (mouse, wheel, double click, a key, typed text), a menu choice, a browser action, a MIDI learn,
    a paste, a patch chosen. What an action changes is recorded into its step, from the value present before
    it; a gesture (a drag, a click) is recorded when it ends, as the change from where it started: a pad that
    springs back to its rest leaves no step. Whatever changes while no action is open (the host on any of its
    threads, the message thread included; a mapped controller; the pedal; a macro's resend; a snap no user
    asked for) is taken as the user's present value: it is no step, joins none, and stays as it was set: an
    Undo or Redo sets only the values of its own step, and of those none whose present value someone else
    set (the pedal let go after a load that changed Hold). Undo and Redo set the parameters themselves.

    What a step holds besides the parameters is recorded the same way, at the moment it changes: the macros'
    mapping trees (see TK_MacroProcessorParameter) and the current patch (see TKJuce_UniversalPatchManager).

    Work that changes the state but is no step of the user's and must not join one (a new instance, a
    restored project) runs inside a Refresh: the history ends where the refresh changed something, as a save
    ends it, since no earlier state can be given back whole after it. The history's copy of the values then
    starts again from the values present.
*/
class EditHistory : public juce::UndoManager, private juce::AudioProcessorListener
{
public:
    EditHistory() = default;
    /** A history that watches the tree from the start (see watch). */
    explicit EditHistory(juce::AudioProcessorValueTreeState& tree);
    ~EditHistory() override;

    /** Whether the listener is this history, as the processor it watches knows it. */
    bool isListener(const juce::AudioProcessorListener* listener) const noexcept
    {
        return listener == static_cast<const juce::AudioProcessorListener*>(this);
    }

    /** From now on, every change of the tree's parameters that an action of the user's makes is recorded
        into that action's step, and the tree's edits go through this history (see undoManagerOf). Call once,
        after the tree holds its parameters; the tree itself is built without an undo manager. */
    void watch(juce::AudioProcessorValueTreeState& tree);

    /** The undo manager the edits of a parameter tree go through: the history that watches it, else the
        tree's own (or none). */
    static juce::UndoManager* undoManagerOf(const juce::AudioProcessorValueTreeState& tree);

    /** The history behind an undo manager, or null for any other undo manager. */
    static EditHistory* of(juce::UndoManager* undoManager) noexcept;

    /** Whether a change made now can join the undo manager's present step: there is an undo manager, this
        is the message thread, no undo or redo is under way and, for a history, an action of the user's is
        open. */
    static bool canRecord(const juce::UndoManager* undoManager);

    /** Performs the action into the present step when canRecord; otherwise performs it once, outside any
        history. */
    static void performInStep(juce::UndoManager* undoManager, std::unique_ptr<juce::UndoableAction> action);

    /**
        Marks an action of the user's in the editor while it is in scope, on the message thread (see the
        class): what changes meanwhile is recorded, as one step. The action's step begins where the action
        first reaches a history: at its first recorded change, or at once where it is opened with that
        history, so that what the action edits through the history directly (a tree) lands there too. The
        drag and the release that follow a press go on with the press's action. Actions nest; an inner one
        is part of the outer. An undo manager that is no history begins a new transaction where an action
        first reaches it. Off the message thread an action marks nothing.
    */
    class UserAction
    {
    public:
        using Id = juce::uint64;

        explicit UserAction(juce::UndoManager* undoManager = nullptr);
        /** Goes on with the action `continued` (0: begins one of its own). */
        UserAction(juce::UndoManager* undoManager, Id continued);
        /**
            One event of a run on one control (the notches of one turn of the wheel): it goes on with the
            action of the run's last event when that was on the same control, no more than runGap before
            `at`, and nothing else of the user's (no other action, no Undo or Redo) came between; otherwise
            it begins a run of its own. So a run is one step, however many events it takes.
        */
        UserAction(juce::UndoManager* undoManager, const void* control, juce::Time at);
        ~UserAction();

        UserAction(const UserAction&) = delete;
        UserAction& operator=(const UserAction&) = delete;

        /** The action this one is part of (0 off the message thread). */
        Id id() const noexcept { return action; }

        /** The longest pause between two events of one run. */
        static constexpr int runGapMs = 400;

        /** Whether an action of the user's is open. Message thread. */
        static bool isOpen() noexcept;

        /** The action open on the message thread (0: none, and off the message thread). */
        static Id current() noexcept;

        /**
            While in scope, the action open on the message thread is `action` (0: none), whatever was open
            around it: work that waited its turn (see StateTransactions) belongs to the action that asked for
            it, not to whichever action is under way when the turn comes. Off the message thread it marks
            nothing.
        */
        class Resumed
        {
        public:
            explicit Resumed(Id action);
            ~Resumed();

            Resumed(const Resumed&) = delete;
            Resumed& operator=(const Resumed&) = delete;

        private:
            int depthAround = 0;
            Id actionAround = 0;
            bool marks = false;
        };

    private:
        Id action = 0;
        bool marks = false;
    };

    /** The editor's UNDO and REDO. With the instance's owner of whole-state changes (see
        setStateTransactions) each is one such change: it waits for the changes made before it (a project
        a host is restoring ends the history first) and never runs inside another. True when the step was
        taken at once. Any other undo manager just undoes or redoes. */
    static bool undoStep(juce::UndoManager* undoManager);
    static bool redoStep(juce::UndoManager* undoManager);

    /** The owner of the instance's whole-state changes, through which Undo and Redo go; null: none. The
        history hears from it of every change it applies (see wholeStateChange); it must not outlive the
        history while it applies changes. */
    void setStateTransactions(StateTransactions* owner);
    StateTransactions* getStateTransactions() const noexcept { return transactions; }

    /**
        A whole-state change (a patch loaded, a program change, a restore, an Undo or Redo) begins or ends on
        the message thread. A step is the change the user made: whatever a control still under the hand set
        before the change is a step of its own, ended here, and the gesture's step goes on from the state
        the change leaves; the change's own values are none of the gesture's. A run of events (the wheel's
        notches) ends too, and nothing after the change joins a step made before it. Changes nest; the
        outermost counts.
    */
    void wholeStateChange(bool begins);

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
        // While the user holds a control of the parameter: the action whose gesture it is (0: none), the
        // value the gesture started from and the last value the user's control set (when it set one).
        UserAction::Id gesture = 0;
        float valueAtGestureStart = 0.0f;
        float valueTheUserSet = 0.0f;
        bool setInGesture = false;
    };

    void audioProcessorParameterChanged(juce::AudioProcessor*, int parameterIndex, float) override;
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int parameterIndex) override;

    static bool step(juce::UndoManager* undoManager, bool back);

    Watched* watchedOnMessageThread(int parameterIndex);
    void endGesture(Watched& watched);
    // Records the action into the step of the user's action `id`, beginning that step when the history's
    // present step is another's.
    void record(UserAction::Id id, std::unique_ptr<juce::UndoableAction> action);
    void noteRecorded() noexcept;
    void stopWatching();

    juce::AudioProcessorValueTreeState* tree = nullptr;
    std::vector<Watched> watchedByIndex;
    // Each watched parameter's value as last heard, from whichever thread set it: the user's present value.
    std::unique_ptr<std::atomic<float>[]> presentValues;
    // Whether each watched parameter's present value was set by anyone but the user's actions and the
    // history itself.
    std::unique_ptr<std::atomic<bool>[]> setElsewhere;
    // The user's action whose step is the history's present one.
    UserAction::Id stepAction = 0;
    int refreshDepth = 0;
    bool endWhenRefreshCloses = false;
    // Whole-state changes under way on the message thread.
    int wholeStateDepth = 0;
    StateTransactions* transactions = nullptr;

    JUCE_DECLARE_NON_COPYABLE(EditHistory)
};
