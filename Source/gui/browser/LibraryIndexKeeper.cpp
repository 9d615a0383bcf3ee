#include "gui/browser/LibraryIndexKeeper.h"

#include "patches/LibraryPicture.h"
#include "patches/PatchIdentifiers.h"
#include "patches/TKJuce_UniversalPatchManager.h"

#include <algorithm>

namespace
{
// How many entries that left the library are remembered with their slots: a save replaces one, and the
// browser follows it at once.
constexpr size_t departedKept = 16;

// Whether the index reads the property (a change of any other leaves it as it is).
bool keeperIndexReads(const juce::Identifier& property)
{
    if (property == PatchIds::name || property == PatchIds::collection || property == PatchIds::category ||
        property == PatchIds::favourite || property == PatchIds::alpha)
        return true;
    const auto& text = property.toString();
    return text.startsWith(PatchIds::types.toString()) || text.startsWith(PatchIds::timbres.toString());
}

// Every read of the process makes the index of what it read, on its own thread, from the first read on.
const bool keeperHookInstalled = []
{
    LibraryIndexKeeper::prepareIndexesWhereLibrariesAreRead();
    return true;
}();
} // namespace

void LibraryIndexKeeper::prepareIndexesWhereLibrariesAreRead()
{
    LibraryPicture::prepareForBrowsing() =
        [](const juce::Array<juce::ValueTree>& entries) -> std::shared_ptr<void>
    { return std::make_shared<LibraryIndex>(entries); };
}

LibraryIndexKeeper::LibraryIndexKeeper(LibraryPicture& libraryPicture)
    : picture(libraryPicture)
{
    juce::ignoreUnused(keeperHookInstalled);
    picture.tree.addListener(this);
}

LibraryIndexKeeper::~LibraryIndexKeeper()
{
    cancelPendingUpdate();
    picture.tree.removeListener(this);
    replaceIndex(nullptr);
}

LibraryIndexKeeper& LibraryIndexKeeper::of(TKJuce_UniversalPatchManager& manager)
{
    auto& picture = manager.libraryDatabase.picture();
    if (picture.browserView == nullptr)
        picture.browserView = std::make_shared<LibraryIndexKeeper>(picture);
    return *static_cast<LibraryIndexKeeper*>(picture.browserView.get());
}

const LibraryIndex& LibraryIndexKeeper::index()
{
    if (current == nullptr || wholeAgain || refilling || !pending.empty())
        apply();
    return *current;
}

LibraryIndex::Slot LibraryIndexKeeper::formerSlotOf(const juce::ValueTree& entry) const
{
    for (const auto& [former, slot] : departed)
        if (former == entry)
            return slot;
    return -1;
}

void LibraryIndexKeeper::valueTreeChildAdded(juce::ValueTree& parent, juce::ValueTree& child)
{
    if (parent != picture.tree || wholeAgain)
        return;
    // The library appends; an entry put anywhere else makes the index again.
    if (parent.getChild(parent.getNumChildren() - 1) != child)
    {
        wholeAgain = true;
        return;
    }
    if (refilling)
        refill.push_back(child);
    else
        pending.push_back({Change::added, child});
    triggerAsyncUpdate();
}

void LibraryIndexKeeper::valueTreeChildRemoved(juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (parent != picture.tree || wholeAgain)
        return;
    if (refilling)
    {
        // One of the entries appended since goes again (a save replaced it).
        if (const auto at = std::find(refill.begin(), refill.end(), child); at != refill.end())
            refill.erase(at);
        else
            wholeAgain = true;
        return;
    }
    // An emptied library is about to be filled again (a read, or the entries that stay after a deletion):
    // what was added or removed before does not matter any more, what changed in place does.
    if (parent.getNumChildren() == 0)
    {
        refilling = true;
        refill.clear();
        pending.erase(std::remove_if(pending.begin(), pending.end(),
                                     [](const Change& c) { return c.kind != Change::changed; }),
                      pending.end());
        return;
    }
    pending.push_back({Change::removed, child});
    triggerAsyncUpdate();
}

void LibraryIndexKeeper::valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property)
{
    if (wholeAgain || tree.getParent() != picture.tree || !keeperIndexReads(property))
        return;
    // An entry's properties change one after another: it is read again once.
    if (!pending.empty() && pending.back().kind == Change::changed && pending.back().entry == tree)
        return;
    pending.push_back({Change::changed, tree});
    triggerAsyncUpdate();
}

