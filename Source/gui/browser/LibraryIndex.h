#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

// The library's entries as the browser reads them, each once and compactly: its name, its tags as numbers
// of one table of texts, its favourite and alpha flags, and the entry itself, by its slot. The browser's
// views (the columns' filtered sets, the patch list's rows) are lists of slots: filtering, searching and
// sorting read these arrays, never the entries, whose properties lie scattered over the heap (reading a
// tag of each of 50000 entries is a wait for memory at each).
//
// Slots are given in the order entries are indexed and an entry keeps its slot while it is in the library;
// the library only ever appends its entries, so the live slots in slot order are the library's entries in
// its order. Built whole on any thread from a list of entries that nothing changes meanwhile (a read builds
// the index of what it read on its own thread); changed an entry at a time on the message thread.
class LibraryIndex
{
public:
    using Slot = int;
    using TagId = int;
    static constexpr TagId noTag = -1;

    enum class Column
    {
        collection,
        category,
        types,
        timbres
    };

    // The texts the save form suggests, one of each per entry.
    enum class Field
    {
        author,
        macroLabel1,
        macroLabel2,
        macroLabel3,
        macroLabel4
    };
    static constexpr int numFields = 5;

    // How far the numbered tags of an entry are read: up to the first missing number (what the columns
    // match and offer), those numbered below ten (what the save form reads), or all of them (what a
    // deselection removes by).
    enum class Reach
    {
        upToGap,
        belowTen,
        all
    };

    // The numbered tags of an entry for one column (types or timbres), in number order.
    struct Tags
    {
        const TagId* first = nullptr;
        const TagId* last = nullptr;
        const TagId* begin() const { return first; }
        const TagId* end() const { return last; }
        int size() const { return static_cast<int>(last - first); }
    };

    LibraryIndex();
    explicit LibraryIndex(const juce::Array<juce::ValueTree>& entries);
    ~LibraryIndex();

    // Slots given so far, live or not.
    int numSlots() const { return static_cast<int>(entries.size()); }
    int numLive() const { return liveCount; }
    bool isLive(Slot slot) const { return live[static_cast<size_t>(slot)] != 0; }
    // The entry of a slot; invalid once it left the library.
    const juce::ValueTree& entryAt(Slot slot) const { return entries[static_cast<size_t>(slot)]; }
    // The live slots in order.
    std::vector<Slot> liveSlots() const;

    juce::String nameOf(Slot slot) const;
    // The name's text, as UTF-8, ending with a zero.
    const char* nameBytes(Slot slot) const { return names.data() + nameStart[static_cast<size_t>(slot)]; }
    // Whether the name contains the text, ignoring case, as juce::String::containsIgnoreCase answers.
    bool nameContainsIgnoreCase(Slot slot, const juce::String& text) const;
    bool sameName(Slot a, Slot b) const;
    // The natural order of the lower-cased names (juce::String::compareNatural): 0 for names it holds equal.
    int compareNames(Slot a, Slot b) const;
    // A number whose order is that order, for sorting by it.
    std::int64_t nameRank(Slot slot) const { return rank[static_cast<size_t>(slot)]; }
    // The live slots in that order; names it holds equal in the order of their exact texts (as bytes), then
    // of their slots.
    const std::vector<Slot>& inNameOrder() const { return byRank; }
    // Whether two live entries may have one name (the library holds two of a name while it catches up with
    // its files); false guarantees that none do.
    bool mayHoldNameTwice() const { return nameHeldTwice; }
    // A live slot of exactly that name (the first, in order); -1 when none.
    Slot findNamed(const juce::String& name) const;
    // Every live slot of exactly that name, in order.
    std::vector<Slot> slotsNamed(const juce::String& name) const;
    // The live slot holding the entry (the same object); -1 when none.
    Slot slotOf(const juce::ValueTree& entry) const;

    // The tag of a single-tag column (collection, category); noTag for none or an empty text.
    TagId tagOf(Slot slot, Column column) const;
    // The numbered tags of a column (types, timbres) as far as reach reads them. Empty texts stand as noTag.
    Tags numberedTags(Slot slot, Column column, Reach reach) const;
    TagId fieldOf(Slot slot, Field field) const
    {
        return fields[static_cast<size_t>(slot) * numFields + static_cast<size_t>(field)];
    }
    bool isFavourite(Slot slot) const { return (flags[static_cast<size_t>(slot)] & favouriteFlag) != 0; }
    // -1 when the entry has none.
    int alphaOf(Slot slot) const { return alpha[static_cast<size_t>(slot)]; }

    const juce::String& tagText(TagId tag) const { return tagTexts[static_cast<size_t>(tag)]; }
    // noTag when no entry ever had that text.
    TagId findTag(const juce::String& text) const;
    int numTags() const { return static_cast<int>(tagTexts.size()); }

    // Changes, on the message thread: an entry added at the library's end, one that left, one whose
    // properties changed.
    Slot add(const juce::ValueTree& entry);
    void remove(Slot slot);
    void reread(Slot slot);

    // Hands the entries over (to be let go of elsewhere); the index serves no more.
    std::vector<juce::ValueTree> takeEntries() { return std::exchange(entries, {}); }

    // Counts every change, so that a view knows whether what it computed still holds.
    juce::uint64 changeCount() const { return changes; }

private:
    static constexpr std::uint8_t favouriteFlag = 1;

    struct Keys;
    Keys keysOf(const juce::ValueTree& entry);
    void store(Slot slot, Keys&& keys);
    TagId intern(const juce::String& text);

    void rankAll();
    // New ranks along byRank, with room between them again.
    void respace();
    void placeInRankOrder(Slot slot);
    void takeOutOfRankOrder(Slot slot);

    static std::uint64_t hashBytes(const char* bytes);
    void hashSlot(Slot slot);
    void rehash();

    std::vector<juce::ValueTree> entries;
    std::vector<std::uint8_t> live, flags;
    std::vector<int> nameStart;
    std::vector<char> names;
    // Comparable ranks of the names in their natural order, with room between them for names added later;
    // byRank lists the live slots in that order.
    std::vector<std::int64_t> rank;
    std::vector<Slot> byRank;
    std::vector<TagId> collection, category;
    // numFields a slot.
    std::vector<TagId> fields;
    std::vector<int> alpha;
    // Each slot's numbered tags, types then timbres, from tagStart; the counts of each: all, up to the first
    // gap and below ten.
    std::vector<TagId> tagPool;
    std::vector<int> tagStart;
    struct TagCounts
    {
        std::uint16_t types = 0, typesUpToGap = 0, typesBelowTen = 0;
        std::uint16_t timbres = 0, timbresUpToGap = 0, timbresBelowTen = 0;
    };
    std::vector<TagCounts> tagCounts;

    std::vector<juce::String> tagTexts;
    std::unordered_map<juce::String, TagId> tagIds;

    // Slots by the hash of their names, open addressing; -1 marks an empty place.
    std::vector<Slot> nameTable;
    int namesHashed = 0;
    bool nameHeldTwice = false;
    // Places the slot in the table, noting whether a live slot of its name is there already.
    void placeInTable(Slot slot);

    int liveCount = 0;
    juce::uint64 changes = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LibraryIndex)
};
