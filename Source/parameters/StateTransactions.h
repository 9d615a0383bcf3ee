#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

/**
    The one owner of an instance's whole-state changes: a project a host restores (on any thread), a patch
    loaded, a program change taken over from the audio thread, an Undo or Redo step. Each change is applied
    whole, in the order the changes were made: a later one never clears an earlier one's work, it waits
    behind it, and none runs inside another.

    A change has two parts. The first sets what any thread may set (parameter values): a change made on
    another thread runs it there at once when nothing is ahead of it, so that a host finds the values set
    when its call returns. The second changes what only the message thread may change (the trees the editor
    watches, the undo history); it always runs there, as one step with nothing between the two parts. A
    change made on the message thread runs whole at once, after those ahead of it; one that nothing may
    run yet (another thread is setting values, or the message thread is inside a change) waits its turn.

    Work that waits its turn still belongs to what asked for it: a change the user's action made (a patch
    chosen) is applied within that action, and one that nobody's action made (a host's restore, a program
    change taken over) within none, whichever action the message thread is in when the turn comes. So the
    undo history records each into its own step, or none.

    A host saving on any thread is answered from a whole state: while a change is being applied, the last
    state committed before it (or, for a restore, the state it is known to leave); otherwise the state as
    it stands. The audio thread makes no change and takes no lock of this class.
*/
class StateTransactions : private juce::AsyncUpdater
{
public:
    struct Change
    {
        // Optional: what may run at once on the thread that makes the change (values of parameters).
        std::function<void()> anyThreadPart;
        // The rest, on the message thread; told whether anyThreadPart ran already (when it did not, this
        // part runs it itself, where it belongs among its own steps).
        std::function<void(bool anyThreadPartDone)> messageThreadPart;
        // Optional: the whole state the change leaves, from the state it is applied to, when that is known
        // before the message thread completes it (a restore, a load made on another thread): then a save
        // meanwhile answers it. Told whether anyThreadPart ran already (its values then stand as set).
        std::function<juce::ValueTree(const juce::ValueTree& before, bool anyThreadPartDone)> result;
        // An Undo or Redo: never inside another change, not even one of this thread's.
        bool standsAlone = false;
        // A change that brings the whole state (a restored project): it is applied when the call returns, on
        // whatever thread makes it. On another thread than the message thread, the changes that still wait
        // when it is made are dropped, superseded by it, and one being applied is waited for; on the message
        // thread, those waiting are applied first, and one another thread is applying is waited for.
        bool bringsWholeState = false;
        // Optional, on the message thread: what a change that was superseded before it was applied does in
        // place of messageThreadPart (its own bookkeeping; nothing of the state).
        std::function<void()> superseded;
        // Optional, on the message thread: false while what the change needs is not there yet (a program
        // change selects from a library still being read). It waits at the head of the queue, with every
        // change made after it behind it, until whoever makes it ready calls applyWaiting; a change that
        // brings the whole state, made meanwhile, supersedes it. Cheap, and takes no lock of this class.
        std::function<bool()> ready;
    };

    // The longest a change that brings the whole state waits for one another thread is applying. Never
    // without end: that thread may be waiting for the caller (a host's lock around its call).
    static constexpr int wholeStateWaitMs = 5000;

    StateTransactions();
    ~StateTransactions() override;

    /** The whole state as it stands, as a save writes it. Any thread but the audio thread: it may read only
        what other threads may read (atomics, published copies). */
    void setStateReader(std::function<juce::ValueTree()> reader);

    /** Moves changes that another thread noted without making them (a program change the audio thread
        saw) into the queue, through make, before any change is made. */
    void setPendingChangeCollector(std::function<void()> collector);

    /** Makes the change (any thread but the audio thread). True when it is applied whole on return;
        otherwise it waits and the message thread applies it in its turn (a change that brings the whole
        state has its values set on return all the same, unless what it waited for did not end within
        wholeStateWaitMs). A change made by the thread that is applying one runs within it, unless it stands
        alone. */
    bool make(Change change);

