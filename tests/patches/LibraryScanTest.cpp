/*
 * Runs the library scan, and the cache it leaves behind, over real files in temporary folders and
 * checks the library tree, the lists kept beside it and the cache file. A manager either rebuilds
 * its library from a list of folders, which also writes the cache, or loads it from the cache; a
 * cache it cannot use sends it back to the folders it was told of through setLibraryFolders, so
 * that call comes before the load. The order of the folders matters, as the earlier of two patches
 * with one name is kept. A recording task stands in where a test counts the files or stops a scan
 * midway. The later tests link folders into one another and set low walk bounds, to show that a
 * patch is still listed once and that a walk cut short is named.
 */
#include "patches/PatchTestHelpers.h"

#include "gui/browser/LibraryScanReports.h"
#include "patches/CompressedTreeFile.h"
#include "patches/LibraryWalk.h"
#include "patches/TKJuce_UPB_MDL_Manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

#if JUCE_LINUX || JUCE_MAC
#include <sys/stat.h>
#include <unistd.h>
#endif

using patchtest::PatchInfo;

namespace
{
// A library spread over a factory folder, a folder that does not exist and a user folder, holding one
// file of every kind the scan has to sort out.
struct LibraryFolders
{
    // Members are initialised in the order they are declared, so temp has to stay first and
    // folders last: the paths are built from temp, and folders copies three of them. Moving temp
    // below them would build the paths from an object that does not exist yet.
    test::TempFolder temp;
    juce::File factory = temp / "Factory";
    juce::File missing = temp / "Missing";
    juce::File user = temp / "User";
    juce::File cache = temp / "Data/UPB_md_lib.xml";
    juce::File trash = temp / "Trash";
    juce::Array<juce::File> folders{factory, missing, user};

    // Writes the files but no cache and no Missing folder, so a test starts without a stored
    // library and the scan has to step over a listed folder that is not there. The factory folder
    // gets eleven candidate files and the user folder two, counts that the progress tests rely on;
    // a file added here changes them, and may change expectedLibrary too.
    LibraryFolders()
    {
        // Shares its patch name with "Glass Pad copy.xml" in the user folder below. The names of
        // the files differ, so the pair shows that a duplicate is told by the name inside the
        // patch.
        patchtest::writePatch(factory.getChildFile("Pads/Glass Pad.xml"),
                              PatchInfo{"Glass Pad", "Pads", "Poly,", "Warm,"});
        patchtest::writePatch(factory.getChildFile("bass.xml"), PatchInfo{"Deep Bass", "Basses"});
        patchtest::writePatch(factory.getChildFile("Deep/er/Nested Lead.xml"),
                              PatchInfo{"Nested Lead", "Leads"});
        // An empty name and an empty collection are both accepted: this file gives the entry "" in
        // expectedLibrary, and the next one an entry whose collection is filled in.
        patchtest::writePatch(factory.getChildFile("EmptyName.xml"), PatchInfo{"", "Misc"});
        patchtest::writePatch(factory.getChildFile("EmptyCollection.xml"), PatchInfo{"No Collection", ""});
        // A file whose name starts with a dot, and below it a plain file in a folder whose name
        // does. Neither may reach the library or be counted as a candidate, though both hold whole
        // patches.
        patchtest::writePatch(factory.getChildFile(".Hidden.xml"), PatchInfo{"Hidden File"});
        patchtest::writePatch(factory.getChildFile(".secret/Inside.xml"), PatchInfo{"In Hidden Folder"});
        // Ends in the middle of the metadata tag, so it is no complete XML, but its start still
        // shows a patch. The next file is sound XML with another root element, which puts it among
        // the skipped files and not the malformed ones.
        patchtest::writeText(factory.getChildFile("Broken.xml"), "<patch><metadata name=\"Broken\"");
        patchtest::writeText(factory.getChildFile("Other.xml"),
                             "<preset><metadata name=\"Other\"/></preset>");
        patchtest::writeText(factory.getChildFile("NoMeta.xml"),
                             "<patch><parameter_data/><macro_data/></patch>");
        // Has the full set of metadata properties and a macro_data part, so the missing
        // parameter_data is the one thing that makes it malformed.
        patchtest::writeText(factory.getChildFile("NoParams.xml"),
                             "<patch><metadata name=\"NoParams\" author=\"\" collection=\"C\" notes=\"\" "
                             "category=\"\" favourite=\"0\" instrument=\"Zorvan3\" types=\"\" timbres=\"\"/>"
                             "<macro_data/></patch>");
        patchtest::writeText(factory.getChildFile("Old.pbk"), "PBK\x01 binary bank");
        patchtest::writeText(factory.getChildFile("Old.aupreset"), "<?xml version=\"1.0\"?><plist/>");
        patchtest::writeText(factory.getChildFile("readme.txt"), "not a candidate");
        patchtest::writePatch(user.getChildFile("Glass Pad copy.xml"), PatchInfo{"Glass Pad", "Mine"});
        patchtest::writePatch(user.getChildFile("Mine.xml"), PatchInfo{"My Patch", "Mine"});
    }

    // Gives paths relative to the temporary folder, such as "Factory/Broken.xml", so that the
    // expected lists can be written out although the folder's own path differs from run to run.
    juce::StringArray names(const std::vector<juce::File>& files) const
    {
        return patchtest::relativeNames(files, temp.get());
    }
};

// In the order of the walk: the listed folders one after the other, and the names within a folder
// sorted without regard to case. In the factory folder bass.xml gives "Deep Bass", then come
// Deep/er, EmptyCollection.xml, EmptyName.xml (the "") and Pads; the user folder adds "My Patch"
// alone, as its Glass Pad is a duplicate. The tests compare this list unsorted, so they check the
// order as well.
const juce::StringArray expectedLibrary{"Deep Bass", "Nested Lead", "No Collection",
                                        "",          "Glass Pad",   "My Patch"};

// A stand-in for the browser's background task.
struct ScanRecordingTask : PatchLibraryTask
{
    // One value for each call of setProgress, which the scan makes once per candidate file. The
    // size of this list is therefore the number of files processed, and stopRequested compares it
    // with stopAfter: with 5 the scan is told to stop as soon as five files are done, with 0 it
    // would be told so before the first.
    std::vector<double> progress;
    int stopAfter = -1; // files processed before the stop request; -1: never
    bool stopRequested() const override
    {
        return stopAfter >= 0 && static_cast<int>(progress.size()) >= stopAfter;
    }
    void setProgress(double value) override { progress.push_back(value); }
};

// hasFileExtension takes several endings separated by semicolons and ignores case, so "Old.pbk"
// and "Old.aupreset" both match, and "Old.PBK" would too.
bool isLegacyExtension(juce::File file)
{
    return file.hasFileExtension(".pbk;.aupreset");
}
} // namespace

