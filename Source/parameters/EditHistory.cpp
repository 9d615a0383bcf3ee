#include "EditHistory.h"

#include "AudioThread.h"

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

void EditHistory::perform(juce::UndoManager* undoManager, std::unique_ptr<juce::UndoableAction> action)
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

void EditHistory::audioProcessorParameterChanged(juce::AudioProcessor*, int parameterIndex, float)
{
    // Values set on other threads (the host's automation, mapped controllers) reach the tree on its timer.
    if (!onMessageThread() || tree == nullptr ||
        !juce::isPositiveAndBelow(parameterIndex, static_cast<int>(watchedByIndex.size())))
        return;

    auto& watched = watchedByIndex[static_cast<size_t>(parameterIndex)];
    if (watched.value == nullptr)
        return;

    auto entry = entryFor(watched);
    if (!entry.isValid())
        return;

    const float value = watched.value->load();
    if (const auto* stored = entry.getPropertyPointer(valueProperty);
        stored != nullptr && static_cast<float>(*stored) == value)
        return;

    // An undo or redo sets the values it holds through the state itself; a value it did not hold is
    // written where it cannot become a step.
    if (isPerformingUndoRedo())
    {
        entry.setProperty(valueProperty, value, nullptr);
        return;
    }

    entry.setProperty(valueProperty, value, this);
    noteRecorded();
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
                entry.setProperty(valueProperty, value, nullptr);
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
