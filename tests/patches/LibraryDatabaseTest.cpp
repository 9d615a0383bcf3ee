/*
 * Exercises the library database against real patch files in a temporary folder, checking its
 * tree, its mark, its undo steps, the files and what listeners hear. LibraryFixture writes three
 * patches, scans them and then attaches a recorder, so each test using it starts with an empty
 * event list. For a name in the library, selectPatch with true moves the mark, updates
 * selectedEntry, tells listeners and adds an undo step; with false it moves the mark and leaves
 * the handle and the undo history alone. The mark belongs to the database and is read through
 * isMarked and markedEntry, not from a property of the entries. Deletions go through
 * moveFileToTrash, which tests replace to steer the outcome.
 */
#include "patches/PatchTestHelpers.h"

#include "patches/TKJuce_UPB_MDL_Manager.h"

#include <gtest/gtest.h>

using patchtest::PatchInfo;
using patchtest::RecordingListener;

namespace
{
// Writes each property change as "Name property=value", so a failing check for silence shows which
// entry was touched and how.
struct PropertyWatcher : juce::ValueTree::Listener
{
    juce::StringArray changes;
    void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property) override
    {
        changes.add(tree[PatchIds::name].toString() + " " + property.toString() + "=" +
                    tree[property].toString());
    }
};

// A database over a library folder holding three patches, indexed by a scan.
struct LibraryFixture
{
    test::TempFolder temp;
    juce::File library = temp / "Patches";
    juce::File trash = temp / "Trash";
    // Declared before the database, which keeps its address, so that it is destroyed after it.
    juce::UndoManager undo;
    TKJuce_UPB_MDL_Manager database{temp / "Data/UPB_md_lib.xml", &undo};
    RecordingListener recorder;

    LibraryFixture()
    {
        for (auto name : {"Alpha", "Beta", "Gamma"})
            patchtest::writePatch(library.getChildFile(juce::String(name) + ".xml"), PatchInfo{name});
        juce::Array<juce::File> folders{library}, found;
        database.rebuildLibrary(nullptr, folders, found, nullptr);
        // Deleted files land in the fixture's own folder, where a test can list them, and the
        // system's trash stays out of it.
        database.moveFileToTrash = patchtest::trashInto(trash);
        // Added after the scan, so that indexing the three files leaves no events in the recorder.
        database.addListener(&recorder);
    }
    ~LibraryFixture() { database.removeListener(&recorder); }

    juce::ValueTree entry(const juce::String& name) const
    {
        // The result is a handle to the entry in the library, so setting a property on it changes
        // the library itself. An unknown name gives an invalid tree.
        return database.libraryTree.getChildWithProperty(PatchIds::name, name);
    }
    juce::StringArray selectedNames() const
    {
        juce::StringArray names;
        for (const auto& e : database.libraryTree)
            if (database.isMarked(e))
                names.add(e[PatchIds::name].toString());
        return names;
    }
};
} // namespace

TEST(LibraryDatabase, SelectingNotifiesListenersAndMovesTheFlag)
{
    LibraryFixture f;
    ASSERT_EQ(patchtest::entryNames(f.database.libraryTree), (juce::StringArray{"Alpha", "Beta", "Gamma"}));
    EXPECT_FALSE(f.database.selectedEntry.isValid());

    f.database.selectPatch("Beta", true);
    EXPECT_EQ(f.recorder.events, juce::StringArray{"selected Beta"});
    // Equality of trees is identity: the handle must be the library's own entry, not a copy with
    // the same name.
    EXPECT_EQ(f.database.selectedEntry, f.entry("Beta"));

    f.database.selectPatch("Gamma", true);
    EXPECT_EQ(f.selectedNames(), juce::StringArray{"Gamma"});
    EXPECT_FALSE(f.database.isMarked(f.entry("Beta")));

    // Selecting the selected entry again reloads it.
    f.database.selectPatch("Gamma", true);
    EXPECT_EQ(f.recorder.events, (juce::StringArray{"selected Beta", "selected Gamma", "selected Gamma"}));
    EXPECT_EQ(f.selectedNames(), juce::StringArray{"Gamma"});
}