// Checks one scan of the whole fixture from all sides: the entries, the four lists, the files
// handed back through found, and the cache. A change in how one kind of file is sorted shows up as
// a file moving from one of these lists to another.
TEST(LibraryScan, SortsEveryKindOfFileIntoTheLibraryAndTheLists)
{
    LibraryFolders f;
    TKJuce_UPB_MDL_Manager database{f.cache, nullptr};
    juce::Array<juce::File> found;
    TKJuce_UPB_MDL_Manager::LegacyFilter legacy = isLegacyExtension;

    database.rebuildLibrary(nullptr, f.folders, found, &legacy);

    EXPECT_EQ(patchtest::entryNames(database.libraryTree), expectedLibrary);
    EXPECT_EQ(
        database.libraryTree.getChildWithProperty(PatchIds::name, "Glass Pad")[PatchIds::path].toString(),
        (f.factory.getChildFile("Pads/Glass Pad.xml")).getFullPathName())
        << "the earlier folder wins";
    EXPECT_EQ(f.names(database.malformedFiles),
              (juce::StringArray{"Factory/Broken.xml", "Factory/NoParams.xml"}));
    EXPECT_EQ(f.names(database.skippedFiles), juce::StringArray{"Factory/Other.xml"});
    // The file holds an empty collection, and the scan enters "Init" in its place. An entry in the
    // library therefore has a collection to be shown under, while the patch still counts as well
    // formed.
    EXPECT_EQ(database.libraryTree.getChildWithProperty(PatchIds::name, "No Collection")[PatchIds::collection]
                  .toString(),
              "Init");
    EXPECT_EQ(f.names(database.legacyFiles), (juce::StringArray{"Factory/Old.aupreset", "Factory/Old.pbk"}));
    // The later patch named "Glass Pad" gets no entry of its own and is listed here by its file.
    // It still appears in found below, which holds the last folder's files whether or not they
    // became entries.
    EXPECT_EQ(f.names(database.duplicateFiles), juce::StringArray{"User/Glass Pad copy.xml"});
    EXPECT_EQ(found, (juce::Array<juce::File>{f.user.getChildFile("Glass Pad copy.xml"),
                                              f.user.getChildFile("Mine.xml")}))
        << "the last folder's files";

    // The cache holds the same entries.
    const auto cached = loadValueTreeFromCompressedFile(f.cache);
    // isEquivalentTo compares type, properties and children in order, through the whole tree, so a
    // lost property or a changed order of entries in the cache would fail here.
    EXPECT_TRUE(cached.isEquivalentTo(database.libraryTree));
}

// Passes a pointer to an empty function, which is a different case from a null pointer: the scan
// has to test the function itself before calling it, as calling an empty std::function throws.
// With nothing to recognise them, the bank and the preset are listed as skipped, and not as
// malformed, which would offer them for the trash.
TEST(LibraryScan, WithoutALegacyTestBanksAndPresetsAreSkipped)
{
    LibraryFolders f;
    TKJuce_UPB_MDL_Manager database{f.cache, nullptr};
    juce::Array<juce::File> found;
    TKJuce_UPB_MDL_Manager::LegacyFilter empty;

    database.rebuildLibrary(nullptr, f.folders, found, &empty);

    EXPECT_TRUE(database.legacyFiles.empty());
    EXPECT_TRUE(f.names(database.skippedFiles).contains("Factory/Old.pbk"));
    EXPECT_TRUE(f.names(database.skippedFiles).contains("Factory/Old.aupreset"));
    EXPECT_FALSE(f.names(database.malformedFiles).contains("Factory/Old.pbk"));
    EXPECT_EQ(patchtest::entryNames(database.libraryTree), expectedLibrary);
}

// The values have to rise in equal steps from 1/13 to 13/13. That needs the total to be known
// before the first file is reported, so the walk over the folders comes before the reading of the
// files.
TEST(LibraryScan, ProgressRunsOverEveryCandidateFileOnce)
{
    LibraryFolders f;
    TKJuce_UPB_MDL_Manager database{f.cache, nullptr};
    juce::Array<juce::File> found;
    ScanRecordingTask task;

    database.rebuildLibrary(&task, f.folders, found, nullptr);

    // 11 candidates in the factory folder (hidden ones and readme.txt excluded), 2 in the user folder.
    ASSERT_EQ(task.progress.size(), 13u);
    // The third of the thirteen calls, for example, has i = 2 and must have reported 3/13. A file
    // reported twice or left out would shift the values after it.
    for (size_t i = 0; i < task.progress.size(); ++i)
        EXPECT_DOUBLE_EQ(task.progress[i], static_cast<double>(i + 1) / 13.0);
}

// The list names the temporary folder after two folders that lie inside it. Reading them again
// would count 26 files and turn each patch into a duplicate of itself, so the expected lists are
// the same as for the plain scan, with 13 progress steps.
TEST(LibraryScan, AFolderListedInsideAnotherIsReadOnce)
{
    LibraryFolders f;
    TKJuce_UPB_MDL_Manager database{f.cache, nullptr};
    juce::Array<juce::File> found;
    ScanRecordingTask task;
    TKJuce_UPB_MDL_Manager::LegacyFilter legacy = isLegacyExtension;

    // The whole temporary folder after the factory and user folders: every file is reached twice.
    juce::Array<juce::File> overlapping{f.factory, f.user, f.temp.get()};
    // The cache path lies inside the temporary folder as well and ends in .xml. It is first
    // written by this rebuild, after the walk, so it does not add to the 13; a second rebuild over
    // the same folders could meet it as a file.
    database.rebuildLibrary(&task, overlapping, found, &legacy);

    EXPECT_EQ(patchtest::entryNames(database.libraryTree), expectedLibrary);
    EXPECT_EQ(f.names(database.duplicateFiles), juce::StringArray{"User/Glass Pad copy.xml"});
    EXPECT_EQ(f.names(database.malformedFiles),
              (juce::StringArray{"Factory/Broken.xml", "Factory/NoParams.xml"}));
    EXPECT_EQ(f.names(database.legacyFiles), (juce::StringArray{"Factory/Old.aupreset", "Factory/Old.pbk"}));
    ASSERT_EQ(task.progress.size(), 13u) << "each file counted once";
    EXPECT_DOUBLE_EQ(task.progress.back(), 1.0);
}

// A stopped scan is not thrown away. The five files done are bass, Broken, Nested Lead,
// EmptyCollection and EmptyName; Broken gives no entry, which leaves the four names expected
// below, and those four are also what the cache holds afterwards.
TEST(LibraryScan, StopRequestKeepsWhatWasFoundAndCachesIt)
{
    LibraryFolders f;
    TKJuce_UPB_MDL_Manager database{f.cache, nullptr};
    juce::Array<juce::File> found;
    ScanRecordingTask task;
    // Files in order: bass, Broken, Deep/er/Nested Lead, EmptyCollection, EmptyName, NoMeta, ...
    task.stopAfter = 5;

    database.rebuildLibrary(&task, f.folders, found, nullptr);

    EXPECT_EQ(patchtest::entryNames(database.libraryTree),
              (juce::StringArray{"Deep Bass", "Nested Lead", "No Collection", ""}));
    EXPECT_EQ(task.progress.size(), 5u);
    EXPECT_TRUE(loadValueTreeFromCompressedFile(f.cache).isEquivalentTo(database.libraryTree));
}

// An empty library is still written to the cache, as an MD_LIB tree without children. The type is
// part of the comparison, so an unreadable cache, which would load as an invalid tree, does not
// pass for an empty one.
TEST(LibraryScan, EmptyFolderListGivesAnEmptyLibraryAndCache)
{
    LibraryFolders f;
    TKJuce_UPB_MDL_Manager database{f.cache, nullptr};
    juce::Array<juce::File> none, found;
    database.rebuildLibrary(nullptr, none, found, nullptr);

    EXPECT_EQ(database.libraryTree.getNumChildren(), 0);
    const auto cached = loadValueTreeFromCompressedFile(f.cache);
    EXPECT_TRUE(cached.isEquivalentTo(juce::ValueTree{"MD_LIB"}));
}

