/*
 * Keeps a searchable, sortable index of patch entries, each known by a slot number that points
 * into parallel arrays. An entry's properties are gathered by keysOf and spread over the arrays by
 * store, which appends names and numbered tags to shared pools and turns tag texts into ids. Two
 * structures stand on top: byRank with its ranks for name order, and an open-addressed hash table
 * for lookup by exact name. Both read the stored name, so store must run before a slot is placed
 * in either. Removed slots are only marked dead, and new entries take the next number.
 */
#include "gui/browser/LibraryIndex.h"

#include "patches/PatchIdentifiers.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace
{
// Room between the ranks of neighbouring names, for names added later.
constexpr std::int64_t rankStep = std::int64_t{1} << 24;

// The number of a numbered tag property (key + decimal digits), or -1 for any other property.
int indexTagNumber(const juce::String& property, const juce::String& key)
{
    // The length test turns away the bare key, which has no number. For a key "tag", "tag12" gives
    // 12, while "tag" and "tag1b" give -1.
    if (property.length() <= key.length() || !property.startsWith(key))
        return -1;
    const auto digits = property.substring(key.length());
    return digits.containsOnly("0123456789") ? digits.getIntValue() : -1;
}
} // namespace

// What keysOf reads from one entry, held apart from the arrays so that reread can compare the new
// name with the old before anything is overwritten.
struct LibraryIndex::Keys
{
    juce::String name;
    TagId collection = noTag, category = noTag;
    // Numbered tags with their numbers, as the entry has them.
    std::vector<std::pair<int, TagId>> types, timbres;
    bool favourite = false;
    // Stays -1 for an entry without the property; negative values are raised to -1 as well.
    int alpha = -1;
    // Each element is listed because std::array would set those left out to zero, not to noTag. A
    // new field needs another noTag here.
    std::array<TagId, numFields> fields{noTag, noTag, noTag, noTag, noTag};
};

LibraryIndex::LibraryIndex()
{
    // Even an empty index needs its table: lookups mask with the table's size less one and stop at
    // an empty cell.
    rehash();
}

LibraryIndex::LibraryIndex(const juce::Array<juce::ValueTree>& toIndex)
{
    // Room for the entries saved later, so that the first saves after a read (on the message thread) do not
    // move every array.
    const auto count = static_cast<size_t>(toIndex.size());
    // For 1600 entries this is 1600 + 100 + 64 = 1764 places.
    const auto room = count + count / 16 + 64;
    for (auto* v : {&nameStart, &collection, &category, &alpha, &tagStart})
        v->reserve(room);
    entries.reserve(room);
    live.reserve(room);
    flags.reserve(room);
    rank.reserve(room);
    tagCounts.reserve(room);
    fields.reserve(room * numFields);
    for (const auto& entry : toIndex)
    {
        const auto slot = numSlots();
        entries.push_back(entry);
        live.push_back(1);
        ++liveCount;
        store(slot, keysOf(entry));
    }
    // The texts and tags were appended as they came: what they hold, with the same room.
    names.shrink_to_fit();
    names.reserve(names.size() + names.size() / 16 + 1024);
    tagPool.shrink_to_fit();
    tagPool.reserve(tagPool.size() + tagPool.size() / 16 + 256);
    // Ranking all names in one sort spares placing them one at a time. It replaces the zero ranks
    // that store left behind.
    rankAll();
    rehash();
}

LibraryIndex::~LibraryIndex() = default;

LibraryIndex::TagId LibraryIndex::intern(const juce::String& text)
{
    if (text.isEmpty())
        return noTag;
    const auto found = tagIds.find(text);
    if (found != tagIds.end())
        return found->second;
    // The id is the text's position in tagTexts, so the list and the map must grow together.
    // Nothing here takes a text out again, which keeps ids held by other slots valid.
    const auto id = static_cast<TagId>(tagTexts.size());
    tagTexts.push_back(text);
    tagIds.emplace(text, id);
    return id;
}

