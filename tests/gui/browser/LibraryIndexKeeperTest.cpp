#include "LibraryIndexRig.h"
#include "gui/browser/LibraryIndexKeeper.h"
#include "patches/LibraryPicture.h"
#include "patches/PatchManagerRig.h"

#include <gtest/gtest.h>

namespace
{
using libindex::indexEntry;
using libindex::indexNameOrder;
using libindex::indexPicture;

juce::ValueTree keeperEntry(juce::Random& random, int number)
{
    const char* names[] = {"Pad", "pad", "Bass", "Lead", "Arp", "Zap"};
    const char* tags[] = {"Mono", "Soft", "Warm", "Init"};
    juce::StringArray types;
    for (int n = random.nextInt(3); --n >= 0;)
        types.add(tags[random.nextInt(4)]);
    auto entry = indexEntry(juce::String(names[random.nextInt(6)]) + " " + juce::String(number),
                            "C" + juce::String(random.nextInt(3)), types.joinIntoString(","),
                            random.nextInt(2), random.nextInt(4) == 0 ? random.nextInt(3) : -1);
    entry.setProperty(PatchIds::path, "/library/" + entry[PatchIds::name].toString() + ".xml", nullptr);
    return entry;
}

juce::Array<juce::ValueTree> keeperEntries(const juce::ValueTree& library)
{
    juce::Array<juce::ValueTree> entries;
    for (const auto& entry : library)
        entries.add(entry);
    return entries;
}
} // namespace

// The browser's index follows the library through every way the library changes: a save that adds or
// replaces an entry, a deletion, a collection removed (the library emptied and the rest put back), a
// collection renamed (entries rewritten in place), a mark, and a library read again whole, with its own index
// or without. After each burst of a seeded walk of those (several changes before the index is read again) the
// index tells what one made afresh of the library tells; only a library read again whole makes it again,
// never a save, a deletion, a rename or a mark.
TEST(LibraryIndexKeeper, FollowsEveryChangeOfTheLibraryAndIsMadeAgainOnlyByAWholeRead)
{
    pmtest::PatchManagerRig rig;
    auto& manager = rig.start();
    auto& database = manager.libraryDatabase;
    auto& picture = database.picture();
    juce::Random random(104);
    int number = 0;
    {
        LibraryScanResult read;
        for (int i = 0; i < 30; ++i)
            read.entries.add(keeperEntry(random, number++));
        picture.replaceEntries(read.entries);
    }
    auto& keeper = LibraryIndexKeeper::of(manager);

    for (int burst = 0; burst < 60; ++burst)
    {
        keeper.index();
        const auto generation = keeper.generation();
        bool readWhole = false;
        juce::StringArray what;
        for (int change = 1 + random.nextInt(3); --change >= 0;)
        {
            auto library = keeperEntries(database.libraryTree);
            switch (library.isEmpty() ? 0 : random.nextInt(7))
            {
            case 0:
            {
                // A save: a new name, or the name of a listed patch, which it replaces.
                auto entry = keeperEntry(random, random.nextBool() || library.isEmpty() ? number++ : number);
                if (!library.isEmpty() && random.nextBool())
                {
                    entry.setProperty(PatchIds::name, library[random.nextInt(library.size())][PatchIds::name],
                                      nullptr);
                    entry.setProperty(PatchIds::path, "/library/" + entry[PatchIds::name].toString() + ".xml",
                                      nullptr);
                }
                what.add("save " + entry[PatchIds::name].toString());
                database.addOrReplaceEntry(entry);
                break;
            }
            case 1:
            {
                const auto gone = library[random.nextInt(library.size())];
                what.add("delete " + gone[PatchIds::name].toString());
                picture.removeEntries({gone});
                break;
            }
            case 2:
            {
                const auto collection = "C" + juce::String(random.nextInt(3));
                juce::Array<juce::ValueTree> going;
                for (const auto& entry : library)
                    if (entry[PatchIds::collection].toString() == collection)
                        going.add(entry);
                what.add("delete collection " + collection);
                picture.removeEntries(going);
                break;
            }
            case 3:
            {
                const auto from = "C" + juce::String(random.nextInt(3)),
                           to = "C" + juce::String(random.nextInt(3));
                juce::Array<juce::ValueTree> written;
                for (const auto& entry : library)
                    if (entry[PatchIds::collection].toString() == from)
                    {
                        auto copy = entry.createCopy();
                        copy.setProperty(PatchIds::collection, to, nullptr);
                        copy.setProperty("types0", random.nextBool() ? "Mono" : "Bright", nullptr);
                        written.add(copy);
                    }
                what.add("rename " + from + " to " + to);
                picture.takeRewrittenEntries(written);
                break;
            }
            case 4:
            {
                auto entry = library[random.nextInt(library.size())];
                what.add("mark " + entry[PatchIds::name].toString());
                entry.setProperty(PatchIds::favourite,
                                  static_cast<int>(entry[PatchIds::favourite]) == 0 ? 1 : 0, nullptr);
                if (random.nextBool())
                    entry.setProperty(PatchIds::alpha, random.nextInt(4), nullptr);
                else
                    entry.removeProperty(PatchIds::alpha, nullptr);
                break;
            }
            default:
            {
                // Read again: some entries as they were (the same objects), new ones for the rest.
                LibraryScanResult read;
                for (const auto& entry : library)
                    if (random.nextInt(3) > 0)
                        read.entries.add(random.nextBool() ? entry.createCopy() : entry);
                for (int i = random.nextInt(4); --i >= 0;)
                    read.entries.add(keeperEntry(random, number++));
                const bool prepared = random.nextBool();
                if (prepared)
                    for (auto& entry : read.entries)
                        if (entry.getParent().isValid())
                            entry = entry.createCopy();
                what.add(prepared ? "read with its index" : "read");
                if (prepared)
                    LibraryPicture::prepareLookups(read);
                picture.replaceEntries(read.entries, read.lookups);
                readWhole = true;
                break;
            }
            }
        }
        SCOPED_TRACE("burst " + juce::String(burst) + ": " + what.joinIntoString(", "));
        const auto& index = keeper.index();
        const LibraryIndex afresh(keeperEntries(database.libraryTree));
        ASSERT_EQ(indexPicture(index), indexPicture(afresh));
        ASSERT_EQ(indexNameOrder(index).joinIntoString("|"), indexNameOrder(afresh).joinIntoString("|"));
        for (const auto& entry : database.libraryTree)
        {
            ASSERT_EQ(index.entryAt(index.slotOf(entry)), entry);
        }
        if (!readWhole)
        {
            EXPECT_EQ(keeper.generation(), generation);
        }
    }
}