// Goes through the static check that decides whether a patch is malformed, first with its file
// argument and then with one part of the tree missing at a time. A missing property makes a patch
// malformed, an empty one does not.
TEST(LibraryScan, PatchTreeTestRequiresTheStandardParts)
{
    test::TempFolder temp;
    const auto existing = patchtest::writePatch(temp / "Good.xml", PatchInfo{"Good"});
    const auto good = patchtest::makePatch(PatchInfo{"Good"});
    // The file has to exist as a file when one is given: a path where nothing lies and a path to a
    // folder both count as malformed, even with a good tree. An invalid tree is malformed whether
    // or not there is a file.
    EXPECT_FALSE(TKJuce_UPB_MDL_Manager::isMalformedPatch(good, existing));
    EXPECT_FALSE(TKJuce_UPB_MDL_Manager::isMalformedPatch(good, {})) << "an empty file skips the file test";
    EXPECT_TRUE(TKJuce_UPB_MDL_Manager::isMalformedPatch(good, temp / "Gone.xml"));
    EXPECT_TRUE(TKJuce_UPB_MDL_Manager::isMalformedPatch(good, temp.get()));
    EXPECT_TRUE(TKJuce_UPB_MDL_Manager::isMalformedPatch({}, {}));

    for (auto child : {"metadata", "parameter_data", "macro_data"})
    {
        // A ValueTree is a handle on shared data, so removing the part from good itself would also
        // take it away for the rounds after. The copy makes sure that just the one part named in
        // the message is missing.
        auto patch = good.createCopy();
        patch.removeChild(patch.getChildWithName(child), nullptr);
        EXPECT_TRUE(TKJuce_UPB_MDL_Manager::isMalformedPatch(patch, {})) << child;
    }

    for (auto property :
         {"name", "author", "collection", "notes", "category", "favourite", "instrument", "types", "timbres"})
    {
        // The property is removed and not emptied, as the check treats the two differently; see
        // the empty collection and the empty name and author below, which pass.
        auto patch = good.createCopy();
        patch.getChildWithName(PatchIds::metadata).removeProperty(property, nullptr);
        EXPECT_TRUE(TKJuce_UPB_MDL_Manager::isMalformedPatch(patch, {})) << property;
    }

    auto emptyCollection = good.createCopy();
    emptyCollection.getChildWithName(PatchIds::metadata).setProperty(PatchIds::collection, "", nullptr);
    EXPECT_FALSE(TKJuce_UPB_MDL_Manager::isMalformedPatch(emptyCollection, {}))
        << "what a save with an empty collection field writes";

    auto emptyName = good.createCopy();
    emptyName.getChildWithName(PatchIds::metadata).setProperty(PatchIds::name, "", nullptr);
    emptyName.getChildWithName(PatchIds::metadata).setProperty(PatchIds::author, "", nullptr);
    EXPECT_FALSE(TKJuce_UPB_MDL_Manager::isMalformedPatch(emptyName, {}));
}

// Builds the cache with one manager, deletes a patch's file behind its back and loads with a
// second one, as a new start would. The load still counts as a success: it returns true, leaves
// out the entry without a file and stores the shortened library, so the next start does not meet
// the dead entry again.
TEST(LibraryCache, LoadingDropsEntriesWhoseFileIsGoneAndRewritesTheCache)
{
    LibraryFolders f;
    {
        TKJuce_UPB_MDL_Manager scanner{f.cache, nullptr};
        juce::Array<juce::File> found;
        scanner.rebuildLibrary(nullptr, f.folders, found, nullptr);
    }
    (f.user.getChildFile("Mine.xml")).deleteFile();

    TKJuce_UPB_MDL_Manager database{f.cache, nullptr};
    // Tells the manager the folders before it loads. Entries are checked against them, and they
    // are what a rescan would read if the cache were unusable.
    database.setLibraryFolders(f.folders);
    EXPECT_TRUE(database.loadLibraryCache());

    const juce::StringArray withoutMine{"Deep Bass", "Nested Lead", "No Collection", "", "Glass Pad"};
    EXPECT_EQ(patchtest::entryNames(database.libraryTree), withoutMine);
    EXPECT_EQ(patchtest::entryNames(loadValueTreeFromCompressedFile(f.cache)), withoutMine);
    EXPECT_TRUE(database.malformedFiles.empty()) << "the lists are not part of the cache";
}

// Rewriting a cache that needed no change would cost a write at each start. The modification time
// shows it: it is set far back, and a write of the file would bring it to the present.
TEST(LibraryCache, LoadingASoundCacheDoesNotRewriteIt)
{
    LibraryFolders f;
    {
        TKJuce_UPB_MDL_Manager scanner{f.cache, nullptr};
        juce::Array<juce::File> found;
        scanner.rebuildLibrary(nullptr, f.folders, found, nullptr);
    }
    // Months count from 0 in juce::Time, so this is noon on 1 January 2001.
    const auto longAgo = juce::Time(2001, 0, 1, 12, 0);
    ASSERT_TRUE(f.cache.setLastModificationTime(longAgo));

    TKJuce_UPB_MDL_Manager database{f.cache, nullptr};
    database.setLibraryFolders(f.folders);
    EXPECT_TRUE(database.loadLibraryCache());

    EXPECT_EQ(patchtest::entryNames(database.libraryTree), expectedLibrary);
    EXPECT_EQ(f.cache.getLastModificationTime(), longAgo);
}

// The mark of the patch that plays belongs to the running library and not to the file. The test
// selects a patch, saves and loads again, and looks at the mark in three places: the entry before
// the load, the entries after it and the entries in the file.
TEST(LibraryCache, SelectionIsNeverStored)
{
    LibraryFolders f;
    TKJuce_UPB_MDL_Manager database{f.cache, nullptr};
    juce::Array<juce::File> found;
    database.rebuildLibrary(nullptr, f.folders, found, nullptr);
    database.selectPatch("Glass Pad", true);
    // A second handle on the same entry. Loading replaces the entries in the library, while this
    // handle keeps the old one alive so that it can be compared afterwards.
    const auto handle = database.selectedEntry;

    EXPECT_TRUE(database.saveLibraryCache());
    EXPECT_TRUE(database.isMarked(handle)) << "the library itself keeps the mark";
    EXPECT_TRUE(database.loadLibraryCache());

    // The library read again marks the entry of the patch that plays, and that one alone; the file never
    // holds the mark.
    for (const auto& entry : database.libraryTree)
        EXPECT_EQ(database.isMarked(entry), entry[PatchIds::name].toString() == "Glass Pad")
            << entry[PatchIds::name].toString();
    for (const auto& entry : loadValueTreeFromCompressedFile(f.cache))
        EXPECT_FALSE(entry.hasProperty(PatchIds::selected));
    // Two ValueTrees are equal when they refer to the same underlying object, not when their
    // contents match. This therefore shows that selectedEntry was not moved to the newly loaded
    // entry of the same name.
    EXPECT_EQ(database.selectedEntry, handle) << "the old handle stays";
}

