#include "EditHistory.h"

#include "AudioThread.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace
{
bool onMessageThread()
{
    // Asked from every thread a parameter changes on: the audio block answers without asking the framework,
    // whose answer takes a lock.
    return !AudioThread::isCurrent() && juce::MessageManager::existsAndIsCurrentThread();
}

// Which history each watched tree's edits go through. Asked when controls and managers are built, never
// from the audio thread.
struct Watchers
{
    std::mutex lock;
    std::vector<std::pair<const juce::AudioProcessorValueTreeState*, EditHistory*>> entries;
};

Watchers& watchers()
{
    static Watchers instance;
    return instance;
}

// The user's action under way in an editor of this process. Message thread only.
struct Acting
{
    int depth = 0;
    EditHistory::UserAction::Id current = 0;
    EditHistory::UserAction::Id last = 0;
    // The undo manager that is no history which an action reached last, and the action: compared, never
    // used.
    const juce::UndoManager* otherManager = nullptr;
    EditHistory::UserAction::Id otherManagersAction = 0;
    // The run of events last made on one control: compared, never used.
    const void* runControl = nullptr;
    EditHistory::UserAction::Id runAction = 0;
    juce::Time runTime;
};

Acting& acting()
{
    static Acting instance;
    return instance;
}
} // namespace

// A parameter's value from one state of the user's to another, as the normalised position it was set at: a
// float parameter reads back exactly that position, which its value in the parameter's range would give
// back only to within a step. It holds the later value already when it is recorded; undo and redo set the
// parameter, and the host is told, unless the value present was set by anyone else (the host, a controller,
// the pedal): that value stays. Changes of one parameter in a row within a step make one change, so that a
// long drag that moves a linked value stores one.
class EditHistory::ValueStep : public juce::UndoableAction
{
public:
    ValueStep(EditHistory& historyToUse, size_t parameterIndex, float before, float after,
              bool alreadySet = false)
        : history(historyToUse)
        , index(parameterIndex)
        , valueBefore(before)
        , valueAfter(after)
        , recorded(alreadySet)
    {
    }

    bool perform() override
    {
        if (std::exchange(recorded, true))
            set(valueAfter);
        return true;
    }

    bool undo() override
    {
        set(valueBefore);
        return true;
    }

    int getSizeInUnits() override { return static_cast<int>(sizeof(*this)); }

    juce::UndoableAction* createCoalescedAction(juce::UndoableAction* next) override
    {
        // The history keeps the merged change in place of both without performing it again.
        if (auto* later = dynamic_cast<ValueStep*>(next); later != nullptr && later->index == index)
            return new ValueStep(history, index, valueBefore, later->valueAfter, true);
        return nullptr;
    }

private:
    void set(float position)
    {
        if (!history.setElsewhere[index].load())
            history.watchedByIndex[index].parameter->setValueNotifyingHost(position);
    }

    EditHistory& history;
    const size_t index;
    const float valueBefore, valueAfter;
    bool recorded = false;
};

EditHistory::UserAction::UserAction(juce::UndoManager* undoManager)
    : UserAction(undoManager, 0)
{
}

EditHistory::UserAction::UserAction(juce::UndoManager* undoManager, Id continued)
{
    if (!onMessageThread())
        return;
    auto& state = acting();
    marks = true;
    if (state.depth++ == 0)
        state.current = continued != 0 ? continued : ++state.last;
    action = state.current;

    if (undoManager == nullptr || undoManager->isPerformingUndoRedo())
        return;
    // The action's step begins where the action first reaches the undo manager, so that what it edits there
    // directly (a tree through the undo manager) lands in it, and nothing else does.
    if (auto* history = of(undoManager))
    {
        if (history->stepAction != action)
        {
            history->beginNewTransaction();
            history->stepAction = action;
        }
    }
    else if (state.otherManager != undoManager || state.otherManagersAction != action)
    {
        undoManager->beginNewTransaction();
        state.otherManager = undoManager;
        state.otherManagersAction = action;
    }
}

