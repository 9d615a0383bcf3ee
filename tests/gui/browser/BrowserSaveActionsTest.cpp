/*
 * Drives the browser's saving actions as a user would (quick save, save-as, flags, collection
 * renames, the import report) and compares three places that must agree: the patch files on disk,
 * the library's entries and what the save form or an alert shows. Files are read back from disk,
 * so a change made only in memory does not pass. Alerts, list updates and background jobs need the
 * message loop, so the steps pump it before results are read. The last tests put a scripted user
 * on top of the rig and check one rule, that a quick save writes exactly the tags shown as chosen,
 * first along fixed sequences and then along a seeded random walk.
 */
#include "SaveFormRig.h"
#include "patches/FileReadWatch.h"
#include "patches/PatchFileIO.h"
#include "patches/PatchIdentity.h"

using saveform::SaveFormRig;

namespace
{
// Reads the file again at every call, so a result is never older than the last write. If the tree
// has no metadata child, JUCE returns an invalid tree whose properties read as void, and the
// caller's comparison fails instead of crashing.
juce::ValueTree saveActionsMetadataOf(const juce::File& file)
{
    return PatchFileIO::readPatchTree(file).getChildWithName(PatchIds::metadata);
}

// Returns the stored text, not a number, so a comparison also covers how the value was written. An
// id that is not found gives an empty string.
juce::String saveActionsStoredValue(const juce::File& file, const juce::String& id)
{
    const auto data = PatchFileIO::readPatchTree(file).getChildWithName(PatchIds::parameter_data);
    for (const auto& p : data)
        if (p[PatchIds::id].toString() == id)
            return p[PatchIds::value].toString();
    return {};
}

// Takes in every extension, so a stray temporary or backup file would show up in a comparison of
// two listings. The names are sorted because the order in which a folder lists its files is not
// fixed.
juce::StringArray saveActionsFilesIn(const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles(juce::File::findFiles, false, "*"))
        names.add(f.getFileName());
    names.sort(false);
    return names;
}

// Returns a handle on the library's live entry, not a copy: a ValueTree shares its data, so a
// change through it changes the library. The first entry with the name wins, so the tests keep
// names unique.
juce::ValueTree saveActionsEntry(TKJuce_UPB_MDL_Manager& db, const juce::String& name)
{
    return db.libraryTree.getChildWithProperty(PatchIds::name, name);
}
} // namespace

// Each case gets a rig of its own, is prepared, then has a parameter moved and the author typed
// before the quick save. A case that returns a target file expects both changes in it; one that
// returns no file expects the loaded patch's file without the new parameter value. In both, the
// set of file names must stay the same.
TEST(BrowserSaveActions, QuickSaveOverwritesTheCurrentPatchsOwnFileOrSaysWhyNot)
{
    struct Case
    {
        const char* what;
        // Prepares the rig; returns the file that is to be written, or none.
        std::function<juce::File(SaveFormRig&)> prepare;
        bool confirmationOn;
        // Left empty when the save is expected to go through. It is a function so that a path in
        // the text is worked out while the case's own rig exists.
        std::function<juce::String()> message;
    };
    // Files are named inside each case's own rig, never in the real home.
    const auto user = [] { return pmtest::PatchManagerRig::user(); };
    const std::vector<Case> cases{
        {"no current file",
         [](SaveFormRig& r)
         {
             r.h.manager().currentPatchPath = {};
             return juce::File();
         },
         false,
         []
         {
             return juce::String("'Bass One' has no file to overwrite.\nFile not found: save it with Save, "
                                 "without the Ctrl key.");
         }},
        {"missing file",
         [user](SaveFormRig& r)
         {
             r.h.manager().currentPatchPath = user().getChildFile("Gone.xml").getFullPathName();
             return juce::File();
         },
         false,
         [user] { return "'" + user().getChildFile("Gone.xml").getFullPathName() + "'\nFile not found"; }},
        {"form name differs",
         [](SaveFormRig& r)
         {
             SaveFormRig::type(r.form().nameBar, "");
             return juce::File();
         },
         false,
         []
         {
             return juce::String(
                 "Could not find file to overwrite.\nIf you want to create a new patch, press Save "
                 "without the Ctrl key.\nThe current patch 'Bass One.xml' does not match ' '");
         }},
        {"confirmation on", [user](SaveFormRig&) { return user().getChildFile("Bass One.xml"); }, true, {}},
        {"confirmation off", [user](SaveFormRig&) { return user().getChildFile("Bass One.xml"); }, false, {}},
        {"file name is not the patch name",
         [user](SaveFormRig& r)
         {
             r.h.database().selectPatch("Renamed Later", true);
             SaveFormRig::settle();
             return user().getChildFile("Old File Name.xml");
         },
         false,
         {}},
    };

    for (const auto& c : cases)
    {
        SaveFormRig r;
        // A patch named "Renamed Later" in "Old File Name.xml" lets the last case tell the two
        // apart: a save that built its path from the patch name would create "Renamed Later.xml"
        // and fail the check on file names. The rescan is needed for the library to know the patch
        // before it is selected.
        auto renamedFile = user().getChildFile("Old File Name.xml");
        auto renamed = pmtest::makePatch({"Renamed Later"});
        ASSERT_TRUE(PatchFileIO::writePatchFile(renamed, renamedFile));
        r.h.manager().rescanLibrary(nullptr);
        r.h.database().selectPatch("Bass One", true);
        r.h.open();
        SaveFormRig::settle();

        r.h.manager().qsConfimationState.setProperty("state", c.confirmationOn, nullptr);
        // Runs after "Bass One" is loaded and the browser is rebuilt, because a preparation may
        // clear the current path or select another patch, which that loading would undo.
        const auto target = c.prepare(r);
        const auto filesBefore = saveActionsFilesIn(user());
        // Moved after the preparation, since loading a patch there would set the parameter again.
        // 0.3125 is 5/16, which a float holds exactly, so its stored text can be compared as
        // "0.3125" without a tolerance.
        r.h.rig.parameter("VCFFreq").setValueNotifyingHost(0.3125f);
        // Typed just now: the quick save must see it.
        SaveFormRig::type(r.form().authorBar, "Quick Author");

        r.browser().doQuickSave();
        SaveFormRig::settle();
        if (c.confirmationOn)
        {
            ASSERT_NE(r.lastAlert(), nullptr) << c.what;
            // Button 1 both confirms the save and switches the question off for later, which is
            // why the stored state has to be false after the answer.
            EXPECT_EQ(r.lastAlert()->getButton(1).getButtonText(), "OK & Hide");
            EXPECT_TRUE(r.answer(1)) << c.what;
            EXPECT_FALSE(static_cast<bool>(r.h.manager().qsConfimationState["state"]));
        }
        else if (c.message != nullptr)
        {
            // A case with neither confirmation nor message skips both branches, and the count of
            // alerts after them proves that its save asked nothing.
            ASSERT_NE(r.lastAlert(), nullptr) << c.what;
            EXPECT_EQ(r.lastAlert()->getMessage(), c.message()) << c.what;
            EXPECT_TRUE(r.answer(0));
        }
        EXPECT_EQ(r.alerts().size(), 0u) << c.what;

        EXPECT_EQ(saveActionsFilesIn(user()), filesBefore) << c.what << ": no file appears or goes";
        if (target != juce::File())
        {
            EXPECT_EQ(saveActionsStoredValue(target, "VCFFreq"), "0.3125") << c.what;
            EXPECT_EQ(saveActionsMetadataOf(target)["author"].toString(), "Quick Author") << c.what;
            EXPECT_EQ(r.h.manager().currentPatchPath, target.getFullPathName()) << c.what;
        }
        else
        {
            // The parameter has already moved in the running instrument, so this shows that the
            // refusal came before anything was written to the loaded patch's file.
            EXPECT_NE(saveActionsStoredValue(user().getChildFile("Bass One.xml"), "VCFFreq"), "0.3125")
                << c.what;
        }
    }
}