// Four ways for a cache to be unusable, all with the same outcome: the load returns false, but the
// library is full, because it was read from the folders, and the cache is whole again.
TEST(LibraryCache, DamagedOrMissingCacheLeadsToARescan)
{
    LibraryFolders f;
    TKJuce_UPB_MDL_Manager scanner{f.cache, nullptr};
    juce::Array<juce::File> found;
    scanner.rebuildLibrary(nullptr, f.folders, found, nullptr);
    // The bytes of a good cache, kept so that the truncated case can write the first half of them.
    const auto sound = patchtest::fileBytes(f.cache);

    struct Case
    {
        const char* what;
        std::function<void()> damage;
    };
    // The garbage case is readable XML with the right root name but not in the compressed form a
    // cache is stored in; the foreign tree is the reverse, stored in the right form but with the
    // type "user" instead of MD_LIB.
    const Case cases[] = {
        {"truncated", [&] { f.cache.replaceWithData(sound.getData(), sound.getSize() / 2); }},
        {"garbage", [&] { f.cache.replaceWithText("<MD_LIB/>"); }},
        {"foreign tree", [&] { saveValueTreeToCompressedFile(juce::ValueTree{"user"}, f.cache); }},
        {"missing", [&] { f.cache.deleteFile(); }},
    };

    for (const auto& c : cases)
    {
        // The round before left a sound cache behind, as the last check in the loop requires, so
        // each kind of damage is done to a file that would otherwise have loaded.
        c.damage();
        TKJuce_UPB_MDL_Manager database{f.cache, nullptr};
        TKJuce_UPB_MDL_Manager::LegacyFilter legacy = isLegacyExtension;
        // The legacy test is handed over together with the folders, because loadLibraryCache takes
        // no arguments and the rescan it falls back on has to find the test somewhere. The two
        // legacy files expected below would otherwise end up in the skipped list.
        database.setLibraryFolders(f.folders, legacy);

        EXPECT_FALSE(database.loadLibraryCache()) << c.what;
        EXPECT_EQ(patchtest::entryNames(database.libraryTree), expectedLibrary) << c.what;
        EXPECT_EQ(f.names(database.legacyFiles).size(), 2) << c.what << ": the known legacy test is used";
        EXPECT_TRUE(loadValueTreeFromCompressedFile(f.cache).isEquivalentTo(database.libraryTree)) << c.what;
    }
}

// Without folders there is nothing to rescan. Writing the empty result would replace the damaged
// file with a sound but empty cache, and the next start would take that as the whole library; so
// the file has to keep its bytes.
TEST(LibraryCache, DamagedCacheWithoutKnownFoldersGivesAnEmptyLibraryAndIsLeftAlone)
{
    LibraryFolders f;
    patchtest::writeText(f.cache, "damaged");
    TKJuce_UPB_MDL_Manager database{f.cache, nullptr};
    // An entry from before the load, which must not survive it: a failed load leaves an empty
    // library, not the old one.
    database.libraryTree.appendChild(juce::ValueTree{"Patch", {{"name", "stale"}}}, nullptr);

    EXPECT_FALSE(database.loadLibraryCache());
    EXPECT_EQ(database.libraryTree.getNumChildren(), 0);
    EXPECT_EQ(f.cache.loadFileAsString(), "damaged");
}

// Stores a cache with one usable entry among many that the scan would not have made, and expects a
// load to keep the usable one alone. A path in the library is later opened, written or moved to
// the trash, so an entry pointing at a file outside the library folders could reach a file that is
// none of the library's.
TEST(LibraryCache, PathsFromTheCacheAreCheckedBeforeUse)
{
    LibraryFolders f;
    const auto inside = (f.factory.getChildFile("bass.xml")).getFullPathName();
    const auto outside = patchtest::writePatch(f.temp / "Elsewhere/Precious.xml", PatchInfo{"Precious"});
    const auto hidden = (f.factory.getChildFile(".Hidden.xml")).getFullPathName();
    const auto text = patchtest::writeText(f.factory.getChildFile("notes.txt"), "text");

    juce::ValueTree forged{"MD_LIB"};
    // Apart from the relative path and the missing one, these lead to something that exists on
    // disk, so checking for existence alone would let them through. The dotted path even ends at
    // the same bass.xml as the good entry and is still refused for the way it is written.
    const std::pair<const char*, juce::String> entries[] = {
        {"Good", inside},
        {"Outside", outside.getFullPathName()},
        {"Relative", "Factory/bass.xml"},
        {"Dotted", f.factory.getFullPathName() + "/Pads/../bass.xml"},
        {"Hidden", hidden},
        {"Wrong Kind", text.getFullPathName()},
        {"Folder", f.factory.getChildFile("Pads").getFullPathName()},
        {"Good", inside}, // a second entry of the same name
        {"No Path", {}},
    };
    for (const auto& [name, path] : entries)
        forged.appendChild(juce::ValueTree{"Patch", {{"name", name}, {"path", path}}}, nullptr);
    // A node of another type, and below it a Patch node without a name property. The latter
    // differs from an entry whose name is there but empty, which does load, as the "" in
    // expectedLibrary shows for a sound cache.
    forged.appendChild(juce::ValueTree{"Other", {{"name", "Wrong Type"}, {"path", inside}}}, nullptr);
    forged.appendChild(juce::ValueTree{"Patch", {{"path", inside}}}, nullptr);
    ASSERT_TRUE(saveValueTreeToCompressedFile(forged, f.cache));

    TKJuce_UPB_MDL_Manager database{f.cache, nullptr};
    database.setLibraryFolders(f.folders);
    // Returns true, as the file itself was readable; dropping entries is no reason for a rescan.
    // The shortened library is stored again, which the last check reads back.
    EXPECT_TRUE(database.loadLibraryCache());

    EXPECT_EQ(patchtest::entryNames(database.libraryTree), juce::StringArray{"Good"});
    EXPECT_EQ(patchtest::entryNames(loadValueTreeFromCompressedFile(f.cache)), juce::StringArray{"Good"});
}

// The argument is the answer to the question put to the user: 0 leaves the files where they are
// and still returns true, 1 moves them. False is kept for a move that failed.
TEST(LibraryCache, MalformedFilesGoToTheTrashOnlyWhenConfirmed)
{
    LibraryFolders f;
    TKJuce_UPB_MDL_Manager database{f.cache, nullptr};
    database.moveFileToTrash = patchtest::trashInto(f.trash);
    juce::Array<juce::File> found;
    database.rebuildLibrary(nullptr, f.folders, found, nullptr);
    // A copy of the list, so that the files to look for stay known whatever the manager does with
    // its own.
    const auto malformed = database.malformedFiles;
    ASSERT_FALSE(malformed.empty());

    EXPECT_TRUE(database.trashMalformedFiles(0));
    for (const auto& file : malformed)
        EXPECT_TRUE(file.existsAsFile());

    EXPECT_TRUE(database.trashMalformedFiles(1));
    for (const auto& file : malformed)
        EXPECT_FALSE(file.exists());
    EXPECT_EQ(patchtest::namesIn(f.trash).size(), static_cast<int>(malformed.size()));
    EXPECT_EQ(database.malformedFiles.size(), malformed.size()) << "the list is left as it is";
    EXPECT_TRUE(f.factory.getChildFile("Other.xml").existsAsFile()) << "another program's file";

    // Without a trash folder the failure is reported and the files stay.
    juce::Array<juce::File> again;
    // The malformed files from before are in the trash by now, and the trash is not one of the
    // library folders, so the rebuild needs a new damaged file to have something to move.
    patchtest::writeText(f.factory.getChildFile("Broken again.xml"), "<patch");
    database.rebuildLibrary(nullptr, f.folders, again, nullptr);
    database.moveFileToTrash = [](const juce::File&) { return false; };
    EXPECT_FALSE(database.trashMalformedFiles(1));
    EXPECT_TRUE((f.factory.getChildFile("Broken again.xml")).existsAsFile());
}