TEST(LibraryDatabase, SelectingWithoutNotifyingSelfLeavesTheDatabaseQuiet)
{
    LibraryFixture f;
    PropertyWatcher watcher;
    f.database.libraryTree.addListener(&watcher);

    f.database.selectPatch("Alpha", true);
    // The false moves the mark from Alpha to Beta without loading Beta, so the handle and the
    // events stay at Alpha.
    f.database.selectPatch("Beta", false);

    EXPECT_EQ(f.recorder.events, juce::StringArray{"selected Alpha"});
    EXPECT_EQ(f.database.selectedEntry, f.entry("Alpha")) << "keeps the old handle";
    EXPECT_EQ(f.selectedNames(), juce::StringArray{"Beta"});
    // The mark is the instance's own, not a property of the entries every instance of the process shares:
    // what shows it hears of it from the database.
    EXPECT_TRUE(watcher.changes.isEmpty()) << watcher.changes.joinIntoString("\n");
    // Two selections were made but the count is one: a selection and a bare mark are not announced
    // in the same way.
    EXPECT_EQ(f.recorder.marks, 1);
    f.database.libraryTree.removeListener(&watcher);
}

TEST(LibraryDatabase, UnknownNameClearsTheSelectionButKeepsTheHandle)
{
    LibraryFixture f;
    f.database.selectPatch("Alpha", true);
    f.database.selectPatch("Nobody", true);

    // The name is not found, so no entry stays marked, yet the last loaded entry remains in
    // selectedEntry and no event is sent.
    EXPECT_TRUE(f.selectedNames().isEmpty());
    EXPECT_EQ(f.database.selectedEntry, f.entry("Alpha"));
    EXPECT_EQ(f.recorder.events, juce::StringArray{"selected Alpha"});

    f.database.selectPatch("alpha", true);
    EXPECT_TRUE(f.selectedNames().isEmpty()) << "names compare exactly";
}

TEST(LibraryDatabase, OtherPropertyChangesSendNothing)
{
    LibraryFixture f;
    f.database.selectPatch("Alpha", true);
    auto beta = f.entry("Beta");
    beta.setProperty(PatchIds::favourite, true, nullptr);
    beta.setProperty(PatchIds::alpha, 3, nullptr);
    beta.setProperty(PatchIds::collection, "Renamed", nullptr);
    // Clearing this property on the loaded entry must not count as a deselection: the handle stays
    // and no event follows.
    f.entry("Alpha").setProperty(PatchIds::selected, false, nullptr);

    EXPECT_EQ(f.recorder.events, juce::StringArray{"selected Alpha"});
    EXPECT_EQ(f.database.selectedEntry, f.entry("Alpha"));
}

TEST(LibraryDatabase, UndoingASelectionSelectsThePreviousEntryAgainAndRedoTheLaterOne)
{
    LibraryFixture f;
    f.database.selectPatch("Alpha", true);
    f.database.selectPatch("Beta", true);
    EXPECT_EQ(f.undo.getNumActionsInCurrentTransaction(), 1) << "one step: the mark moved from Alpha to Beta";

    // An undo is a full selection of the earlier entry: the mark, the handle and the listeners all
    // follow, as if Alpha had been chosen again. The redo does the same for Beta.
    ASSERT_TRUE(f.undo.undo());
    EXPECT_EQ(f.selectedNames(), juce::StringArray{"Alpha"});
    EXPECT_EQ(f.database.selectedEntry, f.entry("Alpha"));
    ASSERT_TRUE(f.undo.redo());
    EXPECT_EQ(f.selectedNames(), juce::StringArray{"Beta"});
    EXPECT_EQ(f.recorder.events.joinIntoString("|"),
              "selected Alpha|selected Beta|selected Alpha|selected Beta");

    // Each selection is a step of its own: two undos go back to before the first.
    ASSERT_TRUE(f.undo.undo());
    ASSERT_TRUE(f.undo.undo());
    EXPECT_TRUE(f.selectedNames().isEmpty());
    // After the redo the history holds two steps, nothing to Alpha and Alpha to Beta. Two undos
    // use up both, so a third must not be on offer.
    EXPECT_FALSE(f.undo.canUndo());
}