// One rig goes through four outcomes of a save-as in a row: saved in the library, stopped before
// replacing a file, failed, and saved outside the library. Each file dialog is answered by a file
// queued beforehand, so the answer has to be pushed before the save starts. Whether the save form
// is still open tells a finished save from one that was cancelled or failed.
TEST(BrowserSaveActions, SaveAsWritesTheChosenNameAndAsksAboutOtherFolders)
{
    SaveFormRig r;
    const auto user = pmtest::PatchManagerRig::user();
    r.browser().showSaveMenu();
    SaveFormRig::type(r.form().nameBar, "Ignored Name");

    // Inside the library: a typed ".txt" gives the name and an .xml file; no question follows.
    r.files.answers.push_back(user.getChildFile("New Lead.txt"));
    // triggerClick posts the click instead of running it, so the save happens only while the loop
    // is pumped.
    r.browser().getBottomBar().saveButton.triggerClick();
    ASSERT_TRUE(test::pumpUntil([&] { return !r.browser().isSaveMenuVisible(); }));
    EXPECT_EQ(r.files.requests.back().title, "Save Patch");
    // The typed name is only the dialog's proposal. The file chosen there decides, so the form and
    // the current patch end up as "New Lead" and not "Ignored Name".
    EXPECT_EQ(r.files.requests.back().start, user.getChildFile("Ignored Name"));
    EXPECT_TRUE(user.getChildFile("New Lead.xml").existsAsFile());
    EXPECT_FALSE(user.getChildFile("New Lead.txt").exists());
    EXPECT_EQ(r.input()["name"].toString(), "New Lead");
    EXPECT_EQ(r.h.manager().getCurrentPatchName(), "New Lead");
    EXPECT_TRUE(saveActionsEntry(r.h.database(), "New Lead").isValid());
    EXPECT_EQ(r.alerts().size(), 0u);

    // Another existing file would be replaced: asked first; "Cancel" keeps it.
    const auto celloBefore = user.getChildFile("Cello.xml").loadFileAsString();
    r.browser().showSaveMenu();
    r.files.answers.push_back(user.getChildFile("Cello.txt"));
    // The dialog returned "Cello.txt", which does not exist, so the question can only come from a
    // check made after the extension became ".xml". Checking the chosen name as it stands would
    // overwrite "Cello.xml" without asking.
    r.browser().doSaveAs();
    ASSERT_TRUE(test::pumpUntil([&] { return r.lastAlert() != nullptr; }));
    EXPECT_EQ(r.lastAlert()->getButton(0).getButtonText(), "Replace");
    EXPECT_TRUE(r.answer(1));
    EXPECT_EQ(user.getChildFile("Cello.xml").loadFileAsString(), celloBefore);
    EXPECT_TRUE(r.browser().isSaveMenuVisible());

    // Something in the way that is no patch: the user is told and the form stays.
    user.getChildFile("Blocked.xml").createDirectory();
    // A folder with the target's name makes the write fail on any platform, without relying on
    // file permissions.
    r.files.answers.push_back(user.getChildFile("Blocked.xml"));
    r.browser().doSaveAs();
    ASSERT_TRUE(test::pumpUntil([&] { return r.lastAlert() != nullptr; }));
    EXPECT_TRUE(r.lastAlert()->getMessage().startsWith("The patch was not saved."));
    EXPECT_TRUE(r.answer(0));
    EXPECT_TRUE(r.browser().isSaveMenuVisible());

    // Outside the library folders: saved, then the question; "No" leaves the folders, "Yes" adds one.
    const auto outside = r.h.rig.root.get().getChildFile("elsewhere");
    ASSERT_TRUE(outside.createDirectory());
    const auto foldersBefore = r.h.manager().libraryDirectories;
    // "No" (1) has to come before "Yes" (0). It leaves the folder list as it was, so the second
    // save into the same folder asks again; after a "Yes" the folder would belong to the library
    // and no question would follow.
    for (const int answer : {1, 0})
    {
        r.browser().showSaveMenu();
        r.files.answers.push_back(outside.getChildFile("Outside " + juce::String(answer) + ".xml"));
        r.browser().doSaveAs();
        ASSERT_TRUE(test::pumpUntil([&] { return r.lastAlert() != nullptr; }));
        EXPECT_TRUE(outside.getChildFile("Outside " + juce::String(answer) + ".xml").existsAsFile());
        EXPECT_FALSE(r.browser().isSaveMenuVisible());
        EXPECT_TRUE(r.lastAlert()->getMessage().startsWith("Could not find the directory"));
        EXPECT_EQ(r.form().saveDirectory, outside);
        // While the question is open, the form already points to the outside folder but the stored
        // last directory is still the user folder. In the second round this also shows that the
        // earlier "No" did not store the outside folder.
        EXPECT_EQ(r.h.state()["lastDirectorySaved"].toString(), user.getFullPathName());
        EXPECT_TRUE(r.answer(answer));
        if (answer == 1)
        {
            EXPECT_EQ(r.h.manager().libraryDirectories, foldersBefore);
        }
    }
    EXPECT_TRUE(r.h.manager().libraryDirectories.contains(outside));
    // Lets the alerts that are still up after "Yes" close before the rig is destroyed.
    ASSERT_TRUE(test::pumpUntil([&] { return r.alerts().empty(); }));
}