void LibraryIndexKeeper::valueTreeChildOrderChanged(juce::ValueTree& parent, int, int)
{
    if (parent == picture.tree)
        wholeAgain = true;
}

void LibraryIndexKeeper::valueTreeRedirected(juce::ValueTree&)
{
    wholeAgain = true;
}

void LibraryIndexKeeper::handleAsyncUpdate()
{
    if (current != nullptr && (wholeAgain || refilling || !pending.empty()))
        apply();
}

void LibraryIndexKeeper::noteDeparted(const juce::ValueTree& entry, LibraryIndex::Slot slot)
{
    if (departed.size() == departedKept)
        departed.erase(departed.begin());
    departed.emplace_back(entry, slot);
}

void LibraryIndexKeeper::apply()
{
    const bool whole = current == nullptr || wholeAgain || (refilling && !followRefill());
    refilling = false;
    refill.clear();
    if (whole)
    {
        pending.clear();
        wholeAgain = false;
        departed.clear();
        indexWholeLibrary();
        return;
    }
    auto& index = *current;
    for (const auto& change : pending)
    {
        switch (change.kind)
        {
        case Change::added:
            if (index.slotOf(change.entry) < 0)
                index.add(change.entry);
            break;
        case Change::removed:
            if (const auto slot = index.slotOf(change.entry); slot >= 0)
            {
                index.remove(slot);
                noteDeparted(change.entry, slot);
            }
            break;
        case Change::changed:
            if (const auto slot = index.slotOf(change.entry); slot >= 0)
                index.reread(slot);
            break;
        }
    }
    pending.clear();
}

bool LibraryIndexKeeper::followRefill()
{
    // A read lands whole, with its own index while the library is as read.
    if (auto prepared = std::static_pointer_cast<LibraryIndex>(picture.takeReadForBrowsing()))
    {
        if (prepared->numSlots() == static_cast<int>(refill.size()) &&
            prepared->numLive() == static_cast<int>(refill.size()) &&
            (refill.empty() || (prepared->entryAt(0) == refill.front() &&
                                prepared->entryAt(prepared->numSlots() - 1) == refill.back())))
        {
            replaceIndex(std::move(prepared));
            pending.clear();
            departed.clear();
            return true;
        }
        picture.retire(prepared->takeEntries());
    }

    auto& index = *current;
    std::vector<LibraryIndex::Slot> gone;
    LibraryIndex::Slot next = 0;
    size_t matched = 0;
    for (; matched < refill.size(); ++matched)
    {
        auto slot = next;
        while (slot < index.numSlots() && !(index.isLive(slot) && index.entryAt(slot) == refill[matched]))
            ++slot;
        if (slot == index.numSlots())
            break;
        for (; next < slot; ++next)
            if (index.isLive(next))
                gone.push_back(next);
        next = slot + 1;
    }
    // What did not come back in order must all be new, at the end.
    for (size_t i = matched; i < refill.size(); ++i)
        if (index.slotOf(refill[i]) >= 0)
            return false;
    for (; next < index.numSlots(); ++next)
        if (index.isLive(next))
            gone.push_back(next);
    for (const auto slot : gone)
    {
        noteDeparted(index.entryAt(slot), slot);
        index.remove(slot);
    }
    for (size_t i = matched; i < refill.size(); ++i)
        index.add(refill[i]);
    return true;
}

void LibraryIndexKeeper::indexWholeLibrary()
{
    const auto& library = picture.tree;
    const auto count = library.getNumChildren();
    // The read's own index serves while the library is as read: it holds the same entries in the same order.
    if (auto prepared = std::static_pointer_cast<LibraryIndex>(picture.takeReadForBrowsing());
        prepared != nullptr && prepared->numSlots() == count && prepared->numLive() == count &&
        (count == 0 || (prepared->entryAt(0) == library.getChild(0) &&
                        prepared->entryAt(count - 1) == library.getChild(count - 1))))
    {
        replaceIndex(std::move(prepared));
        return;
    }
    else if (prepared != nullptr)
    {
        picture.retire(prepared->takeEntries());
    }
    juce::Array<juce::ValueTree> entries;
    entries.ensureStorageAllocated(count);
    for (const auto& entry : library)
        entries.add(entry);
    replaceIndex(std::make_shared<LibraryIndex>(entries));
}

void LibraryIndexKeeper::replaceIndex(std::shared_ptr<LibraryIndex> next)
{
    // The index that goes holds every entry it indexed: they are let go of away from the message thread.
    if (current != nullptr)
        picture.retire(current->takeEntries());
    current = std::move(next);
    ++indexesMade;
}
