/*
 * Collects the distinct tags and suggestions of a patch library in a single pass. Each list has a
 * Gatherer that filters and fills it, and each property to read has a Key naming its Gatherer;
 * walk feeds every entry's values through the keys. ofLibrary and tagsOf differ only in the keys
 * and gatherers they set up.
 */
#include "gui/browser/SaveFormTagTally.h"

#include "gui/browser/TKJuce_UPB_EditList.h"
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

    // Texts met as Bass, Bass, Init, Lead, Bass leave Bass and Lead where Init is hidden. A null
    // pointer means that the entry lacks the property.
    void consider(const juce::var* value)
    {
        if (value == nullptr)
            return;
        auto text = value->toString();
        // Neighbouring patches mostly share their tags (a collection's files are read together): the last
        // text met was decided already, and comparing with it spares the set's hashing.
        if (text.isEmpty() || text == last)
            return;
        // Remembered before the Init test, so that a run of hidden values is skipped early too.
        last = text;
        if ((!hideInit || text != PatchIds::Init.toString()) && seen.insert(text).second)
            values.push_back(std::move(text));
    }

private:
    // The list belongs to the caller and must outlive the Gatherer.
    std::vector<juce::String>& values;
    const bool hideInit;
    std::unordered_set<juce::String> seen;
    juce::String last;
};

// The gatherer is kept as an index, since the vector may move its elements while it grows.
struct Key
{
    juce::Identifier property;
    size_t gatherer;
};

void walk(const juce::ValueTree& library, const std::vector<Key>& keys, std::vector<Gatherer>& gatherers)
{
    // Entries form the outer loop; the other way round, values would be ordered by property first.
    for (const auto& entry : library)
        for (const auto& key : keys)
            gatherers[key.gatherer].consider(entry.getPropertyPointer(key.property));
}
} // namespace

SaveFormTagTally SaveFormTagTally::ofLibrary(const juce::ValueTree& library)
{
    SaveFormTagTally tally;
    std::vector<Gatherer> gatherers;
    std::vector<Key> keys;
    const std::pair<juce::Identifier, bool> columns[numColumns] = {{PatchIds::collection, false},
                                                                   {PatchIds::category, false},
                                                                   {PatchIds::types, true},
                                                                   {PatchIds::timbres, true}};
    for (size_t c = 0; c < numColumns; ++c)
    {
        gatherers.emplace_back(tally.tags[c], true);
        for (const auto& key : TKJuce_UPB_EditList::tagKeys(columns[c].first, columns[c].second))
            keys.push_back({key, c});
    }
    const juce::Identifier menus[numMenus] = {PatchIds::author, PatchIds::macro_label1,
                                              PatchIds::macro_label2, PatchIds::macro_label3,
                                              PatchIds::macro_label4};
    for (size_t m = 0; m < numMenus; ++m)
    {
        gatherers.emplace_back(tally.suggestions[m], false);
        // The columns took indices 0 to 3, so the first menu gets 4.
        keys.push_back({menus[m], gatherers.size() - 1});
    }
    walk(library, keys, gatherers);
    return tally;
}

std::vector<juce::String> SaveFormTagTally::tagsOf(const juce::ValueTree& library,
                                                   const juce::Identifier& property, bool multi)
{
    std::vector<juce::String> tags;
    std::vector<Gatherer> gatherers;
    gatherers.emplace_back(tags, true);
    std::vector<Key> keys;
    for (const auto& key : TKJuce_UPB_EditList::tagKeys(property, multi))
        keys.push_back({key, 0});
    walk(library, keys, gatherers);
    return tags;
}