TEST(BrowserSaveActions, FlagsGoToTheFlaggedPatchsFileAndEntriesOnly)
{
    SaveFormRig r;
    const auto user = pmtest::PatchManagerRig::user();
    auto& b = r.browser();
    auto& db = r.h.database();
    // A function rather than a stored tree, so each check looks at the patch that is current at
    // that moment.
    const auto currentMetadata = [&]
    { return r.h.manager().currentPatch.getChildWithName(PatchIds::metadata); };

    // Another patch: its file and its library entry; the current patch's trees stay as they were.
    auto cello = saveActionsEntry(db, "Cello");
    b.setPatchFavState(true, cello);
    b.setPatchAlphaState(4, cello);
    // A file keeps attributes as text, so the flag is compared with "1" here, while the entry's
    // value is converted to int below.
    EXPECT_EQ(saveActionsMetadataOf(user.getChildFile("Cello.xml"))["favourite"].toString(), "1");
    EXPECT_EQ(saveActionsMetadataOf(user.getChildFile("Cello.xml"))["alpha"].toString(), "4");
    EXPECT_EQ(static_cast<int>(saveActionsEntry(db, "Cello")["favourite"]), 1);
    EXPECT_EQ(static_cast<int>(saveActionsEntry(db, "Cello")["alpha"]), 4);
    EXPECT_FALSE(static_cast<bool>(r.input()["favourite"]));
    // Void means that the property was never set, a stricter check than comparing with zero, which
    // is what a void value converts to.
    EXPECT_TRUE(r.input()["alpha"].isVoid());
    EXPECT_FALSE(static_cast<bool>(currentMetadata()["favourite"]));
    EXPECT_FALSE(static_cast<bool>(db.selectedEntry["favourite"]));

    // The current patch: also its trees; alpha -1 removes the flag everywhere.
    auto bass = saveActionsEntry(db, "Bass One");
    b.setPatchFavState(true, bass);
    b.setPatchAlphaState(2, bass);
    // The flag is set to 2 first so that there is something to remove. The checks ask for the
    // property's absence, because a stored -1 or 0 would still be an attribute in the file.
    b.setPatchAlphaState(-1, bass);
    EXPECT_EQ(saveActionsMetadataOf(user.getChildFile("Bass One.xml"))["favourite"].toString(), "1");
    EXPECT_FALSE(saveActionsMetadataOf(user.getChildFile("Bass One.xml")).hasProperty("alpha"));
    EXPECT_TRUE(static_cast<bool>(r.input()["favourite"]));
    EXPECT_TRUE(static_cast<bool>(currentMetadata()["favourite"]));
    EXPECT_TRUE(static_cast<bool>(db.selectedEntry["favourite"]));
    EXPECT_FALSE(r.input().hasProperty("alpha"));
    EXPECT_FALSE(saveActionsEntry(db, "Bass One").hasProperty("alpha"));

    // A file that does not read as a patch is left exactly as it is.
    const auto damaged = user.getChildFile("Alpha Pad.xml");
    // The text breaks off inside a tag, so it cannot be parsed as XML. Writing a fresh file from
    // the library's entry would replace what is left of the user's data, hence the comparison of
    // the whole text.
    ASSERT_TRUE(damaged.replaceWithText("<patch><metadata name=\"Alpha Pad\""));
    auto alphaPad = saveActionsEntry(db, "Alpha Pad");
    b.setPatchFavState(true, alphaPad);
    EXPECT_EQ(damaged.loadFileAsString(), "<patch><metadata name=\"Alpha Pad\"");
}

namespace
{
// Holds no state: its constructor only writes files. It needs a living harness, which provides the
// user folder, and a rescan afterwards before the library knows the patches.
struct RenameLibrary
{
    // Ten patches, four of them in "Old"; one of those lives in a file named otherwise.
    RenameLibrary()
    {
        const auto user = pmtest::PatchManagerRig::user();
        for (int i = 0; i < 6; ++i)
            pmtest::writePatch(user, {"Other " + juce::String(i), "Other"});
        for (int i = 0; i < 3; ++i)
            pmtest::writePatch(user, {"Old " + juce::String(i), "Old"});
        // The name in the file is "Old 3" but the file is "legacy name.xml", so a rename that
        // built the path from the patch name would miss it or create a second file.
        EXPECT_TRUE(PatchFileIO::writePatchFile(pmtest::makePatch({"Old 3", "Old"}),
                                                user.getChildFile("legacy name.xml")));
    }
};

// Maps each file name to its full text. Comparing the map from before with the one from after
// shows which files were rewritten, without relying on time stamps.
std::map<juce::String, juce::String> renameContents(const juce::File& folder)
{
    std::map<juce::String, juce::String> contents;
    for (const auto& f : folder.findChildFiles(juce::File::findFiles, false, "*"))
        contents[f.getFileName()] = f.loadFileAsString();
    return contents;
}
} // namespace

// Renames "Old" to "New" twice on fresh libraries, once as the background job and once with the
// stop request already set. In both runs the files outside the collection must keep their text
// exactly, and the library must agree with the files afterwards, even if the rename was cut short.
TEST(BrowserSaveActions, RenamingACollectionRewritesExactlyItsPatchesOwnFiles)
{
    for (const bool stopEarly : {false, true})
    {
        test::FakeFileServices files;
        test::BrowserHarness h(juce::AudioProcessor::wrapperType_VST, false);
        RenameLibrary library;
        const auto user = pmtest::PatchManagerRig::user();
        // Only the ten: the harness's own patches go.
        for (const auto* name : {"Alpha Pad", "Bass One", "Cello"})
            user.getChildFile(juce::String(name) + ".xml").deleteFile();
        pmtest::PatchManagerRig::factory().getChildFile("Init.xml").deleteFile();
        h.manager().rescanLibrary(nullptr);
        h.open();
        auto& b = *h.browser;
        ASSERT_EQ(h.database().libraryTree.getNumChildren(), 10);

        const auto before = renameContents(user);
        // Whether the first entry belongs to "Old" depends on the order of the scan, so the
        // expected count for the stopped run is derived from it and not fixed.
        const auto firstIsOld = h.database().libraryTree.getChild(0)["collection"].toString() == "Old";
        if (stopEarly)
        {
            b.prepareCollectionRename("New", "Old");
            // The request is set before the work is called directly on this thread, so no timing
            // is involved. The work sees it after the first entry at the latest: one file is
            // rewritten if that entry is in "Old", otherwise none.
            b.getRenameTask().signalThreadShouldExit();
            b.renameCollection(&b.getRenameTask());
            // Called directly, the work does not go through the task's completion, so the library
            // is reloaded by hand before it is compared with the files.
            b.reloadLibrary();
        }
        else
        {
            b.getLibrary().collectionList.renameCollection("Old", "New");
            ASSERT_TRUE(test::pumpUntil(
                [&]
                { return b.getAlertManager().getAlerts().empty() && !b.getRenameTask().isThreadRunning(); }));
            // Gives messages that the job left behind time to arrive, so the lists and the library
            // are read in their final state.
            test::pumpMessages(50);
        }

        const auto after = renameContents(user);
        ASSERT_EQ(after.size(), before.size()) << "no file appears";
        int rewritten = 0;
        for (const auto& [name, text] : after)
        {
            const auto collection = saveActionsMetadataOf(user.getChildFile(name))["collection"].toString();
            // Files whose text differs are the ones written. Checking the collection inside this
            // branch catches a file that was touched without being moved to "New".
            if (text != before.at(name))
            {
                ++rewritten;
                EXPECT_EQ(collection, "New") << name;
            }
            // The library says what the files say.
            const auto entryName = saveActionsMetadataOf(user.getChildFile(name))["name"].toString();
            EXPECT_EQ(saveActionsEntry(h.database(), entryName)["collection"].toString(), collection) << name;
        }
        // The full rename touches four files: "Old 0" to "Old 2" and "Old 3" in its oddly named
        // file. The six "Other" files must not count.
        EXPECT_EQ(rewritten, stopEarly ? (firstIsOld ? 1 : 0) : 4);
        if (!stopEarly)
        {
            auto& collections = b.getLibrary().collectionList;
            EXPECT_TRUE(collections.isRowSelected(collections.findTagRow("New")));
            // A negative row means that the tag is not in the list, so the old name has gone and
            // has not merely lost its selection.
            EXPECT_LT(collections.findTagRow("Old"), 0);
        }
    }
}

