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
} // namespace

// A parameter's value from one state of the user's to another, as the normalised position it was set at: a
// float parameter reads back exactly that position, which its value in the parameter's range would give
// back only to within a step. It holds the later value already when it is recorded; undo and redo set the
// parameter, and the host is told.
class EditHistory::ValueStep : public juce::UndoableAction
{
public:
    ValueStep(juce::RangedAudioParameter& parameterToSet, float before, float after)
        : parameter(parameterToSet)
        , valueBefore(before)
        , valueAfter(after)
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

private:
    // Also when another thread has set the parameter to this value meanwhile: the history hears it and
    // takes the value as the user's again.
    void set(float position) { parameter.setValueNotifyingHost(position); }

    juce::RangedAudioParameter& parameter;
    const float valueBefore, valueAfter;
    bool recorded = false;
};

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
    for (auto* parameter : parameters)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        const auto index = parameter->getParameterIndex();
        if (ranged == nullptr || !juce::isPositiveAndBelow(index, parameters.size()))
            continue;
        if (tree->getParameter(ranged->getParameterID()) != ranged)
            continue;
        auto& watched = watchedByIndex[static_cast<size_t>(index)];
        watched.parameter = ranged;
        watched.usersValue = ranged->getValue();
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
    return undoManager != nullptr && !undoManager->isPerformingUndoRedo() && onMessageThread();
}

void EditHistory::performInStep(juce::UndoManager* undoManager, std::unique_ptr<juce::UndoableAction> action)
{
    if (action == nullptr)
        return;

    if (canRecord(undoManager))
    {
        undoManager->perform(action.release());
        if (auto* history = of(undoManager))
            history->noteRecorded();
        return;
    }
    action->perform();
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
    auto* history = of(undoManager);
    auto* owner = history != nullptr ? history->transactions : nullptr;
    if (owner == nullptr)
        return back ? undoManager->undo() : undoManager->redo();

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
    // Values set on other threads (the host's automation, mapped controllers, the pedal) are no part of the
    // user's state.
    if (!onMessageThread() || tree == nullptr ||
        !juce::isPositiveAndBelow(parameterIndex, static_cast<int>(watchedByIndex.size())))
        return nullptr;
    auto& watched = watchedByIndex[static_cast<size_t>(parameterIndex)];
    return watched.parameter != nullptr ? &watched : nullptr;
}

void EditHistory::audioProcessorParameterChanged(juce::AudioProcessor*, int parameterIndex, float)
{
    auto* watched = watchedOnMessageThread(parameterIndex);
    if (watched == nullptr)
        return;

    const float value = watched->parameter->getValue();
    const float before = std::exchange(watched->usersValue, value);
    // An undo or redo sets the values it holds; a gesture's values are recorded when it ends.
    if (value == before || watched->inGesture || isPerformingUndoRedo())
        return;
    performInStep(this, std::make_unique<ValueStep>(*watched->parameter, before, value));
}

void EditHistory::audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int parameterIndex)
{
    auto* watched = watchedOnMessageThread(parameterIndex);
    if (watched == nullptr)
        return;

    if (watched->inGesture)
        endGesture(*watched);
    watched->valueAtGestureStart = watched->usersValue;
    watched->inGesture = true;
}

void EditHistory::audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int parameterIndex)
{
    if (auto* watched = watchedOnMessageThread(parameterIndex); watched != nullptr && watched->inGesture)
        endGesture(*watched);
}

void EditHistory::endGesture(Watched& watched)
{
    watched.inGesture = false;
    // Where the user's control left the value: another thread may have moved it again since.
    const float value = watched.usersValue;
    if (value == watched.valueAtGestureStart || isPerformingUndoRedo())
        return;
    performInStep(this, std::make_unique<ValueStep>(*watched.parameter, watched.valueAtGestureStart, value));
}

void EditHistory::noteRecorded() noexcept
{
    if (refreshDepth > 0)
        endWhenRefreshCloses = true;
}

void EditHistory::endHere()
{
    for (auto& watched : watchedByIndex)
    {
        if (watched.parameter == nullptr)
            continue;
        watched.usersValue = watched.parameter->getValue();
        // A control still held goes on from here.
        if (watched.inGesture)
            watched.valueAtGestureStart = watched.usersValue;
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