TEST(LibraryDatabase, MarkingTheCurrentPatchIsNoUndoStepAndAnUndoLeavesOneEntrySelected)
{
    LibraryFixture f;
    f.database.selectPatch("Alpha", true);
    f.database.selectPatch("Beta", true);
    // The browser opens while "Gamma" plays (a host restored it): it marks Gamma without loading it.
    f.database.selectPatch("Gamma", false);
    EXPECT_EQ(f.selectedNames(), juce::StringArray{"Gamma"});

    // The last step is still the selection of Beta: undoing it goes back to Alpha, and Gamma's mark goes.
    ASSERT_TRUE(f.undo.undo());
    EXPECT_EQ(f.selectedNames(), juce::StringArray{"Alpha"});
    // Gamma is missing from the events, since it was marked without loading, and the undo adds
    // Alpha once.
    EXPECT_EQ(f.recorder.events.joinIntoString("|"), "selected Alpha|selected Beta|selected Alpha");
}

TEST(LibraryDatabase, ListenersAreToldNewestFirstAndRemovalDuringANotificationIsSafe)
{
    LibraryFixture f;
    // The fixture's destructor removes the recorder a second time, so removing a listener that is
    // not registered has to do nothing.
    f.database.removeListener(&f.recorder);

    juce::StringArray calls;
    struct Named : TKJuce_UPB_MDL_Manager::Listener
    {
        juce::String name;
        juce::StringArray* calls = nullptr;
        std::function<void()> onSelect;
        void selectedPatchChanged(juce::ValueTree&) override
        {
            calls->add(name);
            if (onSelect)
                onSelect();
        }
    };
    Named first, second, third;
    first.name = "first";
    second.name = "second";
    third.name = "third";
    // One shared list, so that the order of calls across the three listeners is recorded and not
    // just the calls of each.
    first.calls = second.calls = third.calls = &calls;

    f.database.addListener(&first);
    f.database.addListener(&second);
    f.database.addListener(&third);
    // A second add of the same listener and an add of null must both be ignored: the calls below
    // name "third" once.
    f.database.addListener(&third);
    f.database.addListener(nullptr);

    f.database.selectPatch("Alpha", true);
    EXPECT_EQ(calls, (juce::StringArray{"third", "second", "first"}));

    // The newest listener removes the oldest one, which has not been called yet.
    calls.clear();
    third.onSelect = [&] { f.database.removeListener(&first); };
    f.database.selectPatch("Beta", true);
    EXPECT_EQ(calls, (juce::StringArray{"third", "second"}));

    // These listeners are locals destroyed before the fixture, so the database must let go of them
    // first.
    f.database.removeListener(&second);
    f.database.removeListener(&third);
}