// A patch with twelve types and twelve timbres: its file keeps them all, in their order, and gains no
// attribute of the library's (numbered tags, selection, path, macro names).
TEST(BrowserSaveActions, RenamingACollectionKeepsEveryTagOfAPatchWithTwelve)
{
    test::FakeFileServices files;
    test::BrowserHarness h(juce::AudioProcessor::wrapperType_VST, false);
    juce::String types, timbres;
    for (int i = 0; i < 12; ++i)
    {
        // The lists are built with a comma after each tag, the last one too. The comparison with
        // the written file further down is on this exact text.
        types << "Type " << i << ",";
        timbres << "Timbre " << i << ",";
    }
    auto patch = pmtest::makePatch({"Twelve Tags", "Old"});
    auto metadata = patch.getChildWithName(PatchIds::metadata);
    metadata.setProperty(PatchIds::types, types, nullptr);
    metadata.setProperty(PatchIds::timbres, timbres, nullptr);
    const auto file = pmtest::PatchManagerRig::user().getChildFile("Twelve Tags.xml");
    ASSERT_TRUE(PatchFileIO::writePatchFile(patch, file));
    h.manager().rescanLibrary(nullptr);
    auto& b = h.open();
    h.database().selectPatch("Twelve Tags", true);
    // The library splits a tag list into numbered properties from 0, so the twelfth tag is
    // "types11". If it were absent here, the rest of the test would not be looking at a patch with
    // twelve tags.
    ASSERT_TRUE(saveActionsEntry(h.database(), "Twelve Tags").hasProperty("types11"));

    b.getLibrary().collectionList.renameCollection("Old", "New");
    ASSERT_TRUE(test::pumpUntil(
        [&] { return b.getAlertManager().getAlerts().empty() && !b.getRenameTask().isJobRunning(); }));

    const auto written = saveActionsMetadataOf(file);
    EXPECT_EQ(written[PatchIds::collection].toString(), "New");
    EXPECT_EQ(written[PatchIds::types].toString(), types);
    EXPECT_EQ(written[PatchIds::timbres].toString(), timbres);
    juce::StringArray attributes;
    for (int i = 0; i < written.getNumProperties(); ++i)
        attributes.add(written.getPropertyName(i).toString());
    // The exact list of names catches any extra attribute, such as "types0" or a path, that a
    // rewrite made from the library's entry would carry into the file. The order counts as well.
    EXPECT_EQ(attributes.joinIntoString(" "),
              "name author collection notes category types timbres favourite instrument");
    EXPECT_EQ(saveActionsEntry(h.database(), "Twelve Tags")["timbres11"].toString(), "Timbre 11");
}

// Case: every form of a tag list the library reads (a blank item, empty items and spaces, no comma at the
// end, no tags, seventy tags, a numbered tag an older save left as an attribute, a tag twice), in the types
// and in the timbres at once, through every rewrite of the patch's file: the collection renamed (the
// instance's own rename, which the library follows), the patch marked and unmarked, renamed. Each rewrite
// keeps the lists as the file had them, the library's entry still matches the file (so a mark, a delete and a
// quick save that follow are not refused as "changed on disk"), and no tag is lost.
TEST(BrowserSaveActions, EveryTagFormTheLibraryReadsRoundTripsThroughEveryRewrite)
{
    test::FakeFileServices files;
    juce::String seventy;
    for (int i = 0; i < 70; ++i)
        seventy << "T" << i << ",";
    const struct
    {
        const char* form;
        juce::String list;
        const char* numberedAttribute; // an attribute "<list>10" beside the list, or null
    } forms[] = {
        {"a blank item", "Mono, ,Bass", nullptr},
        {"empty items and spaces", " Mono ,, Bass , ", nullptr},
        {"no comma at the end", "Mono,Bass", nullptr},
        {"no tags", "", nullptr},
        {"seventy tags", seventy, nullptr},
        {"a numbered tag left by an older save", "Mono,Bass,", "Older"},
        {"a tag twice", "Mono,Mono,", nullptr},
    };
    const juce::Identifier* lists[] = {&PatchIds::types, &PatchIds::timbres};

    for (const auto& f : forms)
    {
        // A sanitized build, about ten times slower, takes the forms the rewrites used to lose.
        if (test::sanitizedBuild && f.numberedAttribute == nullptr && f.list != seventy &&
            !f.list.contains(" ,"))
            continue;
        const auto what = juce::String(f.form);
        test::BrowserHarness h(juce::AudioProcessor::wrapperType_VST, false);
        // With the confirmation off, the quick save near the end writes at once, and an alert
        // there can only mean trouble.
        h.manager().qsConfimationState.setProperty("state", false, nullptr);
        // The stored 0.3 differs clearly from the 0.7 set before the quick save, so a save that
        // did nothing cannot pass the last check.
        auto patch = pmtest::makePatch({"Tagged", "Old", {{"VCFResonance", 0.3}}});
        auto metadata = patch.getChildWithName(PatchIds::metadata);
        for (const auto* list : lists)
        {
            metadata.setProperty(*list, f.list, nullptr);
            if (f.numberedAttribute != nullptr)
                metadata.setProperty(list->toString() + "10", f.numberedAttribute, nullptr);
        }
        const auto file = pmtest::PatchManagerRig::user().getChildFile("Tagged.xml");
        ASSERT_TRUE(PatchFileIO::writePatchFile(patch, file));
        h.manager().rescanLibrary(nullptr);
        auto& b = h.open();
        h.database().selectPatch("Tagged", true);
        test::pumpMessages(10);

        // Compares the raw text of both lists and not their separate tags, so a rewrite that
        // tidies spaces, drops an empty item or adds a closing comma is caught even though the
        // tags would read the same.
        const auto listsKept = [&](const juce::File& written, const char* after)
        {
            const auto now = saveActionsMetadataOf(written);
            for (const auto* list : lists)
            {
                EXPECT_EQ(now[*list].toString(), f.list) << what << ", after " << after;
                EXPECT_EQ(now[list->toString() + "10"].toString(),
                          f.numberedAttribute != nullptr ? f.numberedAttribute : "")
                    << what << ", after " << after;
            }
        };
        // Checks the file against what the library recorded about it, as later actions on the
        // patch depend on that match. An ASSERT inside a lambda leaves only the lambda, so after
        // an invalid entry the test itself goes on.
        const auto entryMatches = [&](const char* after)
        {
            const auto entry = saveActionsEntry(h.database(), "Tagged");
            ASSERT_TRUE(entry.isValid()) << what << ", after " << after;
            EXPECT_EQ(PatchIdentity::check(file, entry), PatchIdentity::FileState::holdsRecordedPatch)
                << what << ", after " << after;
        };
        // Pumps the loop first, so an alert that is still on its way is not missed. It looks for
        // the one message about a changed file, so a failure names the step that was refused.
        const auto refusedAsChanged = [&]
        {
            test::pumpMessages(10);
            for (const auto& alert : b.getAlertManager().getAlerts())
                if (alert->getMessage().contains("changed on disk"))
                    return true;
            return false;
        };

        b.getLibrary().collectionList.renameCollection("Old", "New");
        ASSERT_TRUE(test::pumpUntil(
            [&] { return b.getAlertManager().getAlerts().empty() && !b.getRenameTask().isJobRunning(); }))
            << what;
        EXPECT_EQ(saveActionsMetadataOf(file)[PatchIds::collection].toString(), "New") << what;
        listsKept(file, "the collection rename");
        entryMatches("the collection rename");

        for (const bool favourite : {true, false})
        {
            // Passes a detached copy, so changing the argument cannot change the library. The
            // match checked below therefore shows that the browser found and updated the library's
            // own entry.
            auto row = saveActionsEntry(h.database(), "Tagged").createCopy();
            b.setPatchFavState(favourite, row);
            EXPECT_FALSE(refusedAsChanged()) << what << ": the mark was refused";
            listsKept(file, "a mark");
            entryMatches("a mark");
        }

        // Renamed, the patch keeps its lists in its new file, and its entry's tags read back from it.
        auto renamed = saveActionsEntry(h.database(), "Tagged").createCopy();
        // Only the name changes, and the folder passed below stays the same, so the new file is
        // "Tagged Two.xml". The lists are then read from that file and not from the old one.
        renamed.setProperty(PatchIds::name, "Tagged Two", nullptr);
        const auto two = pmtest::PatchManagerRig::user().getChildFile("Tagged Two.xml");
        ASSERT_TRUE(
            h.manager().updatePatchMetadata(renamed, pmtest::PatchManagerRig::user().getFullPathName()))
            << what;
        listsKept(two, "the rename");
        // Builds an entry from the new file alone, as a scan would, so the tags held in memory can
        // be compared with what a later start of the program will read.
        const auto reread = TKJuce_UPB_MDL_Manager::createLibraryEntry(PatchFileIO::readPatchTree(two), two);
        for (const auto* list : lists)
            for (int n = 0; n < 80; ++n)
            {
                // The numbers run past the longest list: seventy tags fill 0 to 69, so 70 to 79
                // have to be absent on both sides. The range also covers number 10, where the
                // older save's attribute sits.
                const juce::Identifier tag{list->toString() + juce::String(n)};
                EXPECT_EQ(reread[tag].toString(), renamed[tag].toString()) << what << ", " << tag.toString();
            }

        // The renamed patch plays on: its quick save finds it.
        h.rig.parameter("VCFResonance").setValueNotifyingHost(0.7f);
        // The quick save refuses to run when the form's name differs from the current patch's, so
        // the form has to show the new name first.
        b.getSaveForm().setFieldText(b.getSaveForm().nameBar, "Tagged Two");
        b.doQuickSave();
        EXPECT_FALSE(refusedAsChanged()) << what << ": the quick save was refused";
        EXPECT_TRUE(b.getAlertManager().getAlerts().empty()) << what;
        // The value goes from float to text and back, and 0.7 has no exact binary form, so a small
        // tolerance is needed.
        EXPECT_NEAR(saveActionsStoredValue(two, "VCFResonance").getDoubleValue(), 0.7, 1.0e-4) << what;
    }
}

