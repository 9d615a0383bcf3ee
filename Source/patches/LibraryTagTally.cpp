/*
 * Gathers the distinct tag and suggestion texts of a set of patch entries. A Walk pairs property
 * keys with gatherers, and each gatherer appends straight into one list of the tally it was given,
 * so that tally must stay in place while the walk reads. Feeding entries in library order is what
 * fixes the order of the lists. tagsOf takes the same path for a single column, with one gatherer
 * and no tally.
 */
#include "patches/LibraryTagTally.h"

#include "patches/PatchIdentifiers.h"

#include <unordered_set>
#include <utility>

namespace
{
// The distinct values of one list, gathered as the walk meets them.
class Gatherer
{
public:
    Gatherer(std::vector<juce::String>& valuesToFill, bool leaveOutInit)
        : values(valuesToFill)
        , hideInit(leaveOutInit)
    {
    }

    void consider(const juce::var* value)
    {
        // An entry without the property gives null. It is passed over without ending the read, so
        // with types0 and types2 but no types1 both tags are gathered.
        if (value == nullptr)
            return;
        auto text = value->toString();
        // Neighbouring patches mostly share their tags (a collection's files are read together): the last
        // text met was decided already, and comparing with it spares the set's hashing.
        if (text.isEmpty() || text == last)
            return;
        last = text;
        // The last text is stored before this test, so a run of hidden "Init" values is also cut
        // short by the comparison above. For Bass, Bass, Pad, Bass the second is stopped by last
        // and the fourth by seen, leaving Bass, Pad.
        if ((!hideInit || text != PatchIds::Init.toString()) && seen.insert(text).second)
            values.push_back(std::move(text));
    }

private:
    std::vector<juce::String>& values;
    const bool hideInit;
    std::unordered_set<juce::String> seen;
    juce::String last;
};

struct Key
{
    juce::Identifier property;
    // An index into Walk::gatherers; the ten numbered keys of a multi-tag column share one, so a
    // tag found under two numbers is listed once.
    size_t gatherer;
};

// The keys of every list, in the order an entry is read, and a gatherer for each list.
struct Walk
{
    std::vector<Key> keys;
    std::vector<Gatherer> gatherers;

    explicit Walk(LibraryTagTally& tally)
    {
        gatherers.reserve(LibraryTagTally::numColumns + LibraryTagTally::numMenus);
        // Rows must follow the order of the Column enum, since the row index also picks the list
        // in tally.tags.
        const std::pair<juce::Identifier, bool> columns[LibraryTagTally::numColumns] = {
            {PatchIds::collection, false},
            {PatchIds::category, false},
            {PatchIds::types, true},
            {PatchIds::timbres, true}};
        for (size_t c = 0; c < LibraryTagTally::numColumns; ++c)
        {
            gatherers.emplace_back(tally.tags[c], true);
            for (const auto& key : LibraryTagTally::keysOf(columns[c].first, columns[c].second))
                keys.push_back({key, c});
        }
        const juce::Identifier menus[LibraryTagTally::numMenus] = {
            PatchIds::author, PatchIds::macro_label1, PatchIds::macro_label2, PatchIds::macro_label3,
            PatchIds::macro_label4};
        for (size_t m = 0; m < LibraryTagTally::numMenus; ++m)
        {
            gatherers.emplace_back(tally.suggestions[m], false);
            // Menu gatherers come after the four column ones, so author gets index 4 and the last
            // macro label 8.
            keys.push_back({menus[m], gatherers.size() - 1});
        }
    }

    void read(const juce::ValueTree& entry)
    {
        for (const auto& key : keys)
            gatherers[key.gatherer].consider(entry.getPropertyPointer(key.property));
    }
};
} // namespace

std::vector<juce::Identifier> LibraryTagTally::keysOf(const juce::Identifier& property, bool multi)
{
    if (!multi)
        return {property};
    std::vector<juce::Identifier> keys;
    // For types this gives types0 to types9.
    for (int n = 0; n < numberedTags; ++n)
        keys.emplace_back(property.toString() + juce::String(n));
    return keys;
}

LibraryTagTally LibraryTagTally::ofLibrary(const juce::ValueTree& library)
{
    LibraryTagTally tally;
    Walk walk(tally);
    for (const auto& entry : library)
        walk.read(entry);
    return tally;
}

LibraryTagTally LibraryTagTally::ofEntries(const juce::Array<juce::ValueTree>& entries)
{
    LibraryTagTally tally;
    Walk walk(tally);
    for (const auto& entry : entries)
        walk.read(entry);
    return tally;
}

std::vector<juce::String> LibraryTagTally::tagsOf(const juce::ValueTree& library,
                                                  const juce::Identifier& property, bool multi)
{
    std::vector<juce::String> tags;
    Gatherer gatherer(tags, true);
    const auto keys = keysOf(property, multi);
    for (const auto& entry : library)
        for (const auto& key : keys)
            gatherer.consider(entry.getPropertyPointer(key));
    return tags;
}
