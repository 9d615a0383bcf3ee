#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <vector>

/**
    The cache's copies of the library's entries, in library order, held in runs of a few hundred that a write
    in the background shares rather than copies: taking a copy of thousands of copies takes each of them in
    hand, a pass over objects strewn over the heap, where sharing the runs touches only the runs. A change
    copies the one run it falls in when a write still shares it. The copies themselves are never changed once
    made (each is replaced whole), so a write may read them on its own thread. A run once lent to a snapshot
    is never changed again, whoever still holds it: it is copied first.

    One thread changes the copies; a snapshot may go to any thread.
*/
class LibraryCacheCopies
{
public:
    using Run = juce::Array<juce::ValueTree>;
    using Snapshot = std::vector<std::shared_ptr<const Run>>;

    LibraryCacheCopies() = default;
    explicit LibraryCacheCopies(const juce::Array<juce::ValueTree>& copies);

    int size() const noexcept { return count; }
    bool isEmpty() const noexcept { return count == 0; }

    void add(juce::ValueTree copy);
    void set(int index, juce::ValueTree copy);
    void insert(int index, juce::ValueTree copy);
    void remove(int index);
    // Keeps the copies whose place is not marked in goes (one mark a copy), in order; runs with no mark are
    // kept as they are. Answers the runs let go of, to be freed where the caller likes.
    std::shared_ptr<void> removeMarked(const std::vector<bool>& goes);

    // The copies, in order, as they are now: any thread may read them.
    Snapshot snapshot();
    // All the copies in one list.
    juce::Array<juce::ValueTree> flattened() const;

private:
    static constexpr int runLength = 256;
    // The run holding the index and the index's place in it; an index at the end gives the last run.
    std::pair<size_t, int> locate(int index) const;
    Run& own(size_t run);

    std::vector<std::shared_ptr<Run>> runs;
    // Whether each run was lent to a snapshot.
    std::vector<bool> lent;
    int count = 0;
};