// Case: a quick save and a save-as into a library read the file they write and nothing else: not the
// library cache (which the library in memory holds already) and no other patch.
TEST(BrowserSaveActions, ASaveReadsNeitherTheCacheNorAnyOtherPatch)
{
    test::FakeFileServices files;
    test::BrowserHarness h;
    h.manager().qsConfimationState.setProperty("state", false, nullptr);
    auto& b = *h.browser;
    auto& form = b.getSaveForm();
    const auto user = pmtest::PatchManagerRig::user();
    form.saveDirectory = user;
    // Lets pending updates finish before the watch starts, so reads caused by opening the browser
    // are not counted against the save.
    test::pumpMessages(10);

    // Watches the user folder, the factory folder and the folder of the library cache, so a full
    // rescan or a reload of the cache would show up as extra names.
    patchtest::FileReadWatch watch{user, pmtest::PatchManagerRig::factory(),
                                   h.rig.cacheFile().getParentDirectory()};
    h.rig.parameter("VCFResonance").setValueNotifyingHost(0.4f);
    b.doQuickSave();
    test::pumpMessages(10);
    EXPECT_TRUE(b.getAlertManager().getAlerts().empty());
    // The exact text demands that the patch's own file is read and appears once in the list;
    // another patch or the cache would add a name.
    EXPECT_EQ(watch.takeReadFiles().joinIntoString(", "), "Bass One.xml");

    form.setFieldText(form.nameBar, "Bass Two");
    files.answers.push_back(user.getChildFile("Bass Two.xml"));
    b.doSaveAs();
    test::pumpMessages(10);
    EXPECT_TRUE(user.getChildFile("Bass Two.xml").existsAsFile());
    // Unlike the quick save, a new file may be read once, several times or not at all; only a read
    // of some other file fails.
    for (const auto& read : watch.takeReadFiles())
        EXPECT_EQ(read, "Bass Two.xml") << "the save read " << read;
}

TEST(BrowserSaveActions, ImportReportsAndRescans)
{
    SaveFormRig r;
    struct Case
    {
        int imported, invalid, duplicates;
        juce::String title, message;
    };
    // The counts are simply handed to the alert, so no patch files are needed. With nothing
    // imported the title is a warning and the rejected files are listed; with five imported and
    // none rejected, only the success line remains.
    const std::vector<Case> cases{
        {0, 2, 1, "WARNING",
         "No valid patches found.\n2 invalid patches found.\n1 duplicate patches found.\nInvalid and "
         "Duplicate "
         "patches have not been imported."},
        {5, 0, 0, "SUCCESS", "Imported 5 patches.\n"},
    };
    for (const auto& c : cases)
    {
        r.browser().showImportAlert(c.imported, c.invalid, c.duplicates);
        ASSERT_NE(r.lastAlert(), nullptr);
        EXPECT_EQ(r.lastAlert()->getTitle(), c.title);
        EXPECT_EQ(r.lastAlert()->getMessage(), c.message);
        EXPECT_TRUE(r.answer(0));
        // Closing it starts the rescan, whose progress shows until it is done.
        EXPECT_TRUE(test::pumpUntil([&] { return !r.alerts().empty(); }));
        // The wait above for an alert to appear must come first. Without it this one could succeed
        // before the rescan has begun, and the next case would then meet the rescan's alert
        // instead of its own.
        EXPECT_TRUE(test::pumpUntil([&] { return r.alerts().empty(); }));
    }
}