LibraryIndex::TagId LibraryIndex::findTag(const juce::String& text) const
{
    // Looks up without adding. An unknown text and an empty one both give noTag, as intern never
    // enters the empty text.
    const auto found = tagIds.find(text);
    return found != tagIds.end() ? found->second : noTag;
}

LibraryIndex::Keys LibraryIndex::keysOf(const juce::ValueTree& entry)
{
    // One pass over the entry's properties: looking each key up would walk them once per key.
    static const auto typesKey = PatchIds::types.toString();
    static const auto timbresKey = PatchIds::timbres.toString();
    Keys keys;
    for (int i = 0; i < entry.getNumProperties(); ++i)
    {
        const auto property = entry.getPropertyName(i);
        const auto& value = entry[property];
        // A macro label's position in macroLabelIds is added to Field::macroLabel1, so those
        // fields must follow one another in the same order as the ids.
        if (property == PatchIds::name)
            keys.name = value.toString();
        else if (property == PatchIds::collection)
            keys.collection = intern(value.toString());
        else if (property == PatchIds::category)
            keys.category = intern(value.toString());
        else if (property == PatchIds::favourite)
            keys.favourite = static_cast<bool>(value);
        else if (property == PatchIds::alpha)
            keys.alpha = juce::jmax(-1, static_cast<int>(value));
        else if (property == PatchIds::author)
            keys.fields[static_cast<size_t>(Field::author)] = intern(value.toString());
        else if (const auto label =
                     std::find(PatchIds::macroLabelIds.begin(), PatchIds::macroLabelIds.end(), property);
                 label != PatchIds::macroLabelIds.end())
            keys.fields[static_cast<size_t>(Field::macroLabel1) +
                        static_cast<size_t>(label - PatchIds::macroLabelIds.begin())] =
                intern(value.toString());
        else if (const auto& text = property.toString(); text.startsWithChar('t'))
        {
            // Only names starting with t get this far, which spares the rest two prefix tests. A
            // numbered key with another first letter would not be read.
            if (const auto n = indexTagNumber(text, typesKey); n >= 0)
                keys.types.emplace_back(n, intern(value.toString()));
            else if (const auto m = indexTagNumber(text, timbresKey); m >= 0)
                keys.timbres.emplace_back(m, intern(value.toString()));
        }
    }
    // The entry may hold its properties in any order. The counts made in store describe leading
    // runs, which exist only once the tags are sorted by number.
    for (auto* tags : {&keys.types, &keys.timbres})
        std::sort(tags->begin(), tags->end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return keys;
}

void LibraryIndex::store(Slot slot, Keys&& keys)
{
    // Serves new slots and rereads alike. A reread appends its name and tags again and moves the
    // starts to them; the former ones stay in the pools unused. Appending may move the pools, so
    // pointers into them do not outlive a call.
    const auto at = static_cast<size_t>(slot);
    const auto put = [at](auto& v, auto value)
    {
        if (v.size() <= at)
            v.resize(at + 1);
        v[at] = value;
    };
    // Taken before the bytes are appended: after "Bass" and its zero in an empty pool, the next
    // name starts at 5.
    put(nameStart, static_cast<int>(names.size()));
    const auto* bytes = keys.name.toRawUTF8();
    // The extra byte is the terminating zero, which lets the comparisons below use the pool as C
    // strings.
    names.insert(names.end(), bytes, bytes + std::strlen(bytes) + 1);
    put(collection, keys.collection);
    put(category, keys.category);
    put(alpha, keys.alpha);
    put(flags, static_cast<std::uint8_t>(keys.favourite ? favouriteFlag : 0));
    if (fields.size() < (at + 1) * numFields)
        fields.resize((at + 1) * numFields);
    std::copy(keys.fields.begin(), keys.fields.end(),
              fields.begin() + static_cast<std::ptrdiff_t>(at * numFields));
    // Only a placeholder. The caller must set the real rank afterwards, by rankAll,
    // placeInRankOrder or, for an unchanged name, from a saved copy.
    put(rank, std::int64_t{0});

    put(tagStart, static_cast<int>(tagPool.size()));
    TagCounts counts;
    const auto pool = [this](const std::vector<std::pair<int, TagId>>& tags, std::uint16_t& all,
                             std::uint16_t& upToGap, std::uint16_t& belowTen)
    {
        // For tags numbered 0, 1, 3 and 12, all is 4, upToGap is 2 because the third tag is not
        // number 2, and belowTen is 3. A number held twice also ends the run up to the gap.
        all = static_cast<std::uint16_t>(tags.size());
        upToGap = 0;
        while (upToGap < all && tags[upToGap].first == upToGap)
            ++upToGap;
        belowTen = 0;
        while (belowTen < all && tags[belowTen].first < 10)
            ++belowTen;
        for (const auto& tag : tags)
            tagPool.push_back(tag.second);
    };
    // Types go in before timbres; numberedTags finds the timbres by stepping over the types.
    pool(keys.types, counts.types, counts.typesUpToGap, counts.typesBelowTen);
    pool(keys.timbres, counts.timbres, counts.timbresUpToGap, counts.timbresBelowTen);
    put(tagCounts, counts);
}

std::vector<LibraryIndex::Slot> LibraryIndex::liveSlots() const
{
    std::vector<Slot> slots;
    slots.reserve(static_cast<size_t>(liveCount));
    for (Slot slot = 0; slot < numSlots(); ++slot)
        if (live[static_cast<size_t>(slot)] != 0)
            slots.push_back(slot);
    return slots;
}

juce::String LibraryIndex::nameOf(Slot slot) const
{
    return juce::String::fromUTF8(nameBytes(slot));
}

bool LibraryIndex::nameContainsIgnoreCase(Slot slot, const juce::String& text) const
{
    // Searches the pooled bytes directly, without making a String for each slot tested.
    return juce::CharacterFunctions::indexOfIgnoreCase(juce::CharPointer_UTF8(nameBytes(slot)),
                                                       text.getCharPointer()) >= 0;
}

bool LibraryIndex::sameName(Slot a, Slot b) const
{
    return std::strcmp(nameBytes(a), nameBytes(b)) == 0;
}

int LibraryIndex::compareNames(Slot a, Slot b) const
{
    // Names that differ only in case share a rank and compare as 0 here, whereas sameName tells
    // them apart. Ranks are kept up for live slots only.
    const auto ra = rank[static_cast<size_t>(a)], rb = rank[static_cast<size_t>(b)];
    return ra < rb ? -1 : (ra > rb ? 1 : 0);
}

LibraryIndex::TagId LibraryIndex::tagOf(Slot slot, Column column) const
{
    // Every column other than collection reads the category, so the numbered columns belong to
    // numberedTags.
    return column == Column::collection ? collection[static_cast<size_t>(slot)]
                                        : category[static_cast<size_t>(slot)];
}

LibraryIndex::Tags LibraryIndex::numberedTags(Slot slot, Column column, Reach reach) const
{
    const auto& counts = tagCounts[static_cast<size_t>(slot)];
    // The result points into tagPool and holds only until the next add or reread. A shorter reach
    // just ends sooner, since the tags are in number order.
    const auto* first = tagPool.data() + tagStart[static_cast<size_t>(slot)];
    const auto pick = [reach](int all, int upToGap, int belowTen)
    { return reach == Reach::upToGap ? upToGap : (reach == Reach::belowTen ? belowTen : all); };
    if (column == Column::timbres)
    {
        first += counts.types;
        return {first, first + pick(counts.timbres, counts.timbresUpToGap, counts.timbresBelowTen)};
    }
    return {first, first + pick(counts.types, counts.typesUpToGap, counts.typesBelowTen)};
}

void LibraryIndex::rankAll()
{
    // Sorted once by the texts; names that compare equal share a rank, and stand in the order of their
    // exact texts, then of their slots.
    std::vector<juce::String> lower(static_cast<size_t>(numSlots()));
    // For "Bass 10", "bass 2" and "Bass 2" the order becomes "Bass 2", "bass 2", "Bass 10", with
    // ranks 0, 0 and rankStep: natural order puts 2 before 10, and the exact bytes put B before b.
    byRank.clear();
    for (Slot slot = 0; slot < numSlots(); ++slot)
        if (isLive(slot))
        {
            lower[static_cast<size_t>(slot)] = nameOf(slot).toLowerCase();
            byRank.push_back(slot);
        }
    std::sort(byRank.begin(), byRank.end(),
              [this, &lower](Slot a, Slot b)
              {
                  if (const auto natural =
                          lower[static_cast<size_t>(a)].compareNatural(lower[static_cast<size_t>(b)]);
                      natural != 0)
                      return natural < 0;
                  if (const auto exact = std::strcmp(nameBytes(a), nameBytes(b)); exact != 0)
                      return exact < 0;
                  return a < b;
              });
    std::int64_t next = 0;
    for (size_t i = 0; i < byRank.size(); ++i)
    {
        const auto slot = static_cast<size_t>(byRank[i]);
        if (i > 0 && lower[static_cast<size_t>(byRank[i - 1])].compareNatural(lower[slot]) != 0)
            next += rankStep;
        rank[slot] = next;
    }
}

void LibraryIndex::placeInRankOrder(Slot slot)
{
    // Expects the name to be stored already and the slot to be absent from byRank.
    const auto lower = nameOf(slot).toLowerCase();
    const auto* bytes = nameBytes(slot);
    // Where the slot goes in the order of inNameOrder, and whether its name compares equal to the one's
    // before or after it there.
    const auto compareWith = [&](Slot other, int& natural)
    {
        natural = nameOf(other).toLowerCase().compareNatural(lower);
        if (natural != 0)
            return natural;
        if (const auto exact = std::strcmp(nameBytes(other), bytes); exact != 0)
            return exact;
        return other < slot ? -1 : 1;
    };
    // Finds the first slot that belongs after the new one. This relies on byRank being in exactly
    // the order compareWith tests, the same as in rankAll.
    size_t low = 0, high = byRank.size();
    while (low < high)
    {
        const auto middle = (low + high) / 2;
        int natural = 0;
        if (compareWith(byRank[middle], natural) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    const auto at = static_cast<size_t>(slot);
    // Starting at 1 makes a missing neighbour count as a different name.
    int naturalBefore = 1, naturalAfter = 1;
    if (low > 0)
        compareWith(byRank[low - 1], naturalBefore);
    if (low < byRank.size())
        compareWith(byRank[low], naturalAfter);
    if (naturalBefore == 0)
    {
        rank[at] = rank[static_cast<size_t>(byRank[low - 1])];
    }
    else if (naturalAfter == 0)
    {
        rank[at] = rank[static_cast<size_t>(byRank[low])];
    }
    else
    {
        // Past either end a neighbour is assumed: the first name of an empty index gets 0, and one
        // added at the end gets the last rank plus rankStep.
        const auto before = low > 0 ? rank[static_cast<size_t>(byRank[low - 1])] : -rankStep;
        const auto after =
            low < byRank.size() ? rank[static_cast<size_t>(byRank[low])] : before + 2 * rankStep;
        // Each name put into the same gap can halve it, so a gap of 2^24 takes at least 24 names
        // before it is used up.
        if (after - before < 2)
        {
            // No room left between the two: the ranks are spread again, and the new one goes between.
            respace();
            // Goes one level deep at most: after respace, different ranks lie rankStep apart and
            // the first is 0, so the second try finds room.
            placeInRankOrder(slot);
            return;
        }
        rank[at] = before + (after - before) / 2;
    }
    byRank.insert(byRank.begin() + static_cast<std::ptrdiff_t>(low), slot);
}

void LibraryIndex::respace()
{
    // Works from the old ranks alone, without comparing texts: 0, 0, 1, 2 become 0, 0, rankStep
    // and 2 * rankStep.
    std::int64_t next = 0, previous = 0;
    for (size_t i = 0; i < byRank.size(); ++i)
    {
        auto& r = rank[static_cast<size_t>(byRank[i])];
        if (i > 0 && r != previous)
            next += rankStep;
        // The old rank must be saved before r, a reference into the array, is overwritten; the
        // next slot is compared with it.
        previous = r;
        r = next;
    }
}

void LibraryIndex::takeOutOfRankOrder(Slot slot)
{
    // Must run while the slot still has its true rank, hence before store resets it. The search
    // jumps to the first slot of that rank and walks through those sharing it.
    const auto r = rank[static_cast<size_t>(slot)];
    auto it =
        std::lower_bound(byRank.begin(), byRank.end(), r,
                         [this](Slot s, std::int64_t value) { return rank[static_cast<size_t>(s)] < value; });
    for (; it != byRank.end() && rank[static_cast<size_t>(*it)] == r; ++it)
        if (*it == slot)
        {
            byRank.erase(it);
            return;
        }
    // Reached when the slot is not found under its rank; a full pass then removes it wherever it
    // stands, or does nothing if it is absent.
    byRank.erase(std::remove(byRank.begin(), byRank.end(), slot), byRank.end());
}

std::uint64_t LibraryIndex::hashBytes(const char* bytes)
{
    std::uint64_t hash = 1469598103934665603ull;
    for (; *bytes != 0; ++bytes)
        hash = (hash ^ static_cast<unsigned char>(*bytes)) * 1099511628211ull;
    return hash;
}

void LibraryIndex::placeInTable(Slot slot)
{
    const auto* bytes = nameBytes(slot);
    // The table's size is a power of two, so the mask wraps a place around to the start. The loop
    // ends only at an empty cell, which hashSlot and rehash see to by keeping the table at most
    // half full.
    const auto mask = nameTable.size() - 1;
    for (auto place = static_cast<size_t>(hashBytes(bytes)) & mask;; place = (place + 1) & mask)
    {
        const auto other = nameTable[place];
        if (other < 0)
        {
            nameTable[place] = slot;
            ++namesHashed;
            return;
        }
        // Equal names each take a cell in the same run. Neither remove nor rehash clears the flag,
        // so it can outlast the pair that set it.
        if (other != slot && isLive(other) && std::strcmp(nameBytes(other), bytes) == 0)
            nameHeldTwice = true;
    }
}

void LibraryIndex::hashSlot(Slot slot)
{
    // Filled past half, the table is made again, larger, with every live slot: this one among them.
    if (static_cast<size_t>(namesHashed + 1) * 2 > nameTable.size())
        rehash();
    else
        placeInTable(slot);
}

void LibraryIndex::rehash()
{
    // At most half full once made again (it is made again past half): from a quarter to a half.
    size_t size = 64;
    // Sized by live slots, not by used cells, so cells left by removals and renames drop out and
    // the size may stay as it was: 21 live slots still fit in 64, while 32 need 128.
    while (size < static_cast<size_t>(liveCount) * 2 + 2)
        size *= 2;
    nameTable.assign(size, -1);
    namesHashed = 0;
    for (Slot slot = 0; slot < numSlots(); ++slot)
        if (isLive(slot))
            placeInTable(slot);
}

LibraryIndex::Slot LibraryIndex::findNamed(const juce::String& name) const
{
    const auto* bytes = name.toRawUTF8();
    const auto mask = nameTable.size() - 1;
    Slot first = -1;
    // Walks the whole run instead of stopping at the first match, because a renamed slot may sit
    // behind higher ones and the lowest is wanted. Cells of removed or renamed slots are passed
    // over by the tests, not taken for the end.
    for (auto place = static_cast<size_t>(hashBytes(bytes)) & mask; nameTable[place] >= 0;
         place = (place + 1) & mask)
    {
        const auto slot = nameTable[place];
        if (isLive(slot) && std::strcmp(nameBytes(slot), bytes) == 0 && (first < 0 || slot < first))
            first = slot;
    }
    return first;
}

std::vector<LibraryIndex::Slot> LibraryIndex::slotsNamed(const juce::String& name) const
{
    std::vector<Slot> slots;
    const auto* bytes = name.toRawUTF8();
    const auto mask = nameTable.size() - 1;
    // A slot renamed away and back can hold two cells in one run, so each is checked against those
    // already found.
    for (auto place = static_cast<size_t>(hashBytes(bytes)) & mask; nameTable[place] >= 0;
         place = (place + 1) & mask)
        if (const auto slot = nameTable[place]; isLive(slot) && std::strcmp(nameBytes(slot), bytes) == 0 &&
                                                std::find(slots.begin(), slots.end(), slot) == slots.end())
            slots.push_back(slot);
    std::sort(slots.begin(), slots.end());
    return slots;
}

LibraryIndex::Slot LibraryIndex::slotOf(const juce::ValueTree& entry) const
{
    if (!entry.isValid())
        return -1;
    const auto* bytes = entry[PatchIds::name].toString().toRawUTF8();
    const auto mask = nameTable.size() - 1;
    // ValueTree's == asks whether both refer to the same underlying tree, so an equal copy of an
    // entry is not found.
    for (auto place = static_cast<size_t>(hashBytes(bytes)) & mask; nameTable[place] >= 0;
         place = (place + 1) & mask)
        if (const auto slot = nameTable[place]; isLive(slot) && entries[static_cast<size_t>(slot)] == entry)
            return slot;
    // A name changed in place since the entry was indexed: its slot is found by the entry itself.
    for (Slot slot = 0; slot < numSlots(); ++slot)
        if (isLive(slot) && entries[static_cast<size_t>(slot)] == entry)
            return slot;
    return -1;
}

LibraryIndex::Slot LibraryIndex::add(const juce::ValueTree& entry)
{
    const auto slot = numSlots();
    entries.push_back(entry);
    live.push_back(1);
    ++liveCount;
    // The order matters: store supplies the name that the two calls after it read, and hashSlot
    // may rebuild the table from the live slots.
    store(slot, keysOf(entry));
    placeInRankOrder(slot);
    hashSlot(slot);
    ++changes;
    return slot;
}

void LibraryIndex::remove(Slot slot)
{
    if (!isLive(slot))
        return;
    // The slot's hash cell stays taken, since emptying it would cut off names further along the
    // run. Clearing the entry lets go of its tree.
    takeOutOfRankOrder(slot);
    live[static_cast<size_t>(slot)] = 0;
    entries[static_cast<size_t>(slot)] = {};
    --liveCount;
    ++changes;
}

void LibraryIndex::reread(Slot slot)
{
    if (!isLive(slot))
        return;
    // Copied out now, as store will point the slot at its new name.
    const auto oldName = nameOf(slot);
    auto keys = keysOf(entries[static_cast<size_t>(slot)]);
    const bool renamed = keys.name != oldName;
    const auto oldRank = rank[static_cast<size_t>(slot)];
    // Has to come before store, which resets the rank this search depends on and would leave
    // byRank out of order under the new name.
    if (renamed)
        takeOutOfRankOrder(slot);
    store(slot, std::move(keys));
    if (renamed)
    {
        placeInRankOrder(slot);
        // The cell under the old name remains, but no longer matches it, because lookups compare
        // the slot's current name.
        hashSlot(slot);
    }
    else
    {
        // With the name unchanged, its place in byRank and its hash cell still hold; only the rank
        // that store zeroed has to be put back.
        rank[static_cast<size_t>(slot)] = oldRank;
    }
    // Counted even if the entry's values turn out to be the same as before.
    ++changes;
}