#if JUCE_LINUX || JUCE_MAC
// Malformed files are offered for the trash, so the scan may put a file on that list only if it
// can be told to be one of our patches. Here two such files lie among others that merely end in
// .xml, and the others have to land in the skipped list and outlive the trashing.
TEST(LibraryCache, OnlyDamagedPatchesOfOursAreOfferedForTheTrash)
{
    // An extra folder as broad as the user's documents: patches among everything else.
    test::TempFolder temp;
    // The trash and the cache lie beside this folder and not in it, so neither is met by the scan.
    const auto folder = temp / "Documents";
    const auto trash = temp / "Trash";
    // Breaks off inside the metadata tag. Alone it makes the truncated patch; in Huge.xml it is
    // followed by 16 MiB of spaces and a proper ending, so that file starts just like one of ours
    // and is nevertheless expected among the skipped ones.
    const juce::String patchStart{"<?xml version=\"1.0\"?>\n<patch><metadata name=\"Cut\""};
    const auto truncated = patchtest::writeText(folder.getChildFile("Truncated.xml"), patchStart);
    const auto noParameters =
        patchtest::writeText(folder.getChildFile("NoParams.xml"),
                             "<patch><metadata name=\"P\" author=\"\" collection=\"C\" notes=\"\" "
                             "category=\"\" favourite=\"0\" instrument=\"Zorvan3\" types=\"\" "
                             "timbres=\"\"/><macro_data/></patch>");
    const std::vector<juce::File> foreign{
        patchtest::writeText(folder.getChildFile("Other Synth.xml"),
                             "<preset><metadata name=\"Lead\"/></preset>"),
        patchtest::writeText(folder.getChildFile("Typed.xml"), "<!DOCTYPE patch><patch/>"),
        patchtest::writeText(folder.getChildFile("Huge.xml"),
                             patchStart + juce::String::repeatedString(" ", 16 * 1024 * 1024) + "/></patch>"),
        patchtest::writeText(folder.getChildFile("Notes.xml"), "plain text"),
    };
    const auto fifo = folder.getChildFile("Pipe.xml");
    // Opening a named pipe for reading waits until somebody opens it for writing, and nobody does
    // here. A scan that opened whatever is called .xml would hang at this one, so it has to be
    // recognised by its kind first.
    ASSERT_EQ(mkfifo(fifo.getFullPathName().toRawUTF8(), 0600), 0);
    patchtest::writePatch(folder.getChildFile("No Collection.xml"), PatchInfo{"No Collection", ""});

    TKJuce_UPB_MDL_Manager database{temp / "cache", nullptr};
    database.moveFileToTrash = patchtest::trashInto(trash);
    juce::Array<juce::File> folders{folder}, found;
    database.rebuildLibrary(nullptr, folders, found, nullptr);

    EXPECT_EQ(patchtest::entryNames(database.libraryTree), juce::StringArray{"No Collection"});
    // The malformed files are compared in walk order, NoParams before Truncated. The skipped ones
    // are sorted on both sides first, so their order is left open.
    EXPECT_EQ(database.malformedFiles, (std::vector<juce::File>{noParameters, truncated}));
    auto skipped = foreign;
    skipped.push_back(fifo);
    std::sort(skipped.begin(), skipped.end());
    auto listed = database.skippedFiles;
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, skipped);

    EXPECT_TRUE(database.trashMalformedFiles(1));
    EXPECT_FALSE(truncated.exists());
    EXPECT_FALSE(noParameters.exists());
    for (const auto& file : foreign)
        EXPECT_TRUE(file.existsAsFile()) << file.getFileName();
    EXPECT_TRUE(fifo.exists());
    EXPECT_EQ(patchtest::namesIn(trash), (juce::StringArray{"NoParams.xml", "Truncated.xml"}));

    // A listed file replaced by one of the user's own since the scan stays where it is.
    patchtest::writeText(truncated, "<notes/>");
    // The list still names both files, as trashing does not shorten it. One is gone and the other
    // now holds something else, so the file has to be looked at again at the moment of trashing;
    // that neither is moved does not count as a failure.
    EXPECT_TRUE(database.trashMalformedFiles(1));
    EXPECT_TRUE(truncated.existsAsFile());
}
#endif