TEST(BrowserSaveActions, AUserSavesATaggedPatchFindsItByItsTagsAndLoadsItBack)
{
    // The two extra patches supply the rows that are clicked later: "Leads", "Synth", "T03" and
    // "T08" exist as choices only because some patch in the library carries them.
    SaveFormRig r({{"Keys Patch", "Keys", "Piano", "T01,T02,T03", "Warm"},
                   {"Lead Patch", "Leads", "Synth", "T07,T08", "Bright"}});
    const auto user = pmtest::PatchManagerRig::user();
    auto& b = r.browser();
    auto& f = r.form();
    b.showSaveMenu();
    r.h.rig.parameter("VCFFreq").setValueNotifyingHost(0.25f);
    r.h.rig.parameter("VCFResonance").setValueNotifyingHost(0.75f);

    SaveFormRig::type(f.nameBar, "Tagged Lead");
    SaveFormRig::type(f.authorBar, "Me");
    SaveFormRig::type(f.notesBar, "bright and glassy");
    SaveFormRig::click(f.collectionList, "Leads");
    SaveFormRig::click(f.categoryList, "Synth");
    SaveFormRig::click(f.typesList, "T03");
    // A plain click in the types list adds to the choice and does not replace it, so "T03" stays
    // chosen beside "T08".
    SaveFormRig::click(f.typesList, "T08");
    f.addTimbre.text.setText("Glassy", false);
    f.addTimbre.button.triggerClick();
    SaveFormRig::settle();

    // What the user sees: the chosen rows lit, the others not.
    const auto shot = b.createComponentSnapshot(b.getLocalBounds());
    // Samples the snapshot near the right end of a row, at half its height, away from the start of
    // the text. The form's and the list's positions are added to turn list coordinates into
    // browser coordinates, which holds as long as the list sits directly in the form and the form
    // directly in the browser.
    const auto rowColour = [&](TKJuce_UPB_EditList& list, const juce::String& tag)
    {
        const auto row = list.findTagRow(tag);
        const auto area = list.getRowPosition(row, true);
        const auto inBrowser = f.getBoundsInParent().getPosition() + list.getBoundsInParent().getPosition();
        return shot.getPixelAt(inBrowser.x + area.getWidth() * 9 / 10, inBrowser.y + area.getCentreY());
    };
    // Compares a chosen row with an unchosen one in the same list, by a margin of brightness, so
    // the check does not depend on the theme's actual colours.
    EXPECT_GT(rowColour(f.typesList, "T03").getBrightness(),
              rowColour(f.typesList, "T02").getBrightness() + 0.05f);
    EXPECT_GT(rowColour(f.typesList, "T08").getBrightness(),
              rowColour(f.typesList, "T07").getBrightness() + 0.05f);
    EXPECT_GT(rowColour(f.timbresList, "Glassy").getBrightness(),
              rowColour(f.timbresList, "Bright").getBrightness() + 0.05f);

    r.files.answers.push_back(user.getChildFile("Tagged Lead.xml"));
    b.getBottomBar().saveButton.triggerClick();
    ASSERT_TRUE(test::pumpUntil([&] { return !b.isSaveMenuVisible(); }));
    ASSERT_TRUE(user.getChildFile("Tagged Lead.xml").existsAsFile());

    // A rescan, then the library's Timbres column finds it.
    b.getLibrary().refreshButton.triggerClick();
    // The refresh click is posted, so its progress alert has to be seen before its disappearance
    // can mean that the rescan is over.
    ASSERT_TRUE(test::pumpUntil([&] { return !b.getAlertManager().getAlerts().empty(); }));
    ASSERT_TRUE(test::pumpUntil([&] { return b.getAlertManager().getAlerts().empty(); }));
    auto& timbres = b.getLibrary().timbresList;
    timbres.deliverPendingUpdate();
    const auto glassy = timbres.findTagRow("Glassy");
    ASSERT_GE(glassy, 0);
    timbres.selectRowsBasedOnModifierKeys(glassy, juce::ModifierKeys::leftButtonModifier, false);
    // Selecting a row in code does not call the list's click handler. Both calls together stand
    // for one mouse click on the timbre.
    timbres.listBoxItemClicked(glassy, test::mouseEventAt(timbres, {5.0f, 5.0f}));
    SaveFormRig::settle();
    auto& patches = b.getLibrary().patchList;
    patches.deliverPendingUpdate();
    ASSERT_EQ(patches.getNumRows(), 1);
    EXPECT_EQ(patches.getEntry(0).getType().toString(), "Tagged Lead");

    // Another patch and other settings, then this one again: the same sound and the same metadata.
    r.h.database().selectPatch("Bass One", true);
    SaveFormRig::settle();
    EXPECT_EQ(r.h.manager().getCurrentPatchName(), "Bass One");
    // Both parameters are moved away from the saved values, so finding 0.25 and 0.75 again can
    // only come from loading the file. All four numbers are exact in a float.
    r.h.rig.parameter("VCFFreq").setValueNotifyingHost(0.5f);
    r.h.rig.parameter("VCFResonance").setValueNotifyingHost(0.125f);
    r.h.database().selectPatch("Tagged Lead", true);
    SaveFormRig::settle();
    EXPECT_FLOAT_EQ(r.h.rig.value("VCFFreq"), 0.25f);
    EXPECT_FLOAT_EQ(r.h.rig.value("VCFResonance"), 0.75f);
    const auto metadata = r.h.manager().currentPatch.getChildWithName(PatchIds::metadata);
    EXPECT_EQ(metadata["name"].toString(), "Tagged Lead");
    EXPECT_EQ(metadata["author"].toString(), "Me");
    EXPECT_EQ(metadata["notes"].toString(), "bright and glassy");
    EXPECT_EQ(metadata["collection"].toString(), "Leads");
    EXPECT_EQ(metadata["category"].toString(), "Synth");
    // Types and timbres are stored with a comma after every tag, the last one included, while
    // collection and category are single values without one.
    EXPECT_EQ(metadata["types"].toString(), "T03,T08,");
    EXPECT_EQ(metadata["timbres"].toString(), "Glassy,");
}

namespace
{
// The rule of the save form: what it shows chosen is exactly what a save writes. Its library: the harness's
// "Init" and three "Pads" patches without tags, four tagged ones, and three whose files hold tags no list
// shows: a copy of the factory "Init" (collection and category "Init"), types "Init" and "NO TAG" and one
// twice, a collection, category and type "NO TAG" and a timbre twice.
std::vector<libview::TaggedPatch> formRuleLibrary()
{
    // The columns are name, collection, category, types and timbres. "Gig Lead" for example is in
    // collection "Live" and category "Synth", with two types and two timbres.
    return {{"Tine Keys", "Live", "Piano", "Poly", "Warm"},
            {"Rhodes", "Live", "Piano", "Poly", "Warm"},
            {"Gig Lead", "Live", "Synth", "Mono,Lead", "Bright,Cold"},
            {"Soft Pad", "Keys", "Pad", "Pad,Poly", "Soft,Warm"},
            {"Init Copy", "Init", "Init", "Poly", "Plain"},
            {"Odd Types", "Live", "Synth", "Init,Mono,NO TAG,Mono", "Init,Warm"},
            {"No Tags", "NO TAG", "NO TAG", "NO TAG", "Warm,Warm"}};
}

// Tags as "collection | category | types | timbres", each list in name order.
juce::String formRuleTags(const juce::String& collection, const juce::String& category,
                          juce::StringArray types, juce::StringArray timbres)
{
    // Sorting makes the comparison independent of the order of clicks or of the file: "Mono,Lead"
    // in a file becomes "Lead,Mono". Duplicates are kept, so a tag written twice still shows as a
    // difference.
    types.sortNatural();
    timbres.sortNatural();
    return collection + " | " + category + " | " + types.joinIntoString(",") + " | " +
           timbres.joinIntoString(",");
}

// What the form shows chosen: the selected rows of its four lists; "NO TAG", or no row, is no tag, which
// a collection saves as "Init".
juce::String formRuleShown(TKJuce_UPB_Saving& f)
{
    // Starts at row 1 because row 0 is the "NO TAG" row. If only that row is selected, the result
    // is the same empty list as with no selection at all.
    const auto chosen = [](TKJuce_UPB_EditList& list)
    {
        juce::StringArray names;
        for (int row = 1; row < list.getNumRows(); ++row)
            if (list.isRowSelected(row))
                names.add(list.getRowText(row));
        return names;
    };
    const auto collection = chosen(f.collectionList), category = chosen(f.categoryList);
    return formRuleTags(collection.isEmpty() ? juce::String("Init") : collection.joinIntoString(","),
                        category.joinIntoString(","), chosen(f.typesList), chosen(f.timbresList));
}

// Gives the file's tags in the same form as the text for the form's selection, so the two can be
// compared directly. The collection is taken as it stands, without the "Init" fallback, so the
// save has to have written that word itself. Splitting "T03,T08," leaves an empty item after the
// last comma, which is removed before the comparison.
juce::String formRuleWritten(const juce::File& file)
{
    const auto metadata = saveActionsMetadataOf(file);
    const auto list = [&metadata](const juce::Identifier& id)
    { return juce::StringArray::fromTokens(metadata[id].toString(), ",", ""); };
    auto types = list(PatchIds::types), timbres = list(PatchIds::timbres);
    types.removeEmptyStrings();
    timbres.removeEmptyStrings();
    return formRuleTags(metadata[PatchIds::collection].toString(), metadata[PatchIds::category].toString(),
                        types, timbres);
}

// The browser's save form over formRuleLibrary, with the steps a user takes. Every step leaves the
// browser idle: background jobs done, their alerts gone, the message loop quiet.
struct FormRuleUser
{
    // Confirmation is off, so a quick save writes at once and any alert after it can be read as a
    // refusal.
    FormRuleUser()
        : r(formRuleLibrary())
    {
        r.h.manager().qsConfimationState.setProperty("state", false, nullptr);
        r.browser().showSaveMenu();
        SaveFormRig::settle();
    }