namespace
{
EditHistory::UserAction::Id runGoingOn(const void* control, juce::Time at)
{
    if (!onMessageThread())
        return 0;
    const auto& state = acting();
    const auto pause = at - state.runTime;
    const bool goesOn = control != nullptr && state.runControl == control && state.depth == 0 &&
                        state.runAction != 0 && state.last == state.runAction &&
                        pause.inMilliseconds() >= 0 &&
                        pause.inMilliseconds() <= EditHistory::UserAction::runGapMs;
    return goesOn ? state.runAction : 0;
}
} // namespace

EditHistory::UserAction::UserAction(juce::UndoManager* undoManager, const void* control, juce::Time at)
    : UserAction(undoManager, runGoingOn(control, at))
{
    if (!marks)
        return;
    auto& state = acting();
    state.runControl = control;
    state.runAction = action;
    state.runTime = at;
}

EditHistory::UserAction::~UserAction()
{
    if (!marks)
        return;
    auto& state = acting();
    if (--state.depth == 0)
        state.current = 0;
}

bool EditHistory::UserAction::isOpen() noexcept
{
    return acting().depth > 0;
}

EditHistory::UserAction::Id EditHistory::UserAction::current() noexcept
{
    return onMessageThread() ? acting().current : Id{};
}

EditHistory::UserAction::Resumed::Resumed(Id resumed)
{
    if (!onMessageThread())
        return;
    auto& state = acting();
    marks = true;
    depthAround = std::exchange(state.depth, resumed != 0 ? 1 : 0);
    actionAround = std::exchange(state.current, resumed);
}

EditHistory::UserAction::Resumed::~Resumed()
{
    if (!marks)
        return;
    auto& state = acting();
    state.depth = depthAround;
    state.current = actionAround;
}

EditHistory::EditHistory(juce::AudioProcessorValueTreeState& treeToWatch)
{
    watch(treeToWatch);
}

EditHistory::~EditHistory()
{
    stopWatching();
}

void EditHistory::stopWatching()
{
    if (tree == nullptr)
        return;

    tree->processor.removeListener(this);
    auto& all = watchers();
    const std::scoped_lock lock(all.lock);
    all.entries.erase(std::remove_if(all.entries.begin(), all.entries.end(),
                                     [this](const auto& entry) { return entry.second == this; }),
                      all.entries.end());
    tree = nullptr;
}

void EditHistory::watch(juce::AudioProcessorValueTreeState& parameterTree)
{
    stopWatching();
    tree = &parameterTree;
    {
        auto& all = watchers();
        const std::scoped_lock lock(all.lock);
        all.entries.emplace_back(tree, this);
    }

    const auto& parameters = tree->processor.getParameters();
    watchedByIndex.assign(static_cast<size_t>(parameters.size()), {});
    presentValues = std::make_unique<std::atomic<float>[]>(watchedByIndex.size());
    setElsewhere = std::make_unique<std::atomic<bool>[]>(watchedByIndex.size());
    for (auto* parameter : parameters)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        const auto index = parameter->getParameterIndex();
        if (ranged == nullptr || !juce::isPositiveAndBelow(index, parameters.size()))
            continue;
        if (tree->getParameter(ranged->getParameterID()) != ranged)
            continue;
        watchedByIndex[static_cast<size_t>(index)].parameter = ranged;
        presentValues[static_cast<size_t>(index)] = ranged->getValue();
    }

    // Told after the parameter's own listeners, the tree's among them, so its copy is up to date.
    tree->processor.addListener(this);
}

juce::UndoManager* EditHistory::undoManagerOf(const juce::AudioProcessorValueTreeState& parameterTree)
{
    {
        auto& all = watchers();
        const std::scoped_lock lock(all.lock);
        for (const auto& [watchedTree, history] : all.entries)
            if (watchedTree == &parameterTree)
                return history;
    }
    return parameterTree.undoManager;
}

EditHistory* EditHistory::of(juce::UndoManager* undoManager) noexcept
{
    return dynamic_cast<EditHistory*>(undoManager);
}

bool EditHistory::canRecord(const juce::UndoManager* undoManager)
{
    if (undoManager == nullptr || undoManager->isPerformingUndoRedo() || !onMessageThread())
        return false;
    return dynamic_cast<const EditHistory*>(undoManager) == nullptr || UserAction::isOpen();
}

