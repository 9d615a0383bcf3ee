#pragma once

#include "gui/browser/LibraryIndex.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <memory>
#include <vector>

class LibraryPicture;
class TKJuce_UniversalPatchManager;

// Keeps the library's index (LibraryIndex) in step with the library's tree: each change of the tree is noted
// as it happens and taken into the index when the index is next read (or at the end of that turn of the
// message loop), an entry at a time, so that a save, a
// mark or a deletion costs the browser what it changed. A library replaced whole (a read, a refresh) takes
// the index its read made on its own thread, when the library is still as read; otherwise the index is made
// again from the library.
//
// The library's picture holds one for as long as it lives, made by the first browser (of), so that a browser
// opened later finds the index as the library is, and every instance that shows the picture shares it.
// Message thread only.
class LibraryIndexKeeper : private juce::ValueTree::Listener, private juce::AsyncUpdater
{
public:
    explicit LibraryIndexKeeper(LibraryPicture& picture);
    ~LibraryIndexKeeper() override;

    // The keeper of the manager's library picture, made at the first call.
    static LibraryIndexKeeper& of(TKJuce_UniversalPatchManager& manager);

    // Lets reads make the index of what they read on their own threads (LibraryPicture's
    // prepareForBrowsing); done once, before the first read of a process.
    static void prepareIndexesWhereLibrariesAreRead();

    // The index as the library is now.
    const LibraryIndex& index();

    // Counts the indexes made whole: slots of one mean nothing in another. A view that keeps slots keeps
    // the generation they belong to.
    juce::uint64 generation() const { return indexesMade; }

    // The slot an entry had when it left the library, among the last few that left; -1 when it is not
    // among them.
    LibraryIndex::Slot formerSlotOf(const juce::ValueTree& entry) const;

private:
    void valueTreeChildAdded(juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved(juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildOrderChanged(juce::ValueTree& parent, int oldIndex, int newIndex) override;
    void valueTreeRedirected(juce::ValueTree& tree) override;
    // Takes what changed in while the entries it reads are fresh, at the end of the message loop's turn.
    void handleAsyncUpdate() override;

    // The index made again from the library: the read's own, else from its entries here.
    void indexWholeLibrary();
    void replaceIndex(std::shared_ptr<LibraryIndex> next);
    void apply();
    // The library was emptied and filled again: the entries that came back keep their slots (they come back
    // in their order, and are found by comparing the entries themselves, not reading them), those that did
    // not are removed, and new ones at the end are added. False when the refill is something else (new
    // entries among those that came back): the index is then made again whole.
    bool followRefill();
    void noteDeparted(const juce::ValueTree& entry, LibraryIndex::Slot slot);

    LibraryPicture& picture;
    std::shared_ptr<LibraryIndex> current;

    // What changed since the index was last brought up to date, in order.
    struct Change
    {
        enum Kind
        {
            added,
            removed,
            changed
        } kind;
        juce::ValueTree entry;
    };
    std::vector<Change> pending;
    // The library was reordered (or the index never made) since: the index is made again whole.
    bool wholeAgain = true;
    // The library was emptied since, and these entries appended to it after.
    bool refilling = false;
    std::vector<juce::ValueTree> refill;

    juce::uint64 indexesMade = 0;

    // The entries that left last, with their slots.
    std::vector<std::pair<juce::ValueTree, LibraryIndex::Slot>> departed;

    JUCE_DECLARE_NON_COPYABLE(LibraryIndexKeeper)
};