    // Looked up at every call, because reopening the editor destroys the browser along with its
    // form. A reference to the form, a list or a field must not be kept across that step.
    TKJuce_UPB_Saving& form() { return r.form(); }
    TKJuce_UPB_EditList& list(int index)
    {
        auto& f = form();
        // The index is 0 for collection, 1 for category, 2 for types and 3 for timbres, the same
        // order as for the add fields below. It is not range-checked, so callers have to stay
        // within 0 to 3.
        return *std::array<TKJuce_UPB_EditList*, 4>{&f.collectionList, &f.categoryList, &f.typesList,
                                                    &f.timbresList}[static_cast<size_t>(index)];
    }
    TKJuce_UPB_Saving::AddNewComp& addField(int index)
    {
        auto& f = form();
        return *std::array<TKJuce_UPB_Saving::AddNewComp*, 4>{&f.addCollection, &f.addCategory, &f.addType,
                                                              &f.addTimbre}[static_cast<size_t>(index)];
    }

    // The asynchronous updates of the lists and the text fields.
    static void settle() { test::pumpMessages(5); }

    void select(const juce::String& patch)
    {
        r.h.database().selectPatch(patch, true);
        settle();
    }
    void click(int listIndex, const juce::String& tag, bool ctrl = false)
    {
        SaveFormRig::click(list(listIndex), tag, ctrl);
        settle();
    }
    void add(int listIndex, const juce::String& tag)
    {
        auto& field = addField(listIndex);
        field.text.setText(tag, false);
        field.button.triggerClick();
        // The field is emptied once the tag is taken, so that or an alert ends the wait. An alert
        // is not answered here and stays up for the caller.
        test::pumpUntil([&] { return field.text.getText().isEmpty() || r.lastAlert() != nullptr; });
        settle();
    }
    bool waitIdle()
    {
        // All three conditions have to hold in the same check. A task's alert goes before its
        // completion has run, and a completion may start further work, so an empty alert list
        // alone would report idle too early.
        return test::pumpUntil(
            [this]
            {
                auto& b = r.browser();
                return b.getAlertManager().getAlerts().empty() && !b.getRenameTask().isJobRunning() &&
                       !b.getLibrary().refreshTask.isJobRunning();
            });
    }
    bool rename(const juce::String& collection, const juce::String& newName)
    {
        r.browser().getLibrary().collectionList.renameCollection(collection, newName);
        return waitIdle();
    }
    bool refresh()
    {
        r.browser().getLibrary().refreshButton.triggerClick();
        // The click is only posted, so the alert is awaited before idleness is checked; otherwise
        // the browser would still look idle from before the click. A rename is a direct call and
        // needs no such wait.
        test::pumpUntil([this] { return !r.alerts().empty(); });
        return waitIdle();
    }
    void reopenEditor()
    {
        // Builds a new browser on the same patch manager, so only what is kept outside the browser
        // survives, unsaved tag choices included.
        r.h.open();
        settle();
    }
    void reopenSaveForm()
    {
        r.browser().hideSaveMenu();
        r.browser().showSaveMenu();
        settle();
    }
    // Ctrl+SAVE, OK: what the form showed just before, and what the file then holds.
    std::pair<juce::String, juce::String> quickSave()
    {
        // Taken before the save, because the save may update the lists and the form would then
        // show its result and not what the user saw.
        const auto shown = formRuleShown(form());
        const juce::File file(r.h.manager().currentPatchPath);
        r.browser().doQuickSave();
        settle();
        // A refused save returns the alert's message in place of the tags, so the caller's
        // comparison fails and prints the reason. The text is copied before the loop below closes
        // the alert, after which the pointer must not be used.
        const auto* refused = r.lastAlert();
        const auto written =
            refused != nullptr ? "not saved: " + refused->getMessage() : formRuleWritten(file);
        // Closes every alert, so that the next sequence starts from an idle browser.
        while (r.lastAlert() != nullptr)
            r.answer(0);
        return {shown, written};
    }

    SaveFormRig r;
};
} // namespace

