#include "LibraryIndexRig.h"
#include "patches/PatchIdentifiers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

using libindex::indexEntry;
using libindex::indexNameOrder;
using libindex::indexPicture;

// An index kept entry by entry (entries added, removed and changed in place, one at a time) tells exactly
// what an index made afresh of the same entries tells: each entry's name, collection, tags up to the first
// gap and flags, its slot found by its name and by itself, and the names in their natural order, however many
// are ranked between two others, also names that differ only in case, spaces or leading zeros; the name order
// it keeps of its slots is that order, with names it holds equal by their exact texts.
TEST(LibraryIndex, AnIndexKeptEntryByEntryTellsWhatOneMadeAfreshTells)
{
    juce::Random random(105);
    const char* stems[] = {"Pad", "pad", "PAD", "Bass", "bass ", "Lead", "Arp", "Zap", "Pad 0", "Pad 00"};
    const char* tags[] = {"Mono", "Soft", "Warm", "Bright", "Init"};
    const auto randomEntry = [&](int i)
    {
        const auto name = juce::String(stems[random.nextInt(juce::numElementsInArray(stems))]) + " " +
                          juce::String(random.nextInt(30)) + (i % 7 == 0 ? " " : "");
        juce::StringArray types;
        for (int n = random.nextInt(4); --n >= 0;)
            types.add(random.nextInt(5) == 0 ? juce::String(" ") : juce::String(tags[random.nextInt(5)]));
        return indexEntry(name, "C" + juce::String(random.nextInt(4)), types.joinIntoString(","),
                          random.nextInt(2), random.nextInt(3) == 0 ? random.nextInt(5) : -1);
    };

    juce::Array<juce::ValueTree> library;
    for (int i = 0; i < 40; ++i)
        library.add(randomEntry(i));
    LibraryIndex kept(library);
    for (int step = 0; step < 300; ++step)
    {
        SCOPED_TRACE("step " + juce::String(step));
        const auto action = random.nextInt(3);
        if (action == 0 || library.isEmpty())
        {
            const auto entry = randomEntry(step);
            library.add(entry);
            kept.add(entry);
        }
        else if (action == 1)
        {
            const auto at = random.nextInt(library.size());
            const auto slot = kept.slotOf(library[at]);
            ASSERT_GE(slot, 0);
            kept.remove(slot);
            library.remove(at);
        }
        else
        {
            auto entry = library[random.nextInt(library.size())];
            const auto slot = kept.slotOf(entry);
            ASSERT_GE(slot, 0);
            const auto fresh = randomEntry(step);
            entry.copyPropertiesFrom(fresh, nullptr);
            kept.reread(slot);
        }

        const LibraryIndex afresh(library);
        ASSERT_EQ(kept.numLive(), library.size());
        ASSERT_EQ(indexPicture(kept), indexPicture(afresh));
        ASSERT_EQ(indexNameOrder(kept).joinIntoString("|"), indexNameOrder(afresh).joinIntoString("|"));
        // The name order lists every live slot once, names held equal by their exact texts, then slots.
        auto expected = kept.liveSlots();
        std::sort(expected.begin(), expected.end(),
                  [&kept](int a, int b)
                  {
                      if (const auto order = kept.compareNames(a, b); order != 0)
                          return order < 0;
                      if (const auto exact = std::strcmp(kept.nameBytes(a), kept.nameBytes(b)); exact != 0)
                          return exact < 0;
                      return a < b;
                  });
        ASSERT_EQ(kept.inNameOrder(), expected);
        for (const auto& entry : library)
        {
            const auto slot = kept.slotOf(entry);
            ASSERT_GE(slot, 0);
            EXPECT_EQ(kept.entryAt(slot), entry);
            const auto named = kept.findNamed(entry[PatchIds::name].toString());
            ASSERT_GE(named, 0);
            EXPECT_TRUE(kept.sameName(named, slot));
        }
    }
    // The natural order, as comparing the texts gives it.
    auto names = indexNameOrder(kept);
    for (int i = 1; i < names.size(); ++i)
        EXPECT_LE(names[i - 1].toLowerCase().compareNatural(names[i].toLowerCase()), 0)
            << names[i - 1] << " " << names[i];
}

// The numbered tags: up to the first missing number is what the columns match, all of them what a deselection
// removes by, those below ten what the save form reads; an empty text counts as a tag that matches nothing.
TEST(LibraryIndex, NumberedTagsAreReadAsFarAsEachReaderReads)
{
    juce::ValueTree entry(PatchIds::Patch, {{PatchIds::name, "Gap"},
                                            {"types0", "Mono"},
                                            {"types1", ""},
                                            {"types3", "After"},
                                            {"types12", "Far"},
                                            {"timbres0", "Warm"}});
    const LibraryIndex index(juce::Array<juce::ValueTree>{entry});
    const auto texts = [&index](LibraryIndex::Column column, LibraryIndex::Reach reach)
    {
        juce::StringArray out;
        for (const auto tag : index.numberedTags(0, column, reach))
            out.add(tag == LibraryIndex::noTag ? juce::String("-") : index.tagText(tag));
        return out.joinIntoString(",");
    };
    using Column = LibraryIndex::Column;
    using Reach = LibraryIndex::Reach;
    EXPECT_EQ(texts(Column::types, Reach::upToGap), "Mono,-");
    EXPECT_EQ(texts(Column::types, Reach::belowTen), "Mono,-,After");
    EXPECT_EQ(texts(Column::types, Reach::all), "Mono,-,After,Far");
    EXPECT_EQ(texts(Column::timbres, Reach::all), "Warm");
    EXPECT_EQ(index.tagOf(0, Column::collection), LibraryIndex::noTag);
    EXPECT_EQ(index.findTag("Nowhere"), LibraryIndex::noTag);
}