#if JUCE_LINUX
// A file name on Linux is a row of bytes with no fixed encoding, so a path has to come through the
// scan, the library and the cache byte for byte. If it were repaired into valid UTF-8 on the way,
// it would name a file that does not exist, and the load would drop the entry.
TEST(LibraryScan, FileNamesThatAreNotUtf8AreListedLoadedAndCached)
{
    // "Café.xml" as a Latin-1 system or an old archive writes it: the name's bytes are not UTF-8.
    test::TempFolder temp;
    const auto folder = temp / "Patches";
    folder.createDirectory();
    // The escape \xe9 takes in as many hex digits as follow it. The dot ends it here; a name such
    // as "Caf\xe9e" would be read as a different, too large number.
    const std::string rawPath = folder.getFullPathName().toStdString() + "/Caf\xe9.xml";
    {
        const auto content = PatchFileIO::toFileContent(patchtest::makePatch(PatchInfo{"Cafe Noir"}));
        // Written with fopen so that exactly these bytes become the name, without a detour through
        // juce::File. fopen makes no folders, which is why the folder was created above.
        auto* file = std::fopen(rawPath.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(content.getData(), 1, content.getSize(), file);
        std::fclose(file);
    }
    patchtest::writePatch(folder.getChildFile("Plain.xml"), PatchInfo{"Plain"});

    TKJuce_UPB_MDL_Manager database{temp / "cache", nullptr};
    juce::Array<juce::File> folders{folder}, found;
    database.rebuildLibrary(nullptr, folders, found, nullptr);

    ASSERT_EQ(patchtest::entryNames(database.libraryTree), (juce::StringArray{"Cafe Noir", "Plain"}));
    const auto path = database.libraryTree.getChild(0)[PatchIds::path].toString();
    // Compared as raw bytes, since this is the form in which the path goes to the system.
    EXPECT_EQ(std::string(path.toRawUTF8()), rawPath) << "the path as found";
    EXPECT_TRUE(PatchFileIO::readPatchTree(juce::File(path)).isValid()) << "and it opens";

    // The next start takes it from the cache, path and all.
    TKJuce_UPB_MDL_Manager restarted{temp / "cache", nullptr};
    restarted.setLibraryFolders(folders);
    EXPECT_TRUE(restarted.loadLibraryCache()) << "the cache reads without a rescan";
    ASSERT_EQ(patchtest::entryNames(restarted.libraryTree), (juce::StringArray{"Cafe Noir", "Plain"}));
    EXPECT_EQ(std::string(restarted.libraryTree.getChild(0)[PatchIds::path].toString().toRawUTF8()), rawPath);
    // The property pathBytes must not be left on the entries in memory, so that an entry loaded
    // from the cache looks like one made by a scan.
    EXPECT_FALSE(restarted.libraryTree.getChild(0).hasProperty("pathBytes"));
}
#endif

#if JUCE_LINUX || JUCE_MAC
namespace
{
// Writes the target into the link as it is given and does not ask whether it exists. A relative
// target counts from the folder the link lies in, so "../Elsewhere/Tree" in Library leads to
// Elsewhere/Tree beside it. Fails if the link's parent folder is missing or the name is taken.
bool makeLink(const juce::File& link, const juce::String& target)
{
    return symlink(target.toRawUTF8(), link.getFullPathName().toRawUTF8()) == 0;
}
} // namespace

// Users link folders of sounds into the library: links are followed, yet every folder is walked once,
// whichever path reaches it (two links to one folder, a link back to the folder's own top by its absolute
// path, a link back to the library itself), so each patch is found once and nothing is cut.
TEST(LibraryScan, LinksAreFollowedAndEveryFolderIsWalkedOnceWhicheverPathReachesIt)
{
    test::TempFolder temp;
    const auto library = temp / "Library";
    const auto tree = temp / "Elsewhere/Tree";
    // Grows to 22 names: these two and four times five from the linked tree. The same number is
    // expected as progress steps, so a folder walked twice would show even if its patches were
    // filtered out later.
    juce::StringArray expected{"Bass", "Pad"};
    patchtest::writePatch(library.getChildFile("Bass.xml"), PatchInfo{"Bass"});
    patchtest::writePatch(library.getChildFile("Pad.xml"), PatchInfo{"Pad"});
    for (int folder = 0; folder < 4; ++folder)
        for (int file = 0; file < 5; ++file)
        {
            const auto name = "Tree " + juce::String(folder) + "-" + juce::String(file);
            patchtest::writePatch(
                tree.getChildFile(("Sub " + juce::String(folder) + "/Deeper/" + name + ".xml")),
                PatchInfo{name});
            expected.add(name);
        }
    ASSERT_TRUE(makeLink(library.getChildFile("Sounds"), tree.getFullPathName()));
    ASSERT_TRUE(makeLink(library.getChildFile("Again"), "../Elsewhere/Tree"));
    ASSERT_TRUE(makeLink(tree.getChildFile("Back To Top"), tree.getFullPathName()));
    // This link leads from deep inside the tree back to the library, and from there the two links
    // lead into the tree again. A walk that compared paths would see a new, longer path each time
    // round; the folder itself has to be recognised.
    ASSERT_TRUE(makeLink(tree.getChildFile("Sub 2/Deeper/Library"), library.getFullPathName()));

    TKJuce_UPB_MDL_Manager database{temp / "cache", nullptr};
    juce::Array<juce::File> folders{library}, found;
    ScanRecordingTask task;
    database.rebuildLibrary(&task, folders, found, nullptr);

    auto names = patchtest::entryNames(database.libraryTree);
    names.sort(false);
    expected.sort(false);
    EXPECT_EQ(names, expected);
    EXPECT_TRUE(database.duplicateFiles.empty()) << database.duplicateFiles.size() << " files read twice";
    EXPECT_EQ(task.progress.size(), static_cast<size_t>(expected.size()));
    EXPECT_TRUE(database.walkCut.isEmpty());
    // The first link in name order leads to the tree.
    EXPECT_TRUE(found.contains(library.getChildFile("Again/Sub 0/Deeper/Tree 0-0.xml")));
}

// A link may lead to a folder far too large to walk (a whole disk), with links back into itself: the walk
// ends within its bounds (set low here), still finds the patches beside the link and in the other library
// folders, and says what it left out.
TEST(LibraryScan, AWalkEndsWithinItsBoundsKeepsThePatchesBesideTheLinkAndSaysWhatItLeftOut)
{
    test::TempFolder temp;
    const auto linked = temp / "Linked";
    const auto deep = temp / "Deep";
    const auto huge = temp / "Elsewhere/Huge";
    patchtest::writePatch(linked.getChildFile("Bass.xml"), PatchInfo{"Bass"});
    patchtest::writePatch(linked.getChildFile("Pad.xml"), PatchInfo{"Pad"});
    // 20 folders of 60 files make 1200 entries, against a bound of 300. The walk through the link
    // can cover about five of the folders, so it stops long before it is done, and the patch in
    // "Sub 19" is not reached.
    for (int folder = 0; folder < 20; ++folder)
    {
        const auto sub = huge.getChildFile(("Sub " + juce::String(folder)));
        ASSERT_TRUE(sub.createDirectory());
        for (int file = 0; file < 60; ++file)
            ASSERT_TRUE(sub.getChildFile("sample " + juce::String(file) + ".wav").create());
    }
    patchtest::writePatch(huge.getChildFile("Sub 19/Far Away.xml"), PatchInfo{"Far Away"});
    ASSERT_TRUE(makeLink(linked.getChildFile("All Sounds"), huge.getFullPathName()));
    ASSERT_TRUE(makeLink(huge.getChildFile("Back To Top"), huge.getFullPathName()));
    patchtest::writePatch(deep.getChildFile("L1/L2/L3/L4/Shallow.xml"), PatchInfo{"Shallow"});
    patchtest::writePatch(deep.getChildFile("L1/L2/L3/L4/L5/Too Deep.xml"), PatchInfo{"Too Deep"});

    // At most 300 entries visited and four levels of folders below the library folder. L1/L2/L3/L4
    // is the fourth level and is read, so "Shallow" is found; L5 is the fifth and is reported as
    // too deep.
    const LibraryWalk::Limits limits{300, 4};
    TKJuce_UPB_MDL_Manager database{temp / "cache", nullptr};
    database.scanLimits = limits;
    juce::Array<juce::File> folders{linked, deep}, found;
    database.rebuildLibrary(nullptr, folders, found, nullptr);

    // "All Sounds" sorts before "Bass.xml", so a walk that went down into each folder as its name
    // came up would have spent its 300 entries before it reached Bass and Pad. Their being here
    // shows that what lies beside a link is kept when the linked folder uses up the bound.
    EXPECT_EQ(patchtest::entryNames(database.libraryTree), (juce::StringArray{"Bass", "Pad", "Shallow"}));
    // One stopped walk for two library folders: Deep was cut by its depth, which is reported
    // separately, and its count of entries did not suffer from what the walk of Linked used up.
    ASSERT_EQ(database.walkCut.stoppedWalks.size(), 1u);
    EXPECT_EQ(database.walkCut.stoppedWalks[0].first, linked);
    EXPECT_EQ(database.walkCut.tooDeepFolders, std::vector<juce::File>{deep.getChildFile("L1/L2/L3/L4/L5")});

    // A walk used by itself, to see the number of entries: it ends exactly at the bound, neither
    // one short nor one beyond.
    LibraryWalk walk{limits};
    walk.findCandidateFiles(linked);
    EXPECT_EQ(walk.getEntriesVisited(), limits.maxEntries);

    const auto message = LibraryScanReports::walkCutMessage(database.walkCut, limits);
    EXPECT_TRUE(message.contains(linked.getFullPathName())) << message;
    EXPECT_TRUE(message.contains((deep.getChildFile("L1/L2/L3/L4/L5")).getFullPathName())) << message;
    EXPECT_TRUE(LibraryScanReports::walkCutMessage({}, limits).isEmpty());

    // Within the default bounds the whole tree is walked, once.
    database.scanLimits = {};
    database.rebuildLibrary(nullptr, folders, found, nullptr);
    // The linked patch now comes first, because "All Sounds" sorts before "Bass.xml", and "Too
    // Deep" comes before "Shallow", because the folder L5 sorts before the file.
    EXPECT_EQ(patchtest::entryNames(database.libraryTree),
              (juce::StringArray{"Far Away", "Bass", "Pad", "Too Deep", "Shallow"}));
    EXPECT_TRUE(database.walkCut.isEmpty());
}

// Rule: every patch of a library within the walk's bound is listed, however many folders and other files
// lie around the patches; the bound counts patches only, and a walk that met a patch beyond it says so.
TEST(LibraryScan, TheWalksBoundCountsPatchesNotTheFoldersAndFilesAroundThem)
{
    test::TempFolder temp;
    const auto library = temp / "User";
    constexpr int folders = 6, perFolder = 3;
    for (int folder = 0; folder < folders; ++folder)
    {
        const auto sub = library.getChildFile("Collection " + juce::String(folder));
        for (int patch = 0; patch < perFolder; ++patch)
        {
            const auto name = "Patch " + juce::String(folder) + "-" + juce::String(patch);
            patchtest::writePatch(sub.getChildFile(name + ".xml"), PatchInfo{name});
            // For each patch a file that is no patch, and further down an empty folder for each
            // collection. If these counted, the bound of 18 would be used up before the 18 patches
            // were found.
            ASSERT_TRUE(sub.getChildFile(name + ".wav").create());
        }
        ASSERT_TRUE(sub.getChildFile("Empty").createDirectory());
    }
    constexpr int patches = folders * perFolder;
    EXPECT_GE(LibraryWalk::Limits{}.maxPatches, 1000000);

    // The values around the number of patches matter most. With 17 one patch is left out and the
    // walk says so; with 18 they all fit, and the walk must not claim to be cut merely because its
    // bound is reached; 19 leaves room to spare.
    for (const int bound : {1, 7, patches - 1, patches, patches + 1})
    {
        LibraryWalk::Limits limits;
        // Lowers the bound on patches alone and leaves the others at their defaults, so a cut seen
        // here can come from nothing else.
        limits.maxPatches = bound;
        juce::Array<juce::File> found;
        const auto result = TKJuce_UPB_MDL_Manager::scanLibrary(nullptr, {library}, found, nullptr, limits);
        EXPECT_EQ(static_cast<int>(result.entries.size()), std::min(bound, patches)) << bound;
        EXPECT_EQ(result.walkCut.stoppedWalks.size(), bound < patches ? 1u : 0u) << bound;
        const auto message = LibraryScanReports::walkCutMessage(result.walkCut, limits);
        EXPECT_EQ(message.contains(juce::String(bound) + " patches"), bound < patches) << message;
    }
}

// Case: the user folder holds a link to a folder far too large to walk (there: the whole disk), and the
// folders listed after the user folder lie inside it. The user folder's walk meets the extra folder through
// the link and stops at its bound before reading it; the extra folder is still walked as the library folder
// it is, and the message names the folder whose walk was cut, not the extra one.
TEST(LibraryScan, AListedFolderThatALinkReachedFirstIsStillScanned)
{
    test::TempFolder temp;
    // The three folders lie side by side in Lib, and the link in User leads to the folder above
    // Lib. Through it the walk of User can reach Factory and Extra, which are library folders
    // themselves, as well as Big and User's own top.
    const auto factory = temp / "Lib/Factory", user = temp / "Lib/User", extra = temp / "Lib/Extra";
    patchtest::writePatch(factory.getChildFile("Factory One.xml"), PatchInfo{"Factory One"});
    patchtest::writePatch(user.getChildFile("User One.xml"), PatchInfo{"User One"});
    patchtest::writePatch(extra.getChildFile("Extra Two.xml"), PatchInfo{"Extra Two"});
    // What the walk through the link reads before it reaches the extra folder: more than its bound.
    for (int folder = 0; folder < 5; ++folder)
        for (int file = 0; file < 10; ++file)
            ASSERT_TRUE(
                temp.get()
                    .getChildFile("Big/Sub " + juce::String(folder) + "/f" + juce::String(file) + ".wav")
                    .create());
    ASSERT_TRUE(makeLink(user.getChildFile("Everything"), temp.get().getFullPathName()));

    TKJuce_UPB_MDL_Manager database{temp / "cache", nullptr};
    // 30 entries are fewer than the 50 files in Big, which sorts before Lib, so the walk of User
    // runs out there. The depth of 8 is generous and plays no part.
    database.scanLimits = {30, 8};
    juce::Array<juce::File> folders{factory, user, extra}, found;
    database.rebuildLibrary(nullptr, folders, found, nullptr);

    auto names = patchtest::entryNames(database.libraryTree);
    names.sort(false);
    EXPECT_EQ(names, (juce::StringArray{"Extra Two", "Factory One", "User One"}));
    EXPECT_TRUE(database.duplicateFiles.empty());
    ASSERT_EQ(database.walkCut.stoppedWalks.size(), 1u);
    EXPECT_EQ(database.walkCut.stoppedWalks[0].first, user);
    const auto message = LibraryScanReports::walkCutMessage(database.walkCut, database.scanLimits);
    // The path is looked for with its quotes, as the message writes it, so that it matches as a
    // whole and not as the beginning of a longer path.
    EXPECT_TRUE(message.contains(user.getFullPathName().quoted())) << message;
    EXPECT_FALSE(message.contains(extra.getFullPathName().quoted())) << message;
}

// Two and three library folders that reach each other through links (and one listed inside another), with
// bounds small enough to cut: every library folder is walked as its own within its own bounds, whichever
// walk meets it first, every patch is found once, and the message names every library folder that was cut.
TEST(LibraryScan, LibraryFoldersThatReachEachOtherThroughLinksAreEachWalkedWithinTheirOwnBounds)
{
    // The link's place and its target, both relative to the temporary folder of the case. The
    // target is made absolute when the link is created.
    struct Link
    {
        const char* at;
        const char* to;
    };
    // One layout of links with its bounds. The limits are the number of entries and the depth,
    // folders gives the order in which the library folders are listed, and cut has to keep that
    // order, as it is compared unsorted.
    struct Case
    {
        const char* what;
        std::vector<const char*> folders;
        std::vector<Link> links;
        LibraryWalk::Limits limits;
        std::vector<const char*> expected;
        // The library folders the message names as cut.
        std::vector<const char*> cut;
    };
    // Every folder A, B, C holds "<X> Top" at its top, "<X> Mid" one level down and "<X> Deep" two levels
    // down; "Big" holds 40 files in four folders. Depth 2 reaches every patch from its own folder.
    const std::vector<Case> cases{
        {"two, each linking to the other",
         {"A", "B"},
         {{"A/to B", "B"}, {"B/to A", "A"}},
         {1000, 2},
         {"A Top", "A Mid", "A Deep", "B Top", "B Mid", "B Deep"},
         {}},
        {"two, the first linking to the second's inner folder, deeper than its bound, and to a big folder",
         {"A", "B"},
         {{"A/1/2/to B", "B/1"}, {"A/1/to Big", "Big"}},
         {1000, 2},
         {"A Top", "A Mid", "A Deep", "B Top", "B Mid", "B Deep"},
         {"A"}},
        {"two, each stopped in the big folder both link to",
         {"A", "B"},
         {{"A/to B", "B"}, {"A/0/to Big", "Big"}, {"B/to Big", "Big"}},
         {12, 4},
         {"A Top", "A Mid", "A Deep", "B Top", "B Mid", "B Deep"},
         {"A", "B"}},
        {"three in a ring, the first linking to a big folder",
         {"A", "B", "C"},
         {{"A/to Big", "Big"}, {"A/to B", "B"}, {"B/to C", "C"}, {"C/to A", "A"}},
         {15, 2},
         {"A Top", "A Mid", "A Deep", "B Top", "B Mid", "B Deep", "C Top", "C Mid", "C Deep"},
         {"A"}},
        {"three, the last listed inside the first and reached from the second",
         {"A", "B", "A/1"},
         {{"B/to inner", "A/1"}, {"A/1/2/to B", "B"}},
         {1000, 1},
         {"A Top", "A Mid", "A Deep", "B Top", "B Mid"},
         {"B"}},
        {"three, listed the other way round",
         {"C", "B", "A"},
         {{"A/to B", "B"}, {"B/to C", "C"}, {"C/1/to A", "A"}},
         {1000, 2},
         {"A Top", "A Mid", "A Deep", "B Top", "B Mid", "B Deep", "C Top", "C Mid", "C Deep"},
         {}},
    };

    for (const auto& c : cases)
    {
        // A new folder for each case, so that the links of one case are not there in the next.
        test::TempFolder temp;
        // All three folders are written even where a case lists two of them. C's patches must then
        // be absent from the result, unless a link leads there.
        for (const auto* x : {"A", "B", "C"})
        {
            const juce::String name{x};
            patchtest::writePatch(temp.get().getChildFile(name + "/" + name + " Top.xml"),
                                  PatchInfo{name + " Top"});
            patchtest::writePatch(temp.get().getChildFile(name + "/1/" + name + " Mid.xml"),
                                  PatchInfo{name + " Mid"});
            patchtest::writePatch(temp.get().getChildFile(name + "/1/2/" + name + " Deep.xml"),
                                  PatchInfo{name + " Deep"});
        }
        // Big holds no patches, so it changes no expected name; it is there to use up a walk's
        // entries or depth. In the second case "A/1/to Big" is at depth 2 and the folders in Big
        // at 3, past the bound of 2; in the ring of three they are at depth 2, and there the 15
        // entries run out instead.
        for (int folder = 0; folder < 4; ++folder)
            for (int file = 0; file < 10; ++file)
                ASSERT_TRUE(
                    temp.get()
                        .getChildFile("Big/" + juce::String(folder) + "/f" + juce::String(file) + ".wav")
                        .create());
        for (const auto& link : c.links)
        {
            // A link may lie in a folder that no patch was written to, such as "A/0" in the third
            // case, and symlink does not make folders.
            temp.get().getChildFile(link.at).getParentDirectory().createDirectory();
            ASSERT_TRUE(makeLink(temp.get().getChildFile(link.at),
                                 temp.get().getChildFile(link.to).getFullPathName()))
                << c.what << ": " << link.at;
        }

        juce::Array<juce::File> folders, found;
        for (const auto* folder : c.folders)
            folders.add(temp.get().getChildFile(folder));
        TKJuce_UPB_MDL_Manager database{temp / "cache", nullptr};
        database.scanLimits = c.limits;
        // The case with "A/1" listed shows how the bounds work together at depth 1. The walk of A
        // stops above A/1/2, but A/1 is walked as a library folder too and reads it, so "A Deep"
        // is found and A does not count as cut. Nobody else reads B/1/2, so "B Deep" is missing
        // and B is named.
        database.rebuildLibrary(nullptr, folders, found, nullptr);

        auto names = patchtest::entryNames(database.libraryTree);
        names.sort(false);
        juce::StringArray expected;
        for (const auto* name : c.expected)
            expected.add(name);
        expected.sort(false);
        EXPECT_EQ(names, expected) << c.what;
        EXPECT_TRUE(database.duplicateFiles.empty()) << c.what << ": a file was read twice";

        std::vector<juce::File> cut;
        for (const auto* folder : c.cut)
            cut.push_back(temp.get().getChildFile(folder));
        EXPECT_EQ(database.walkCut.libraryFoldersCut(), cut) << c.what;
        const auto message = LibraryScanReports::walkCutMessage(database.walkCut, c.limits);
        // Checks the folders that were not cut as well, which must not appear. The quotes are
        // needed here: without them the path of A would also be found in a message that names A/1.
        for (const auto& folder : folders)
            EXPECT_EQ(message.contains(folder.getFullPathName().quoted()),
                      std::find(cut.begin(), cut.end(), folder) != cut.end())
                << c.what << ": " << folder.getFullPathName() << "\n"
                << message;
    }
}
// Case: a folder one library folder's walk read in part (it stopped there at its bound) and another walk
// read again, through another link: every file is listed once, whatever the bounds and the order of the
// folders; none is a duplicate of itself.
TEST(LibraryScan, EveryFileIsListedOnceWhateverTheWalksBounds)
{
    // A and B each hold a link to Shared under a different name, so the same file can be reached
    // by two paths, and which walk reads how much of it depends on the bound. With 16 entries, for
    // example, B has room for its own patch, the link and the 14 files, while A has room for 8 of
    // them.
    test::TempFolder temp;
    juce::StringArray shared;
    for (int i = 0; i < 14; ++i)
    {
        shared.add("Shared " + juce::String(i));
        patchtest::writePatch(temp.get().getChildFile("Shared/" + shared[i] + ".xml"), PatchInfo{shared[i]});
    }
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(temp.get().getChildFile("A/filler " + juce::String(i) + ".wav").create());
    patchtest::writePatch(temp.get().getChildFile("A/A Own.xml"), PatchInfo{"A Own"});
    patchtest::writePatch(temp.get().getChildFile("B/B Own.xml"), PatchInfo{"B Own"});
    ASSERT_TRUE(makeLink(temp.get().getChildFile("A/to Shared"), (temp / "Shared").getFullPathName()));
    ASSERT_TRUE(makeLink(temp.get().getChildFile("B/Shared"), (temp / "Shared").getFullPathName()));

    // Runs each bound from 1 to 40 in both orders, 80 scans in all, so that the cut falls once at
    // each place: among A's own files, at the link, at each file in Shared and behind the last.
    for (const bool aFirst : {true, false})
        for (int maxEntries = 1; maxEntries <= 40; ++maxEntries)
        {
            const auto what =
                juce::String(aFirst ? "A first" : "B first") + ", " + juce::String(maxEntries) + " entries";
            juce::Array<juce::File> folders, found;
            folders.add(temp / (aFirst ? "A" : "B"));
            folders.add(temp / (aFirst ? "B" : "A"));
            auto result = TKJuce_UPB_MDL_Manager::scanLibrary(nullptr, folders, found, nullptr,
                                                              LibraryWalk::Limits{maxEntries, 4});
            EXPECT_TRUE(result.duplicateFiles.empty())
                << what << ": " << result.duplicateFiles.size() << " files listed twice";
            std::set<juce::String> names;
            // insert reports false for a name that is already there, which would mean a file
            // listed twice, since the 16 patches have different names. How many patches are found
            // is left open while the bound is small.
            for (const auto& entry : result.entries)
                EXPECT_TRUE(names.insert(entry[PatchIds::name].toString()).second) << what;
            // With room for everything, everything is there.
            if (maxEntries >= 22)
            {
                // A is the larger one to walk: 6 fillers, its own patch, the link and 14 shared
                // files make 22 entries, so from 22 on neither walk is cut. Then there are the 14
                // shared patches and one from each folder.
                EXPECT_EQ(static_cast<int>(names.size()), shared.size() + 2) << what;
            }
        }
}

#endif