// One library, one sequence after the other: each starts from a patch of its own and ends in a quick save.
TEST(BrowserSaveActions, AQuickSaveWritesTheTagsTheFormShowsAfterEachSequence)
{
    // The expected text is what the form should show before the save; the file is then compared
    // with that.
    struct Case
    {
        const char* what;
        std::function<void(FormRuleUser&)> steps;
        const char* expected;
    };
    // The order of the cases matters, because renames and saves carry over. "Live" becomes "Gig"
    // in the third case and "Gig" becomes "Stage" in the fourth, so "Odd Types", written into
    // "Live" at the start, is later expected in "Stage". Inserting or moving a case can change
    // what the ones after it expect.
    const std::vector<Case> cases{
        {"the loaded patch's only type taken away, its only timbre with Ctrl",
         [](FormRuleUser& u)
         {
             // A plain click on a chosen type and a Ctrl click on a chosen timbre both take the
             // tag away, leaving two empty lists that the save has to write as empty.
             u.select("Tine Keys");
             u.click(2, "Poly");
             u.click(3, "Warm", true);
         },
         "Live | Piano |  | "},
        {"the only type taken away after a refresh",
         [](FormRuleUser& u)
         {
             u.select("Rhodes");
             ASSERT_TRUE(u.refresh());
             u.click(2, "Poly");
         },
         "Live | Piano |  | Warm"},
        {"the current patch's collection renamed",
         [](FormRuleUser& u)
         {
             // The rename happens while the patch is loaded, so the form and the current patch
             // have to follow it. A form still holding "Live" would put the old collection back at
             // the next quick save.
             u.select("Gig Lead");
             ASSERT_TRUE(u.rename("Live", "Gig"));
         },
         "Gig | Synth | Lead,Mono | Bright,Cold"},
        {"another collection renamed, then the current one into a third",
         [](FormRuleUser& u)
         {
             u.select("Soft Pad");
             ASSERT_TRUE(u.rename("Gig", "Stage"));
             // "Pads" exists already, so this rename merges the two collections, with the loaded
             // patch among those moved.
             ASSERT_TRUE(u.rename("Keys", "Pads"));
         },
         "Pads | Pad | Pad,Poly | Soft,Warm"},
        {"added tags, then the editor reopened",
         [](FormRuleUser& u)
         {
             // Adding a collection replaces "Pads", since a patch has just one. Neither new tag is
             // in a file yet, so the rebuilt browser has to get them from state kept outside the
             // old one.
             u.select("Bass One");
             u.add(0, "Studio");
             u.add(2, "Split");
             u.reopenEditor();
         },
         "Studio |  | Split | "},
        {"added tags, a refresh, the save form reopened and one added tag taken away",
         [](FormRuleUser& u)
         {
             // The three added tags exist only in the form when the library is rescanned, so the
             // refresh must not drop them for being in no patch file. The last click then removes
             // just one of them.
             u.select("Cello");
             u.add(1, "E-Piano");
             u.add(2, "Layer");
             u.add(3, "Glassy");
             ASSERT_TRUE(u.refresh());
             u.reopenSaveForm();
             u.click(2, "Layer");
         },
         "Pads | E-Piano |  | Glassy"},
        {"Init, then a patch",
         [](FormRuleUser& u)
         {
             // "Init" is loaded first so that anything it leaves in the form would show up in
             // "Alpha Pad", which has only a collection.
             u.select("Init");
             u.select("Alpha Pad");
         },
         "Pads |  |  | "},
        {"a copy of Init, its collection and category \"Init\"",
         [](FormRuleUser& u) { u.select("Init Copy"); }, "Init |  | Poly | Plain"},
        {"types \"Init\", \"NO TAG\" and one twice, a timbre \"Init\"",
         [](FormRuleUser& u) { u.select("Odd Types"); }, "Stage | Synth | Mono | Warm"},
        {"collection, category and type \"NO TAG\", a timbre twice",
         [](FormRuleUser& u) { u.select("No Tags"); }, "Init |  |  | Warm"},
        {"a copy of Init, NO TAG clicked in Category and Collection",
         [](FormRuleUser& u)
         {
             // Clicking "NO TAG" empties the category, but the collection falls back to "Init",
             // because a patch is saved with some collection. The type and the timbre are not
             // touched.
             u.select("Init Copy");
             u.click(1, TKJuce_UPB_EditList::noTagName);
             u.click(0, TKJuce_UPB_EditList::noTagName);
         },
         "Init |  | Poly | Plain"},
        {"odd types, NO TAG clicked in Category and Collection, the editor reopened",
         [](FormRuleUser& u)
         {
             // Starts from what the earlier case saved, "Stage | Synth | Mono | Warm", and not
             // from the original file. The cleared collection and category have to stay cleared in
             // the rebuilt browser and not return from that file.
             u.select("Odd Types");
             u.click(1, TKJuce_UPB_EditList::noTagName);
             u.click(0, TKJuce_UPB_EditList::noTagName);
             u.reopenEditor();
         },
         "Init |  | Mono | Warm"},
        {"no tags, the editor reopened",
         [](FormRuleUser& u)
         {
             u.select("No Tags");
             u.reopenEditor();
         },
         "Init |  |  | Warm"},
    };
    FormRuleUser u;
    for (const auto& c : cases)
    {
        // A failed ASSERT inside the steps leaves only that function, so the quick save below
        // still runs and its alerts are still closed.
        c.steps(u);
        const auto [shown, written] = u.quickSave();
        // Two separate checks tell the causes apart: the first fails when the form shows the wrong
        // tags, the second when the save writes something other than what was shown.
        EXPECT_EQ(shown, juce::String(c.expected)) << c.what << ": what the form shows";
        EXPECT_EQ(written, shown) << c.what << ": what the save wrote";
    }
}

// Patch selections, clicks (Ctrl too) on any row, added tags, renames, refreshes and the editor and the save
// form reopened, in a seeded random order, with a quick save now and then: each file holds what the form
// showed.
TEST(BrowserSaveActions, AQuickSaveWritesTheTagsTheFormShowsAlongARandomWalk)
{
    FormRuleUser u;
    // The fixed seed gives the same walk at every run, so a failure can be repeated. Adding,
    // removing or reordering a call on this generator changes all the steps after it.
    juce::Random random(6401);
    const juce::StringArray patches{"Bass One", "Tine Keys", "Rhodes",    "Gig Lead",
                                    "Soft Pad", "Init Copy", "Odd Types", "No Tags"};
    // A row to click: half the time one of the chosen tags, which the click may take away.
    const auto pickRow = [&random](TKJuce_UPB_EditList& list)
    {
        // Rows are rebuilt asynchronously, so a waiting update is applied first and the row number
        // picked here fits the list that is then clicked.
        list.deliverPendingUpdate();
        const auto chosen = list.getSelectedRows();
        if (random.nextBool() && chosen.size() > 0)
            return chosen[random.nextInt(chosen.size())];
        return random.nextInt(list.getNumRows());
    };
    // The counter for new names runs on through all rounds, so "New 0", "Renamed 1" and so on
    // never repeat and an added tag cannot meet an earlier one by accident.
    for (int round = 0, fresh = 0; round < 10; ++round)
    {
        juce::StringArray done;
        // Gives one to five steps before each quick save.
        for (int steps = 1 + random.nextInt(5); --steps >= 0;)
        {
            // The ranges set how often each step comes: 20 in 100 select a patch, 45 click a row,
            // 10 add a tag, 8 rename a collection, 6 refresh, 6 reopen the editor and 5 reopen the
            // save form.
            const auto kind = random.nextInt(100);
            if (kind < 20)
            {
                const auto patch = patches[random.nextInt(patches.size())];
                done.add("select " + patch);
                u.select(patch);
            }
            else if (kind < 65)
            {
                const auto index = random.nextInt(4);
                const auto tag = u.list(index).getRowText(pickRow(u.list(index)));
                const bool ctrl = random.nextInt(4) == 0;
                done.add("click " + tag + " in list " + juce::String(index) + (ctrl ? " with Ctrl" : ""));
                u.click(index, tag, ctrl);
            }
            else if (kind < 75)
            {
                const auto index = random.nextInt(4);
                const auto tag = "New " + juce::String(fresh++);
                done.add("add " + tag + " to list " + juce::String(index));
                u.add(index, tag);
            }
            else if (kind < 83)
            {
                // Half the time the collection the form has chosen; to a new name, or to another
                // collection's, which merges the two.
                auto& collections = u.r.browser().getLibrary().collectionList;
                collections.deliverPendingUpdate();
                juce::StringArray names;
                for (int row = 1; row < collections.getNumRows(); ++row)
                    names.add(collections.getEntry(row).getType().toString());
                // "Init" stands for having no collection, so the walk neither renames it nor
                // merges another collection into it.
                names.removeString("Init");
                const auto chosen = u.form().inputValues[PatchIds::collection].toString();
                // The form's collection is used only if it can be renamed: when it is "Init", a
                // random name from the list is taken instead.
                const auto old = random.nextBool() && names.contains(chosen)
                                     ? chosen
                                     : names[random.nextInt(names.size())];
                // "NO TAG" is a collection of a file only: no rename gives it.
                auto targets = names;
                targets.removeString(TKJuce_UPB_EditList::noTagName);
                const auto newName = random.nextBool() ? "Renamed " + juce::String(fresh++)
                                                       : targets[random.nextInt(targets.size())];
                done.add("rename " + old + " to " + newName);
                ASSERT_TRUE(u.rename(old, newName)) << done.joinIntoString("\n");
            }
            else if (kind < 89)
            {
                done.add("refresh");
                ASSERT_TRUE(u.refresh()) << done.joinIntoString("\n");
            }
            else if (kind < 95)
            {
                done.add("reopen the editor");
                u.reopenEditor();
            }
            else
            {
                done.add("reopen the save form");
                u.reopenSaveForm();
            }
        }
        const auto [shown, written] = u.quickSave();
        // Stops at the first difference, since later rounds build on the state this one leaves.
        // The message lists the steps of this round in order.
        ASSERT_EQ(written, shown) << "round " << round << ":\n" << done.joinIntoString("\n");
    }
}