TEST(LibraryDatabase, EntriesCarryMetadataPathTagsAndMacroNamesInOrder)
{
    test::TempFolder temp;
    auto patch = patchtest::makePatch(PatchInfo{"Glass Pad", "Pads", "Mono,Osc Sync,", " Warm , Bright "});
    auto metadata = patch.getChildWithName(PatchIds::metadata);
    metadata.setProperty("alpha", "1", nullptr);
    metadata.setProperty(PatchIds::selected, "1", nullptr);
    metadata.appendChild(juce::ValueTree{"extra"}, nullptr);
    patch.getChildWithName(PatchIds::macro_data)
        .getChildWithName("macro2")
        .setProperty(PatchIds::name, "Wobble", nullptr);
    // Takes away the fourth macro. Its label must still be listed among the properties, but with a
    // void value, so the numbering of labels does not depend on which macros a patch has.
    patch.getChildWithName(PatchIds::macro_data).removeChild(3, nullptr);

    const auto file = temp / "Glass Pad.xml";
    const auto entry = TKJuce_UPB_MDL_Manager::createLibraryEntry(patch, file);

    juce::StringArray names;
    for (int i = 0; i < entry.getNumProperties(); ++i)
        names.add(entry.getPropertyName(i).toString());
    // The order is the metadata's own properties, then the path, the split tags and the macro
    // labels. The unsplit "types" and "timbres" are absent because their numbered parts replace
    // them.
    EXPECT_EQ(names,
              (juce::StringArray{"name", "author", "collection", "notes", "category", "favourite",
                                 "instrument", "alpha", "path", "timbres0", "timbres1", "types0", "types1",
                                 "macro_label1", "macro_label2", "macro_label3", "macro_label4"}));
    EXPECT_EQ(entry.getType(), PatchIds::Patch);
    EXPECT_EQ(entry[PatchIds::path].toString(), file.getFullPathName());
    EXPECT_EQ(entry["types1"], juce::var("Osc Sync"));
    EXPECT_EQ(entry["timbres0"], juce::var("Warm"));
    EXPECT_EQ(entry["macro_label1"], juce::var("Macro 1"));
    EXPECT_EQ(entry["macro_label2"], juce::var("Wobble"));
    EXPECT_TRUE(entry["macro_label4"].isVoid());
    // The "extra" child put into the metadata above is carried over into the entry.
    EXPECT_EQ(entry.getNumChildren(), 1);
    EXPECT_FALSE(entry.hasProperty(PatchIds::selected)) << "a file cannot arrive already selected";
}

TEST(LibraryDatabase, TagListsSplitIntoNumberedProperties)
{
    struct Case
    {
        const char* list;
        std::vector<std::pair<const char*, const char*>> expected;
    };
    // Pieces are trimmed, and an empty piece differs from a blank one. In the first list the
    // nothing between two commas takes no number, so Lead is types1; in the second the lone space
    // uses up number 1 without a property, so Bass is types2. Readers of these properties must
    // therefore expect gaps.
    const Case cases[] = {
        {"  Mono ,,  Lead , Bass  ", {{"types0", "Mono"}, {"types1", "Lead"}, {"types2", "Bass"}}},
        {"Mono, ,Bass", {{"types0", "Mono"}, {"types2", "Bass"}}},
        {"Mono,Osc Sync,", {{"types0", "Mono"}, {"types1", "Osc Sync"}}},
        {",,,", {}},
        {"", {}},
        {"   ", {}},
    };

    for (const auto& c : cases)
    {
        juce::ValueTree entry{"Patch", {{"types", c.list}, {"name", "x"}}};
        TKJuce_UPB_MDL_Manager::splitListProperty(entry, c.list, PatchIds::types);

        juce::StringArray expected, actual;
        for (const auto& [property, value] : c.expected)
            expected.add(juce::String(property) + "=" + value);
        for (int i = 0; i < entry.getNumProperties(); ++i)
            if (entry.getPropertyName(i).toString().startsWith("types"))
                actual.add(entry.getPropertyName(i).toString() + "=" +
                           entry[entry.getPropertyName(i)].toString());
        EXPECT_EQ(actual, expected) << "'" << c.list << "'";
    }
}

TEST(LibraryDatabase, SavedPatchReplacesTheEntryOfTheSameNameAndIsSelected)
{
    LibraryFixture f;
    f.undo.beginNewTransaction();
    f.database.selectPatch("Alpha", true);
    EXPECT_TRUE(f.undo.canUndo());

    const auto saved = patchtest::writePatch(f.temp / "User/Alpha.xml", PatchInfo{"Alpha", "Mine"});
    EXPECT_TRUE(f.database.addSavedPatchFile(saved));

    // The old entry is taken out and the new one appended, so Alpha moves from first to last place
    // instead of being updated where it stood.
    EXPECT_EQ(patchtest::entryNames(f.database.libraryTree), (juce::StringArray{"Beta", "Gamma", "Alpha"}));
    EXPECT_EQ(f.entry("Alpha")[PatchIds::path].toString(), saved.getFullPathName());
    EXPECT_EQ(f.entry("Alpha")[PatchIds::collection], juce::var("Mine"));
    EXPECT_EQ(f.selectedNames(), juce::StringArray{"Alpha"});
    // The entry is announced as added before it is selected, so a listener told of the selection
    // has already heard of the new entry.
    EXPECT_EQ(f.recorder.events, (juce::StringArray{"selected Alpha", "added Alpha", "selected Alpha"}));
    EXPECT_TRUE(f.database.containsPatchNamed(juce::ValueTree{"metadata", {{"name", "Alpha"}}}));
    EXPECT_FALSE(f.database.containsPatchNamed(juce::ValueTree{"metadata", {{"name", "ALPHA"}}}));
}