void EditHistory::performInStep(juce::UndoManager* undoManager, std::unique_ptr<juce::UndoableAction> action)
{
    if (action == nullptr)
        return;

    if (!canRecord(undoManager))
    {
        action->perform();
        return;
    }
    if (auto* history = of(undoManager))
        history->record(acting().current, std::move(action));
    else
        undoManager->perform(action.release());
}

void EditHistory::record(UserAction::Id id, std::unique_ptr<juce::UndoableAction> action)
{
    if (id != stepAction)
    {
        beginNewTransaction();
        stepAction = id;
    }
    perform(action.release());
    noteRecorded();
}

void EditHistory::setStateTransactions(StateTransactions* owner)
{
    transactions = owner;
    if (owner != nullptr)
        owner->setMessageThreadPartListener([this](bool begins) { wholeStateChange(begins); });
}

void EditHistory::wholeStateChange(bool begins)
{
    if (!onMessageThread())
        return;
    if (begins ? wholeStateDepth++ > 0 : --wholeStateDepth > 0)
        return;
    wholeStateDepth = juce::jmax(0, wholeStateDepth);

    for (size_t i = 0; i < watchedByIndex.size(); ++i)
    {
        auto& watched = watchedByIndex[i];
        if (watched.parameter == nullptr || watched.gesture == 0)
            continue;
        // Before the change: what the hand set so far is the user's step, with nothing of the change in it.
        // After it: the gesture goes on from where the change left the value.
        if (begins && watched.setInGesture && watched.valueTheUserSet != watched.valueAtGestureStart &&
            !isPerformingUndoRedo())
            record(watched.gesture, std::make_unique<ValueStep>(*this, i, watched.valueAtGestureStart,
                                                                watched.valueTheUserSet));
        if (!begins)
            watched.valueAtGestureStart = presentValues[i].load();
        else if (watched.setInGesture)
            watched.valueAtGestureStart = watched.valueTheUserSet;
        watched.setInGesture = false;
    }
    // Whatever the user does next begins a step of its own.
    stepAction = 0;
    acting().runControl = nullptr;
}

bool EditHistory::undoStep(juce::UndoManager* undoManager)
{
    return step(undoManager, true);
}

bool EditHistory::redoStep(juce::UndoManager* undoManager)
{
    return step(undoManager, false);
}

bool EditHistory::step(juce::UndoManager* undoManager, bool back)
{
    if (undoManager == nullptr)
        return false;
    // Whatever the user does after an Undo or Redo is a step of its own.
    if (onMessageThread())
        acting().runControl = nullptr;
    auto* history = of(undoManager);
    auto* owner = history != nullptr ? history->transactions : nullptr;
    if (owner == nullptr)
    {
        if (history != nullptr)
            history->wholeStateChange(true);
        const bool taken = back ? undoManager->undo() : undoManager->redo();
        if (history != nullptr)
            history->wholeStateChange(false);
        return taken;
    }

    // The step is a whole-state change of its own: whatever was made before it (a restore a host is
    // making on another thread) is complete first, and nothing else runs while the history moves.
    auto taken = std::make_shared<bool>(false);
    StateTransactions::Change change;
    change.standsAlone = true;
    change.messageThreadPart = [undoManager, back, taken](bool)
    { *taken = back ? undoManager->undo() : undoManager->redo(); };
    return owner->make(std::move(change)) && *taken;
}

EditHistory::Watched* EditHistory::watchedOnMessageThread(int parameterIndex)
{
    if (!onMessageThread() || tree == nullptr ||
        !juce::isPositiveAndBelow(parameterIndex, static_cast<int>(watchedByIndex.size())))
        return nullptr;
    auto& watched = watchedByIndex[static_cast<size_t>(parameterIndex)];
    return watched.parameter != nullptr ? &watched : nullptr;
}