    /** Message thread: applies the changes that wait, in order, unless one is under way. */
    void applyWaiting();

    /** The whole state a save answers with now. Any thread but the audio thread. */
    juce::ValueTree stateToSave() const;

    /** Whether a change waits or is being applied. Any thread. */
    bool isUnderWay() const;

    /** Whether the calling thread is applying a change. */
    bool isApplyingOnThisThread() const;

    /** The same without a lock, for any thread (the audio thread included: there it is always false). */
    bool appliesOnThisThread() const noexcept { return applierNow.load() == std::this_thread::get_id(); }

    /** Told on the thread that applied a change (its values on another thread, the whole of it on the
        message thread), once that part has ended and before the call that applied it returns. */
    void setAppliedListener(std::function<void()> listener);

    /** Told on the message thread as it begins (true) and ends (false) the part of a change that runs there,
        around the whole of that part: what the user holds meanwhile (a control under the hand) goes on
        from the state the change leaves. */
    void setMessageThreadPartListener(std::function<void(bool begins)> listener);

    /** How many changes were made so far: a question asked about the state of one moment is answered for
        that state only while this stays. */
    juce::uint64 getChangesMade() const noexcept { return changesMade.load(); }

private:
    struct Waiting
    {
        Change change;
        bool anyThreadPartDone = false;
        bool knownResult = false;
        bool done = false;
        // A change that brings the whole state was made after this one, before this one was applied.
        bool superseded = false;
        // The user's action that made the change (see EditHistory::UserAction; 0: none).
        juce::uint64 madeBy = 0;
    };

    void handleAsyncUpdate() override { applyWaiting(); }
    static bool onMessageThread();
    static void runInline(Change& change);
    // Whether the change may be applied now (see Change::ready); a superseded one is dropped at once.
    static bool isReady(const Waiting& waiting);
    juce::ValueTree readState() const;
    // Under the lock: a change is about to be applied; before: the state to answer saves with meanwhile.
    void beginApplying(const juce::ValueTree& before);
    // Under the lock: the change's application on this thread has ended.
    void endApplying();
    // Without the lock: tells the applied listener.
    void tellApplied();
    void collectPending();
    // Applies what waits; the caller holds valuesTurn.
    void applyWaitingInTurn();
    // Another thread: sets the values of a change that brings the whole state here and now, the changes
    // still waiting superseded; false when the turn did not come within wholeStateWaitMs.
    bool applyWholeStateHere(const std::shared_ptr<Waiting>& waiting);
    // Another thread: sets the change's values here when nothing is ahead of it.
    bool applyValuesHere(const std::shared_ptr<Waiting>& waiting);
    // Runs the change's part for any thread on this one, begun by the caller, and ends its turn.
    void runAnyThreadPartHere(Waiting& waiting);

    std::function<juce::ValueTree()> stateReader;
    std::function<void()> pendingChangeCollector;

    mutable std::mutex lock;
    // Held by the thread that applies a change (the message thread through all of its part, another thread
    // while it sets values): whoever sets values of a change does so alone. Never taken by the audio thread.
    std::mutex valuesTurn;
    std::deque<std::shared_ptr<Waiting>> queue;
    bool applying = false;
    std::thread::id applier;
    // applier, for a look without the lock.
    std::atomic<std::thread::id> applierNow{};
    std::function<void()> appliedListener;
    std::function<void(bool)> messageThreadPartListener;
    // Whole states that saves are answered with while live state cannot be read whole.
    juce::ValueTree committed;
    int resultsAhead = 0;   // restores whose known result is committed but not yet applied
    juce::uint64 turns = 0; // counts the starts and ends of applying: a read across one is not whole
    std::atomic<juce::uint64> changesMade{0};

    JUCE_DECLARE_NON_COPYABLE(StateTransactions)
};