TEST(LibraryDatabase, FilesThatAreNotPatchesAreNotAdded)
{
    LibraryFixture f;
    // In turn: text that does not parse, a root called "preset", a root spelled with a capital, a
    // patch without metadata, and a path with no file behind it.
    const juce::File files[] = {
        patchtest::writeText(f.temp / "a.xml", "not xml"),
        patchtest::writeText(f.temp / "b.xml", "<preset><metadata name=\"B\"/></preset>"),
        patchtest::writeText(f.temp / "c.xml", "<Patch><metadata name=\"C\"/></Patch>"),
        patchtest::writeText(f.temp / "d.xml", "<patch><parameter_data/></patch>"),
        f.temp / "missing.xml",
    };
    for (const auto& file : files)
        EXPECT_FALSE(f.database.addSavedPatchFile(file)) << file.getFileName();

    EXPECT_EQ(f.database.libraryTree.getNumChildren(), 3);
    EXPECT_TRUE(f.recorder.events.isEmpty());
}

TEST(LibraryDatabase, DeletingMovesTheFileToTheTrashAndDropsTheEntry)
{
    LibraryFixture f;
    const auto file = f.library.getChildFile("Beta.xml");

    EXPECT_TRUE(f.database.deletePatch("Beta"));
    EXPECT_FALSE(file.exists());
    EXPECT_EQ(patchtest::namesIn(f.trash), juce::StringArray{"Beta.xml"});
    EXPECT_EQ(patchtest::entryNames(f.database.libraryTree), (juce::StringArray{"Alpha", "Gamma"}));
    EXPECT_EQ(f.recorder.events, juce::StringArray{"removed"});
    // A deletion is not an undo step: undo could not bring back the file that went with the entry.
    EXPECT_FALSE(f.undo.canUndo());
}

TEST(LibraryDatabase, FailedMoveToTheTrashKeepsTheEntryAndIsReported)
{
    LibraryFixture f;
    // A system without a trash folder: the move fails.
    f.database.moveFileToTrash = [](const juce::File&) { return false; };

    // The entry is dropped only after its file has been moved, so a failed move leaves both in
    // place and the two still agree.
    EXPECT_FALSE(f.database.deletePatch("Beta"));
    EXPECT_TRUE(f.library.getChildFile("Beta.xml").existsAsFile());
    EXPECT_TRUE(f.entry("Beta").isValid());
    EXPECT_TRUE(f.recorder.events.isEmpty());

    // The result names the patches that could not be deleted, so an empty list means that no
    // deletion failed.
    const auto failed = f.database.deletePatches({"Alpha", "Beta"});
    EXPECT_EQ(failed, (juce::StringArray{"Alpha", "Beta"}));
    EXPECT_EQ(f.database.libraryTree.getNumChildren(), 3);
    EXPECT_TRUE(f.recorder.events.isEmpty()) << "nothing was removed, so nobody is told";
}

