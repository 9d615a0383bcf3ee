/*
 * Checks that copies of a set of library slots can share their entries and still act as separate
 * values as soon as one of them changes. One test changes copies directly, the other passes them
 * through the tag filter as source and destination. Both turn slots back into patch names in set
 * order, without sorting or dropping repeats, so order and duplicates count in every comparison of
 * names.
 */
#include "gui/browser/LibraryEntrySet.h"
#include "gui/browser/LibraryFilterCascade.h"

#include <gtest/gtest.h>

namespace
{
// The tags become types0, types1 and so on: "Mono,Soft" gives types0 Mono and types1 Soft. Tokens
// are not trimmed, so a space after the comma would become part of the tag.
juce::ValueTree entrySetPatch(const juce::String& name, const juce::String& types)
{
    juce::ValueTree entry("Patch", {{"name", name}});
    auto tags = juce::StringArray::fromTokens(types, ",", {});
    for (int i = 0; i < tags.size(); ++i)
        entry.setProperty("types" + juce::String(i), tags[i], nullptr);
    return entry;
}

// Entries A, B and C, indexed as slots 0, 1 and 2.
struct EntrySetLibrary
{
    EntrySetLibrary()
        : index(juce::Array<juce::ValueTree>{entrySetPatch("A", "Mono"), entrySetPatch("B", "Mono,Soft"),
                                             entrySetPatch("C", "Soft")})
    {
    }

    juce::String names(const LibraryEntrySet& set) const
    {
        juce::StringArray names;
        for (const auto slot : set)
            names.add(index.nameOf(slot));
        return names.joinIntoString("|");
    }

    // A slot number means something only together with the index it came from, so sets and filters
    // here must use this one.
    LibraryIndex index;
};
} // namespace

TEST(LibraryEntrySet, AChangeThroughOneHolderLeavesEveryOtherHolderAsItWas)
{
    const EntrySetLibrary entries;
    const auto entrySetNames = [&entries](const LibraryEntrySet& set) { return entries.names(set); };
    const LibraryEntrySet library(std::vector<int>{0, 1, 2});
    auto added = library, narrowed = library, emptied = library, untouched = library;

    added.push_back(0);
    // Writing goes through edit(), and the erase must reach the entries of narrowed alone although
    // four other sets began with the same ones.
    auto& own = narrowed.edit();
    own.erase(own.begin());
    emptied.clear();

    EXPECT_EQ(entrySetNames(library), "A|B|C");
    EXPECT_EQ(entrySetNames(added), "A|B|C|A");
    EXPECT_EQ(entrySetNames(narrowed), "B|C");
    EXPECT_TRUE(emptied.empty());
    EXPECT_EQ(emptied.begin(), emptied.end());
    EXPECT_TRUE(untouched.sharesWith(library));
    EXPECT_FALSE(added.sharesWith(library));
    EXPECT_EQ(untouched, library);
    EXPECT_EQ(LibraryEntrySet(std::vector<int>{0, 1, 2}), library) << "equal entries, not shared";
    EXPECT_NE(LibraryEntrySet(std::vector<int>{0, 2, 1}), library) << "the order counts";
    EXPECT_EQ(LibraryEntrySet(), emptied);
}

// The column filters, run on sets that share their entries, change only the set they fill, as they did on
// sets of their own.
TEST(LibraryEntrySet, FiltersOverSharedSetsChangeOnlyTheSetTheyFill)
{
    const EntrySetLibrary entries;
    const auto entrySetNames = [&entries](const LibraryEntrySet& set) { return entries.names(set); };
    const LibraryEntrySet library(std::vector<int>{0, 1, 2});

    struct Case
    {
        const char* what;
        const char* name;
        bool selected;
        bool destIsSource;
        const char* expected;
    };
    // The destination starts as a full copy of the library, not empty. "Mono" is on A and B, so
    // selecting it appends both again and gives A|B|C|A|B; deselecting "Soft" drops B and C and
    // leaves A.
    const Case cases[] = {
        {"\"ALL\" hands the set on", "", true, false, "A|B|C"},
        {"deselecting \"ALL\" empties", "", false, false, ""},
        {"a deselected tag removes what carries it", "Soft", false, false, "A"},
        {"a deselected tag nothing carries removes nothing", "Bright", false, false, "A|B|C"},
        {"a selected tag adds its carriers after the set", "Mono", true, false, "A|B|C|A|B"},
        {"the set filtered into itself adds its carriers once", "Soft", true, true, "A|B|C|B|C"},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.what);
        auto source = library;
        auto dest = library;
        // In the last case the filter reads the very set it appends to. It must stop at the three
        // entries it began with, or it would meet the appended B and C and add them again.
        LibraryFilterCascade::filterTagListOr(entries.index, source, test.destIsSource ? source : dest,
                                              test.name, test.selected, "types");
        EXPECT_EQ(entrySetNames(test.destIsSource ? source : dest), test.expected);
        EXPECT_EQ(entrySetNames(library), "A|B|C");
        if (!test.destIsSource)
        {
            EXPECT_EQ(entrySetNames(source), "A|B|C");
        }
    }
}