void EditHistory::audioProcessorParameterChanged(juce::AudioProcessor*, int parameterIndex, float)
{
    // Heard on every thread: what is read here is written once, before the history listens.
    if (!juce::isPositiveAndBelow(parameterIndex, static_cast<int>(watchedByIndex.size())))
        return;
    const auto index = static_cast<size_t>(parameterIndex);
    auto* parameter = watchedByIndex[index].parameter;
    if (parameter == nullptr)
        return;

    // Whoever set it, on whichever thread, this is the value the user has now; only an action of the user's
    // makes it a step.
    const float value = parameter->getValue();
    if (!onMessageThread())
    {
        presentValues[index].store(value);
        setElsewhere[index].store(true);
        return;
    }
    const float before = presentValues[index].exchange(value);
    if (isPerformingUndoRedo())
    {
        setElsewhere[index].store(false);
        return;
    }
    if (!UserAction::isOpen())
    {
        // Also a value that stays as it was: the pedal let go where a load had put Hold.
        setElsewhere[index].store(true);
        return;
    }
    if (value == before)
        return;
    setElsewhere[index].store(false);

    auto& watched = watchedByIndex[index];
    // A gesture's values are recorded when it ends; what a whole-state change sets is none of them.
    if (watched.gesture != 0 && wholeStateDepth == 0)
    {
        watched.valueTheUserSet = value;
        watched.setInGesture = true;
        return;
    }
    record(acting().current, std::make_unique<ValueStep>(*this, index, before, value));
}

void EditHistory::audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int parameterIndex)
{
    auto* watched = watchedOnMessageThread(parameterIndex);
    if (watched == nullptr)
        return;

    if (watched->gesture != 0)
        endGesture(*watched);
    // A gesture that no action of the user's opened moves nothing of the user's.
    if (!UserAction::isOpen())
        return;
    watched->gesture = acting().current;
    watched->valueAtGestureStart = presentValues[static_cast<size_t>(parameterIndex)].load();
    watched->setInGesture = false;
}

void EditHistory::audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int parameterIndex)
{
    if (auto* watched = watchedOnMessageThread(parameterIndex); watched != nullptr && watched->gesture != 0)
        endGesture(*watched);
}

void EditHistory::endGesture(Watched& watched)
{
    const auto action = std::exchange(watched.gesture, UserAction::Id{});
    // Where the user's control left the value: the host may have moved it again since.
    if (!watched.setInGesture || watched.valueTheUserSet == watched.valueAtGestureStart ||
        isPerformingUndoRedo())
        return;
    const auto index = static_cast<size_t>(&watched - watchedByIndex.data());
    record(action,
           std::make_unique<ValueStep>(*this, index, watched.valueAtGestureStart, watched.valueTheUserSet));
}

void EditHistory::noteRecorded() noexcept
{
    if (refreshDepth > 0)
        endWhenRefreshCloses = true;
}

void EditHistory::endHere()
{
    for (size_t i = 0; i < watchedByIndex.size(); ++i)
    {
        auto& watched = watchedByIndex[i];
        if (watched.parameter == nullptr)
            continue;
        const auto value = watched.parameter->getValue();
        presentValues[i] = value;
        setElsewhere[i] = false;
        // A control still held goes on from here.
        if (watched.gesture != 0)
            watched.valueAtGestureStart = value;
    }
    clearUndoHistory();
}

void EditHistory::end(juce::UndoManager* undoManager)
{
    if (auto* history = of(undoManager))
        history->endHere();
    else if (undoManager != nullptr)
        undoManager->clearUndoHistory();
}

EditHistory::Refresh::Refresh(juce::UndoManager* undo, Ending endingToUse)
    : undoManager(onMessageThread() ? undo : nullptr)
    , history(of(undoManager))
    , ending(endingToUse)
{
    if (history == nullptr)
        return;
    if (history->refreshDepth++ == 0)
        history->endWhenRefreshCloses = false;
    if (ending == Ending::always)
        history->endWhenRefreshCloses = true;
}

EditHistory::Refresh::~Refresh()
{
    if (history == nullptr)
    {
        if (ending == Ending::always && undoManager != nullptr)
            undoManager->clearUndoHistory();
        return;
    }

    if (--history->refreshDepth == 0 && history->endWhenRefreshCloses)
    {
        history->endWhenRefreshCloses = false;
        history->endHere();
    }
}
