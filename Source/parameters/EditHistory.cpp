#include "EditHistory.h"

#include "AudioThread.h"

#include <utility>

namespace
{
const juce::Identifier idProperty{"id"};
const juce::Identifier valueProperty{"value"};

bool onMessageThread()
{
    // Asked from every thread a parameter changes on: the audio block answers without asking the framework,
    // whose answer takes a lock.
    return !AudioThread::isCurrent() && juce::MessageManager::existsAndIsCurrentThread();
}
} // namespace

// A parameter's value from one state of the tree to another. The tree holds the later value already when
// it is recorded; undo and redo write the tree, whose own listener then sets the parameter.
class EditHistory::ValueStep : public juce::UndoableAction
{
public:
    ValueStep(juce::ValueTree entryToUse, float before, float after)
        : entry(std::move(entryToUse))
        , valueBefore(before)
        , valueAfter(after)
    {
    }

    bool perform() override
    {
        if (std::exchange(recorded, true))
            entry.setProperty(valueProperty, valueAfter, nullptr);
        return true;
    }

    bool undo() override
    {
        entry.setProperty(valueProperty, valueBefore, nullptr);
        return true;
    }

    int getSizeInUnits() override { return static_cast<int>(sizeof(*this)); }

private:
    juce::ValueTree entry;
    const float valueBefore, valueAfter;
    bool recorded = false;
};

EditHistory::~EditHistory()
{
    if (tree != nullptr)
        tree->processor.removeListener(this);
}

void EditHistory::watch(juce::AudioProcessorValueTreeState& parameterTree)
{
    if (tree != nullptr)
        tree->processor.removeListener(this);
    tree = &parameterTree;
    // The tree listens to its state to set a parameter when the state changes (an undo does that). The
    // history writes the state after a parameter changed, and must not have the tree set the parameter
    // back: another thread may have moved it on since. The tree hides that base of its own; the cast
    // reaches it all the same.
    stateListener = (juce::ValueTree::Listener*)tree;

    const auto& parameters = tree->processor.getParameters();
    watchedByIndex.assign(static_cast<size_t>(parameters.size()), {});
    for (auto* parameter : parameters)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        const auto index = parameter->getParameterIndex();
        if (ranged == nullptr || !juce::isPositiveAndBelow(index, parameters.size()))
            continue;
        auto& watched = watchedByIndex[static_cast<size_t>(index)];
        watched.id = ranged->getParameterID();
        // The tree's own copy of the value, which its timer compares with what the state holds.
        watched.value = tree->getRawParameterValue(watched.id);
    }

    // Told after the parameter's own listeners, the tree's among them, so its copy is up to date.
    tree->processor.addListener(this);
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

juce::ValueTree EditHistory::entryFor(Watched& watched)
{
    // The tree may have been given a new state since the entry was found.
    if (!watched.entry.isValid() || watched.entry.getParent() != tree->state)
        watched.entry = tree->state.getChildWithProperty(idProperty, watched.id);
    return watched.entry;
}

EditHistory::Watched* EditHistory::watchedOnMessageThread(int parameterIndex)
{
    // Values set on other threads (the host's automation, mapped controllers) reach the tree on its timer.
    if (!onMessageThread() || tree == nullptr ||
        !juce::isPositiveAndBelow(parameterIndex, static_cast<int>(watchedByIndex.size())))
        return nullptr;
    auto& watched = watchedByIndex[static_cast<size_t>(parameterIndex)];
    return watched.value != nullptr ? &watched : nullptr;
}

void EditHistory::audioProcessorParameterChanged(juce::AudioProcessor*, int parameterIndex, float)
{
    auto* watched = watchedOnMessageThread(parameterIndex);
    if (watched == nullptr)
        return;

    auto entry = entryFor(*watched);
    if (!entry.isValid())
        return;

    const float value = watched->value->load();
    const auto* stored = entry.getPropertyPointer(valueProperty);
    if (stored != nullptr && static_cast<float>(*stored) == value)
        return;

    const float before = stored != nullptr ? static_cast<float>(*stored) : value;
    write(entry, value);
    // An undo or redo sets the values it holds through the state itself; a value it did not hold is kept
    // where it cannot become a step. A gesture's values are recorded when it ends.
    if (!isPerformingUndoRedo() && !watched->inGesture)
        performInStep(this, std::make_unique<ValueStep>(entry, before, value));
}

void EditHistory::write(juce::ValueTree& entry, float value)
{
    entry.setPropertyExcludingListener(stateListener, valueProperty, value, nullptr);
}

void EditHistory::audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int parameterIndex)
{
    auto* watched = watchedOnMessageThread(parameterIndex);
    if (watched == nullptr)
        return;

    if (watched->inGesture)
        endGesture(*watched);
    const auto entry = entryFor(*watched);
    watched->valueAtGestureStart =
        entry.isValid() ? static_cast<float>(entry[valueProperty]) : watched->value->load();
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
    auto entry = entryFor(watched);
    const float value = watched.value->load();
    if (!entry.isValid() || value == watched.valueAtGestureStart)
        return;

    write(entry, value);
    if (!isPerformingUndoRedo())
        performInStep(this, std::make_unique<ValueStep>(entry, watched.valueAtGestureStart, value));
}

void EditHistory::noteRecorded() noexcept
{
    if (refreshDepth > 0)
        endWhenRefreshCloses = true;
}

void EditHistory::endHere()
{
    if (tree != nullptr)
    {
        for (auto& watched : watchedByIndex)
        {
            if (watched.value == nullptr)
                continue;
            auto entry = entryFor(watched);
            const float value = watched.value->load();
            if (entry.isValid() && static_cast<float>(entry[valueProperty]) != value)
                write(entry, value);
        }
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
    // Off the message thread the history is not touched: work there hands its end over to that thread.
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