TEST(LibraryDatabase, DeletingSeveralSendsOneNotificationAndNoneWhenNothingWent)
{
    LibraryFixture f;
    // "Nobody" has no entry and is not reported as a failure. The two real deletions around it
    // still go through and share one event.
    EXPECT_TRUE(f.database.deletePatches({"Alpha", "Nobody", "Gamma"}).isEmpty());
    EXPECT_EQ(patchtest::entryNames(f.database.libraryTree), juce::StringArray{"Beta"});
    EXPECT_EQ(f.recorder.events, juce::StringArray{"removed"});

    // Listeners clear what they show on a removal: none is sent when nothing went.
    f.recorder.events.clear();
    EXPECT_TRUE(f.database.deletePatches({}).isEmpty());
    EXPECT_TRUE(f.database.deletePatches({"Nobody"}).isEmpty());
    EXPECT_TRUE(f.recorder.events.isEmpty());
}

TEST(LibraryDatabase, EntryWhoseFileIsGoneOrUntrustedIsNotDeleted)
{
    LibraryFixture f;
    f.library.getChildFile("Beta.xml").deleteFile();
    EXPECT_FALSE(f.database.deletePatch("Beta"));
    // The entry outlives its missing file here, because the delete that would drop it did not
    // succeed.
    EXPECT_TRUE(f.entry("Beta").isValid());

    // An entry pointing outside the library folders (as a tampered cache could) never deletes that file.
    const auto outside = patchtest::writePatch(f.temp / "Elsewhere/Precious.xml", PatchInfo{"Precious"});
    // This handle shares its data with the library's entry, so the new path set through it is the
    // one deletePatch will read.
    auto forged = f.entry("Gamma");
    forged.setProperty(PatchIds::path, outside.getFullPathName(), nullptr);
    EXPECT_FALSE(f.database.deletePatch("Gamma"));
    EXPECT_TRUE(outside.existsAsFile());
    EXPECT_TRUE(f.entry("Gamma").isValid());
    EXPECT_TRUE(f.recorder.events.isEmpty());
}

// The marked entry is the one the moves of the mark leave marked: a choice that loads, a mark without
// loading, an undo and a redo, a "selected" flag set or cleared on an entry from outside (the entries are
// shared by every instance of the process, so no flag on them is any instance's mark), the marked entry
// taken out of the library, a name the library lacks.
TEST(LibraryDatabase, TheMarkedEntryIsTheOneEntryFlaggedAfterEveryChange)
{
    LibraryFixture f;
    const auto check = [&f](const char* step, const char* expected)
    {
        // With nothing marked, markedEntry gives an invalid tree whose name reads as empty, which
        // matches the empty string expected in such steps. The scan over all entries then confirms
        // the same answer independently.
        EXPECT_EQ(f.database.markedEntry()[PatchIds::name].toString(), juce::String(expected)) << step;
        const auto flagged = f.selectedNames();
        EXPECT_EQ(flagged.joinIntoString(","), juce::String(expected)) << step;
    };
    check("none yet", "");
    f.database.selectPatch("Alpha", true);
    check("Alpha chosen", "Alpha");
    f.database.selectPatch("Beta", false);
    check("Beta marked", "Beta");
    // Marking Beta added no step, so the last one is the choice of Alpha. Undoing it goes back to
    // no mark at all, not to Alpha.
    ASSERT_TRUE(f.undo.undo());
    check("undone", "");
    // The redo repeats the choice of Alpha; the mark Beta had in between is not part of the
    // history.
    ASSERT_TRUE(f.undo.redo());
    check("redone", "Alpha");
    f.entry("Gamma").setProperty(PatchIds::selected, true, nullptr);
    check("Gamma flagged from outside", "Alpha");
    f.entry("Gamma").setProperty(PatchIds::selected, false, nullptr);
    check("Gamma's flag cleared", "Alpha");
    f.database.selectPatch("Beta", true);
    // Removed straight from the tree, without a call to the database, which must still stop
    // reporting Beta as marked.
    f.database.libraryTree.removeChild(f.entry("Beta"), nullptr);
    check("Beta taken out", "");
    // Puts a mark in place first, so that the unknown name after it has something to clear.
    f.database.selectPatch("Gamma", true);
    f.database.selectPatch("Nobody", false);
    check("a name the library lacks", "");
}
