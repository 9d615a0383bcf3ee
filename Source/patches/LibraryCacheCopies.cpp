/*
 * Keeps an ordered list as a sequence of shared runs, so that handing it to a reader costs one
 * pointer a run. Taking a snapshot marks the runs as lent, and a later edit first swaps a lent run
 * for a private duplicate, leaving the reader's run untouched. The lent flags run parallel to the
 * runs, so both must gain and lose elements at the same position. Runs vary in length, so a place
 * is found by walking them, and none is left empty.
 */
#include "patches/LibraryCacheCopies.h"

#include <algorithm>

LibraryCacheCopies::LibraryCacheCopies(const juce::Array<juce::ValueTree>& copies)
{
    for (const auto& copy : copies)
        add(copy);
}

std::pair<size_t, int> LibraryCacheCopies::locate(int index) const
{
    // The end index is allowed: with runs of 256 and 100, index 300 gives run 1, place 44, and
    // index 356 gives run 1, place 100.
    jassert(index >= 0 && index <= count && !runs.empty());
    for (size_t run = 0; run < runs.size(); ++run)
    {
        const auto length = runs[run]->size();
        if (index < length || run + 1 == runs.size())
            return {run, index};
        index -= length;
    }
    return {0, 0};
}

LibraryCacheCopies::Run& LibraryCacheCopies::own(size_t run)
{
    if (lent[run])
    {
        // Only the pointer held here is replaced; snapshots keep the old run. The duplicate holds
        // handles to the same trees, not deep copies.
        runs[run] = std::make_shared<Run>(*runs[run]);
        lent[run] = false;
    }
    return *runs[run];
}

void LibraryCacheCopies::add(juce::ValueTree copy)
{
    // Inserts can leave the last run longer than runLength, hence the test for at least that
    // length.
    if (runs.empty() || runs.back()->size() >= runLength)
    {
        runs.push_back(std::make_shared<Run>());
        lent.push_back(false);
        runs.back()->ensureStorageAllocated(runLength);
    }
    own(runs.size() - 1).add(std::move(copy));
    ++count;
}

void LibraryCacheCopies::set(int index, juce::ValueTree copy)
{
    if (index < 0 || index >= count)
        return;
    const auto [run, place] = locate(index);
    own(run).set(place, std::move(copy));
}

void LibraryCacheCopies::insert(int index, juce::ValueTree copy)
{
    if (index < 0 || index >= count)
    {
        add(std::move(copy));
        return;
    }
    const auto [run, place] = locate(index);
    own(run).insert(place, std::move(copy));
    ++count;
    // A run grown past twice its length is split, so a change never copies much.
    if (runs[run]->size() >= 2 * runLength)
    {
        auto second = std::make_shared<Run>();
        // At 512 copies, the first 256 stay and the other 256 move to a new run directly behind,
        // which keeps the order.
        second->addArray(*runs[run], runLength);
        runs[run]->removeRange(runLength, runs[run]->size() - runLength);
        runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(run) + 1, std::move(second));
        lent.insert(lent.begin() + static_cast<std::ptrdiff_t>(run) + 1, false);
    }
}

void LibraryCacheCopies::remove(int index)
{
    if (index < 0 || index >= count)
        return;
    const auto [run, place] = locate(index);
    own(run).remove(place);
    --count;
    if (runs[run]->isEmpty())
    {
        runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(run));
        lent.erase(lent.begin() + static_cast<std::ptrdiff_t>(run));
    }
}

std::shared_ptr<void> LibraryCacheCopies::removeMarked(const std::vector<bool>& goes)
{
    std::vector<std::shared_ptr<Run>> kept;
    std::vector<bool> keptLent;
    auto gone = std::make_shared<std::vector<std::shared_ptr<Run>>>();
    int start = 0;
    count = 0;
    for (size_t r = 0; r < runs.size(); ++r)
    {
        const auto& run = runs[r];
        const auto length = run->size();
        bool anyGoes = false;
        // Marks are looked up by the index before removal; a place past the end of goes counts as
        // unmarked.
        for (int i = 0; i < length && !anyGoes; ++i)
            anyGoes = static_cast<size_t>(start + i) < goes.size() && goes[static_cast<size_t>(start + i)];
        if (!anyGoes)
        {
            // An untouched run may still be in a snapshot, so its flag goes with it.
            kept.push_back(run);
            keptLent.push_back(lent[r]);
        }
        else
        {
            auto staying = std::make_shared<Run>();
            for (int i = 0; i < length; ++i)
                if (static_cast<size_t>(start + i) >= goes.size() || !goes[static_cast<size_t>(start + i)])
                    staying->add(run->getReference(i));
            if (!staying->isEmpty())
            {
                kept.push_back(std::move(staying));
                keptLent.push_back(false);
            }
            gone->push_back(run);
        }
        start += length;
    }
    runs = std::move(kept);
    lent = std::move(keptLent);
    for (const auto& run : runs)
        count += run->size();
    return gone;
}

LibraryCacheCopies::Snapshot LibraryCacheCopies::snapshot()
{
    // The flags stay set even after the snapshot is gone, until own() replaces the run.
    std::fill(lent.begin(), lent.end(), true);
    return Snapshot(runs.begin(), runs.end());
}

juce::Array<juce::ValueTree> LibraryCacheCopies::flattened() const
{
    juce::Array<juce::ValueTree> all;
    all.ensureStorageAllocated(count);
    for (const auto& run : runs)
        all.addArray(*run);
    return all;
}
