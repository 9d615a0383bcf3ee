#include "patches/PatchManagerRig.h"
#include "patches/LibraryLock.h"

#include <gtest/gtest.h>

#include <thread>

using pmtest::Events;

namespace
{
class SavePatch : public ::testing::Test
{
protected:
    // The save form's input: name, author, collection, two of the type tags and the given macro names.
    static juce::ValueTree saveForm(const juce::String& name,
                                    juce::StringArray macroNames = {"Cutoff", "Drive"})
    {
        juce::ValueTree form{"SaveForm"};
        form.setProperty(PatchIds::name, name, nullptr);
        form.setProperty(PatchIds::author, "Tester", nullptr);
        form.setProperty(PatchIds::collection, "Mine", nullptr);
        form.setProperty("types0", "Mono", nullptr);
        form.setProperty("types1", "", nullptr);
        form.setProperty("types2", "Osc Sync", nullptr);
        for (int i = 0; i < macroNames.size(); ++i)
            form.setProperty(PatchIds::macroLabelIds[static_cast<size_t>(i)], macroNames[i], nullptr);
        return form;
    }

    // Every file below the rig's root, by path, with its bytes.
    std::map<juce::String, juce::MemoryBlock> allFiles() const
    {
        std::map<juce::String, juce::MemoryBlock> files;
        for (const auto& f : rig.root.get().findChildFiles(juce::File::findFiles, true, "*"))
            files[f.getFullPathName()] = patchtest::fileBytes(f);
        return files;
    }

    juce::ValueTree entryNamed(const juce::String& name) const
    {
        return rig.manager->libraryDatabase.libraryTree.getChildWithProperty(PatchIds::name, name);
    }

    pmtest::PatchManagerRig rig;
};

TEST_F(SavePatch, ASaveNotifiesChangedStartingChangedOverwritten)
{
    auto& manager = rig.start();
    pmtest::ScopedPatchListener listener(manager);
    rig.parameter("VCFResonance").setValueNotifyingHost(0.35f);

    ASSERT_TRUE(manager.savePatch(saveForm("My Lead"), rig.user().getFullPathName()));

    const auto file = rig.user().getChildFile("My Lead.xml");
    EXPECT_EQ(listener.events(), (Events{"changed", "starting", "changed", "overwritten"}));
    EXPECT_EQ(manager.currentPatchPath, file.getFullPathName());
    EXPECT_EQ(manager.getCurrentPatchName(), "My Lead");
    EXPECT_EQ(manager.libraryDatabase.selectedEntry[PatchIds::name].toString(), "My Lead");
    EXPECT_NEAR(rig.value("VCFResonance"), 0.35f, 1e-6f);

    // Saving under the same name again replaces the file and keeps one entry.
    rig.parameter("VCFResonance").setValueNotifyingHost(0.8f);
    ASSERT_TRUE(manager.savePatch(saveForm("My Lead"), rig.user().getFullPathName()));
    manager.rescanLibrary(nullptr);
    EXPECT_EQ(patchtest::entryNames(manager.libraryDatabase.libraryTree).size(), 1);
    const auto stored = PatchFileIO::readPatchTree(file).getChildWithName(PatchIds::parameter_data);
    EXPECT_NEAR(
        static_cast<double>(stored.getChildWithProperty(PatchIds::id, "VCFResonance")[PatchIds::value]), 0.8,
        1e-6);
}

TEST_F(SavePatch, ARescanFindsTheSavedPatchWithItsMetadataAndMacroNames)
{
    auto& manager = rig.start();
    ASSERT_TRUE(manager.savePatch(saveForm("Sync Lead", {"Cutoff", "Drive"}), rig.user().getFullPathName()));

    // The live macros took the saved names.
    EXPECT_EQ(rig.macro(0).getMappings()[PatchIds::name].toString(), "Cutoff");

    const auto file = rig.user().getChildFile("Sync Lead.xml");
    const auto patch = PatchFileIO::readPatchTree(file);
    const auto metadata = patch.getChildWithName(PatchIds::metadata);
    EXPECT_EQ(metadata[PatchIds::types].toString(), "Mono,Osc Sync,");
    for (const auto& label : PatchIds::macroLabelIds)
        EXPECT_FALSE(metadata.hasProperty(label)) << label.toString();
    const auto macros = patch.getChildWithName(PatchIds::macro_data);
    EXPECT_EQ(macros.getChildWithName("macro2")[PatchIds::name].toString(), "Drive");
    EXPECT_TRUE(macros.getChildWithName("macro3").hasProperty(PatchIds::name));
    EXPECT_EQ(macros.getChildWithName("macro3")[PatchIds::name].toString(), "");

    manager.rescanLibrary(nullptr);
    const auto entry = entryNamed("Sync Lead");
    ASSERT_TRUE(entry.isValid());
    EXPECT_EQ(entry[PatchIds::path].toString(), file.getFullPathName());
    EXPECT_EQ(entry[PatchIds::author].toString(), "Tester");
    EXPECT_EQ(entry[PatchIds::collection].toString(), "Mine");
    EXPECT_EQ(entry["types0"].toString(), "Mono");
    EXPECT_EQ(entry["types1"].toString(), "Osc Sync");
    EXPECT_EQ(entry[PatchIds::macro_label1].toString(), "Cutoff");
    EXPECT_EQ(entry[PatchIds::macro_label2].toString(), "Drive");
}

TEST_F(SavePatch, PatchNamesCannotWriteOutsideTheChosenFolder)
{
    auto& manager = rig.start();
    const auto folder = rig.root / "home/Documents/Tarvik/Zorvan3/User Patches/Sub";
    folder.createDirectory();

    struct Case
    {
        juce::String name;
        bool saved;
    };
    const Case cases[] = {{"../x", true},    {"a/b", true}, {"..\\..\\y", true}, {"/etc/z", true},
                          {".hidden", true}, {"", false},   {"..", false},       {" . ", false}};

    for (const auto& c : cases)
    {
        const auto before = allFiles();
        const auto path = manager.currentPatchPath;
        EXPECT_EQ(static_cast<bool>(manager.savePatch(saveForm(c.name), folder.getFullPathName())), c.saved)
            << c.name;

        for (const auto& [file, bytes] : allFiles())
        {
            // (The framework compares two empty blocks' null data with memcmp.)
            const bool changed = before.count(file) == 0 || before.at(file).getSize() != bytes.getSize() ||
                                 (bytes.getSize() > 0 && before.at(file) != bytes);
            // The library's own files beside its cache are no patch's.
            if (!changed || juce::File(file) == rig.cacheFile() ||
                juce::File(file) == LibraryLock::lockFileOf(rig.cacheFile()))
                continue;
            const juce::File written{file};
            EXPECT_TRUE(c.saved) << c.name << " wrote " << file;
            EXPECT_EQ(written.getParentDirectory(), folder) << c.name << " wrote " << file;
            EXPECT_FALSE(written.isHidden()) << c.name << " wrote " << file;
        }
        if (!c.saved)
        {
            EXPECT_EQ(manager.currentPatchPath, path) << c.name;
        }
    }
}

TEST_F(SavePatch, ASaveThatCannotBeWrittenFailsAndChangesNothing)
{
    auto& manager = rig.start();
    const auto existing = pmtest::writePatch(rig.user(), {"Before"});
    manager.rescanLibrary(nullptr);
    manager.loadPatchFile(existing.getFullPathName());
    pmtest::ScopedPatchListener listener(manager);

    const auto missing = rig.root / "no such folder";
    EXPECT_FALSE(manager.savePatch(saveForm("Lost"), missing.getFullPathName()));
    EXPECT_FALSE(missing.exists());
    EXPECT_FALSE(manager.savePatch(saveForm("Lost"), "relative/folder"));
    {
        // A full disk: no file of this process can grow.
        patchtest::ScopedFileSizeLimit full(0);
        EXPECT_FALSE(manager.savePatch(saveForm("Lost"), rig.user().getFullPathName()));
    }

    EXPECT_FALSE(rig.user().getChildFile("Lost.xml").exists());
    EXPECT_TRUE(listener.events().empty());
    EXPECT_EQ(manager.getCurrentPatchName(), "Before");
    EXPECT_EQ(manager.currentPatchPath, existing.getFullPathName());
    EXPECT_EQ(rig.macro(0).getMappings()[PatchIds::name].toString(), "Before M1");
}

TEST_F(SavePatch, EditingMetadataRenamesTheLiveMacrosOnlyForTheCurrentPatch)
{
    auto& manager = rig.start();
    const auto current = pmtest::writePatch(rig.user(), {"Current"});
    const auto other = pmtest::writePatch(rig.user(), {"Other"});
    manager.rescanLibrary(nullptr);
    manager.libraryDatabase.selectPatch("Current", true);
    ASSERT_EQ(rig.macro(0).getMappings()[PatchIds::name].toString(), "Current M1");

    auto otherEntry = entryNamed("Other").createCopy();
    otherEntry.setProperty(PatchIds::macro_label1, "Other Renamed", nullptr);
    otherEntry.setProperty(PatchIds::notes, "edited", nullptr);
    ASSERT_TRUE(manager.rewritePatchMetadata(otherEntry));

    const auto rewritten = PatchFileIO::readPatchTree(other);
    EXPECT_EQ(rewritten.getChildWithName(PatchIds::metadata)[PatchIds::notes].toString(), "edited");
    EXPECT_FALSE(rewritten.getChildWithName(PatchIds::metadata).hasProperty(PatchIds::selected));
    EXPECT_EQ(rewritten.getChildWithName(PatchIds::macro_data)
                  .getChildWithName("macro1")[PatchIds::name]
                  .toString(),
              "Other Renamed");
    EXPECT_EQ(rig.macro(0).getMappings()[PatchIds::name].toString(), "Current M1");

    // The current patch, rewritten from a browser task's thread: the live macros follow on the message
    // thread, keeping their mappings.
    auto currentEntry = entryNamed("Current").createCopy();
    currentEntry.setProperty(PatchIds::collection, "Moved", nullptr);
    currentEntry.setProperty(PatchIds::macro_label1, "Brightness", nullptr);
    bool written = false;
    std::thread task([&] { written = static_cast<bool>(manager.rewritePatchMetadata(currentEntry)); });
    task.join();
    EXPECT_TRUE(written);
    EXPECT_EQ(PatchFileIO::readPatchTree(current)
                  .getChildWithName(PatchIds::metadata)[PatchIds::collection]
                  .toString(),
              "Moved");
    EXPECT_EQ(rig.user().findChildFiles(juce::File::findFiles, false, "*.xml").size(), 2);

    ASSERT_TRUE(test::pumpUntil(
        [&] { return rig.macro(0).getMappings()[PatchIds::name].toString() == "Brightness"; }));
    EXPECT_NEAR(rig.macro(0).getMappingAmount("VCFFreq"), 0.25f, 1e-6f);
    EXPECT_EQ(manager.currentPatchPath, current.getFullPathName());
}

TEST_F(SavePatch, UpdatingMetadataUnderANewNameMovesThePatchAndRenamesTheLiveMacrosWhateverPlays)
{
    auto& manager = rig.start();
    const auto current = pmtest::writePatch(rig.user(), {"Current"});
    const auto other = pmtest::writePatch(rig.user(), {"Other", "Pads", {{"VCFResonance", 0.6}}});
    manager.rescanLibrary(nullptr);
    manager.libraryDatabase.selectPatch("Current", true);

    // Not the current patch: its file moves to the new name, and the live macros take its macro names.
    auto entry = entryNamed("Other").createCopy();
    entry.setProperty(PatchIds::name, "Other Renamed", nullptr);
    entry.setProperty(PatchIds::notes, "edited", nullptr);
    entry.setProperty(PatchIds::macro_label1, "Brightness", nullptr);
    ASSERT_TRUE(manager.updatePatchMetadata(entry, rig.user().getFullPathName()));

    EXPECT_FALSE(other.exists()) << "a rename leaves no old file behind";
    const auto patch = PatchFileIO::readPatchTree(rig.user().getChildFile("Other Renamed.xml"));
    const auto metadata = patch.getChildWithName(PatchIds::metadata);
    EXPECT_EQ(metadata[PatchIds::name].toString(), "Other Renamed");
    EXPECT_EQ(metadata[PatchIds::notes].toString(), "edited");
    EXPECT_FALSE(metadata.hasProperty(PatchIds::macro_label1));
    EXPECT_EQ(
        patch.getChildWithName(PatchIds::macro_data).getChildWithName("macro1")[PatchIds::name].toString(),
        "Brightness");
    EXPECT_EQ(patch.getChildWithName(PatchIds::parameter_data)
                  .getChildWithProperty(PatchIds::id, "VCFResonance")[PatchIds::value]
                  .toString(),
              "0.6");
    EXPECT_EQ(rig.macro(0).getMappings()[PatchIds::name].toString(), "Brightness");
    EXPECT_NEAR(rig.macro(0).getMappingAmount("VCFFreq"), 0.25f, 1e-6f) << "the mappings stay";
    EXPECT_EQ(manager.getCurrentPatchName(), "Current");
    EXPECT_EQ(manager.currentPatchPath, current.getFullPathName());

    // The current patch renamed from a browser task's thread: the macros and the current file follow on
    // the message thread.
    auto currentEntry = entryNamed("Current").createCopy();
    currentEntry.setProperty(PatchIds::name, "Current Renamed", nullptr);
    currentEntry.setProperty(PatchIds::macro_label1, "Depth", nullptr);
    bool written = false;
    std::thread task(
        [&] {
            written =
                static_cast<bool>(manager.updatePatchMetadata(currentEntry, rig.user().getFullPathName()));
        });
    task.join();
    EXPECT_TRUE(written);
    EXPECT_FALSE(current.exists());
    const auto moved = rig.user().getChildFile("Current Renamed.xml");
    ASSERT_TRUE(test::pumpUntil([&] { return manager.currentPatchPath == moved.getFullPathName(); }));
    EXPECT_EQ(rig.macro(0).getMappings()[PatchIds::name].toString(), "Depth");
    EXPECT_EQ(rig.user().findChildFiles(juce::File::findFiles, false, "*.xml").size(), 2);
}

TEST_F(SavePatch, UpdatingMetadataUnderTheSameNameKeepsTheOldFileAndNeverTakesAnotherPatchsFile)
{
    auto& manager = rig.start();
    const auto bass = pmtest::writePatch(rig.user(), {"Bass"});
    const auto kept = rig.user().getChildFile("kept name.xml");
    ASSERT_TRUE(PatchFileIO::writePatchFile(pmtest::makePatch({"Other Name"}), kept));
    manager.rescanLibrary(nullptr);
    const auto keptBytes = patchtest::fileBytes(kept);

    // The name is unchanged but the file is named otherwise: the patch goes to a file of its name beside
    // the old one, which stays.
    auto entry = entryNamed("Other Name").createCopy();
    entry.setProperty(PatchIds::collection, "Moved", nullptr);
    ASSERT_TRUE(manager.updatePatchMetadata(entry, rig.user().getFullPathName()));
    EXPECT_EQ(patchtest::fileBytes(kept), keptBytes);
    EXPECT_EQ(PatchFileIO::readPatchTree(rig.user().getChildFile("Other Name.xml"))
                  .getChildWithName(PatchIds::metadata)[PatchIds::collection]
                  .toString(),
              "Moved");

    // A new name whose file holds another patch writes nothing and removes nothing; nor does a file that
    // is no patch.
    const auto bassBytes = patchtest::fileBytes(bass);
    entry.setProperty(PatchIds::name, "Bass.", nullptr);
    const auto taken = manager.updatePatchMetadata(entry, rig.user().getFullPathName());
    EXPECT_EQ(taken.status, PatchSaveResult::Status::fileTaken);
    EXPECT_EQ(taken.otherPatchName, "Bass");
    EXPECT_EQ(patchtest::fileBytes(bass), bassBytes);
    EXPECT_EQ(patchtest::fileBytes(kept), keptBytes);

    const auto notes = patchtest::writeText(rig.user().getChildFile("notes.xml"), "<notes/>");
    juce::ValueTree notPatch{PatchIds::Patch,
                             {{PatchIds::name, "Notes"}, {PatchIds::path, notes.getFullPathName()}}};
    EXPECT_EQ(manager.updatePatchMetadata(notPatch, rig.user().getFullPathName()).status,
              PatchSaveResult::Status::unreadablePatch);
    EXPECT_EQ(notes.loadFileAsString(), "<notes/>");
    EXPECT_FALSE(rig.user().getChildFile("Notes.xml").exists());
}

TEST_F(SavePatch, NamesThatCleanToAnotherPatchsFileNeverReplaceIt)
{
    auto& manager = rig.start();
    ASSERT_TRUE(manager.savePatch(saveForm("Bass"), rig.user().getFullPathName()));
    const auto bass = rig.user().getChildFile("Bass.xml");
    const auto original = patchtest::fileBytes(bass);

    for (const auto* name : {"Bass ", "Bass.", " Bass", "Bass..."})
    {
        const auto result = manager.savePatch(saveForm(name), rig.user().getFullPathName());
        EXPECT_FALSE(result) << name;
        EXPECT_EQ(result.status, PatchSaveResult::Status::fileTaken) << name;
        EXPECT_EQ(result.otherPatchName, "Bass") << name;
        EXPECT_TRUE(result.describe(name).contains("Bass.xml")) << result.describe(name);
    }
    EXPECT_EQ(patchtest::fileBytes(bass), original);
    EXPECT_EQ(patchtest::entryNames(manager.libraryDatabase.libraryTree), juce::StringArray{"Bass"});
    EXPECT_EQ(manager.getCurrentPatchName(), "Bass");

    // A file of that name that is no patch is not replaced either.
    const auto notes = patchtest::writeText(rig.user().getChildFile("Notes.xml"), "<notes/>");
    const auto onNotes = manager.savePatch(saveForm("Notes"), rig.user().getFullPathName());
    EXPECT_EQ(onNotes.status, PatchSaveResult::Status::fileTaken);
    EXPECT_TRUE(onNotes.otherPatchName.isEmpty());
    EXPECT_EQ(notes.loadFileAsString(), "<notes/>");
}

// The save form sends no collection until the user picks one: such a patch is stored with an empty
// collection and must stay in the library, under "Init", not come back from the next scan as a damaged file
// offered for the trash.
TEST_F(SavePatch, APatchSavedWithoutACollectionStaysInTheLibraryUnderInit)
{
    auto& manager = rig.start();
    auto form = saveForm("Sketch");
    form.removeProperty(PatchIds::collection, nullptr);
    ASSERT_TRUE(manager.savePatch(form, rig.user().getFullPathName()));
    const auto file = rig.user().getChildFile("Sketch.xml");
    EXPECT_EQ(PatchFileIO::readPatchTree(file).getChildWithName(PatchIds::metadata)[PatchIds::collection],
              juce::var(""));

    manager.rescanLibrary(nullptr);
    EXPECT_TRUE(manager.libraryDatabase.malformedFiles.empty());
    EXPECT_EQ(entryNamed("Sketch")[PatchIds::collection].toString(), "Init");
    EXPECT_EQ(entryNamed("Sketch")[PatchIds::path].toString(), file.getFullPathName());
}

TEST_F(SavePatch, EveryNameGivesAFileOrAReason)
{
    auto& manager = rig.start();

    // A leading tilde is an ordinary character of a file name.
    EXPECT_TRUE(manager.savePatch(saveForm("~Pad"), rig.user().getFullPathName()));
    EXPECT_TRUE(juce::File(rig.user().getFullPathName() + "/~Pad.xml").existsAsFile());
    EXPECT_EQ(manager.getCurrentPatchName(), "~Pad");

    for (const auto* name : {"", "...", "  "})
    {
        const auto result = manager.savePatch(saveForm(name), rig.user().getFullPathName());
        EXPECT_EQ(result.status, PatchSaveResult::Status::unusableName) << name;
        EXPECT_TRUE(result.describe(name).isNotEmpty());
    }
    EXPECT_EQ(manager.savePatch(saveForm("Lost"), (rig.root / "missing").getFullPathName()).status,
              PatchSaveResult::Status::noFolder);
}
} // namespace

// The name field takes whatever the file system holds: a patch whose file name is as long as a file name can
// be (255 bytes of UTF-8 with ".xml") is saved, loaded and listed under its name, in characters of every
// width; saving it again replaces it.
TEST_F(SavePatch, NamesAsLongAsAFileNameCanBeAreSavedInEveryScript)
{
    auto& manager = rig.start();
    for (const juce::juce_wchar c :
         {juce::juce_wchar('a'), juce::juce_wchar(0xe9), juce::juce_wchar(0xc18c), juce::juce_wchar(0x1f3b9)})
    {
        juce::String name;
        const auto width = juce::CharPointer_UTF8::getBytesRequiredFor(c);
        while (name.getNumBytesAsUTF8() + width + 4 <= 255)
            name << juce::String::charToString(c);
        for (int save = 0; save < 2; ++save)
        {
            const auto result = manager.savePatch(saveForm(name), rig.user().getFullPathName(), true);
            EXPECT_TRUE(result) << result.describe(name) << " (" << name.getNumBytesAsUTF8() << " bytes)";
        }
        EXPECT_TRUE(rig.user().getChildFile(name + ".xml").existsAsFile()) << name.getNumBytesAsUTF8();
        EXPECT_EQ(manager.getCurrentPatchName(), name);
        EXPECT_EQ(entryNamed(name)[PatchIds::name].toString(), name);
    }
    EXPECT_EQ(patchtest::namesIn(rig.user()).size(), 4)
        << patchtest::namesIn(rig.user()).joinIntoString("\n");
}

TEST_F(SavePatch, OverwriteAndOwnFileRewriteKeepTheFileTheyAreGiven)
{
    auto& manager = rig.start();
    // A patch whose file is not named after it: both operations write that file and no other.
    const auto file = rig.user().getChildFile("kept name.xml");
    ASSERT_TRUE(PatchFileIO::writePatchFile(pmtest::makePatch({"Other Name"}), file));
    manager.rescanLibrary(nullptr);

    rig.parameter("VCFResonance").setValueNotifyingHost(0.625f);
    ASSERT_TRUE(manager.overwritePatchFile(saveForm("Other Name"), file));
    EXPECT_EQ(manager.currentPatchPath, file.getFullPathName());
    EXPECT_EQ(rig.user().findChildFiles(juce::File::findFiles, false, "*.xml").size(), 1);

    auto entry = entryNamed("Other Name").createCopy();
    entry.setProperty(PatchIds::collection, "Moved", nullptr);
    ASSERT_TRUE(manager.rewritePatchMetadata(entry));
    const auto metadata = PatchFileIO::readPatchTree(file).getChildWithName(PatchIds::metadata);
    EXPECT_EQ(metadata[PatchIds::collection].toString(), "Moved");
    EXPECT_EQ(metadata[PatchIds::author].toString(), "Tester");
    EXPECT_EQ(rig.user().findChildFiles(juce::File::findFiles, false, "*.xml").size(), 1);

    // Something that is no patch is neither overwritten nor rewritten.
    const auto notes = patchtest::writeText(rig.user().getChildFile("notes.xml"), "<notes/>");
    EXPECT_EQ(manager.overwritePatchFile(saveForm("Notes"), notes).status,
              PatchSaveResult::Status::unreadablePatch);
    juce::ValueTree notPatch{PatchIds::Patch, {{PatchIds::path, notes.getFullPathName()}}};
    EXPECT_EQ(manager.rewritePatchMetadata(notPatch).status, PatchSaveResult::Status::unreadablePatch);
    EXPECT_EQ(notes.loadFileAsString(), "<notes/>");
}

namespace
{
// Where a case of the file rule runs: a user folder holding the patch being renamed and three others'
// files, a factory and an extra folder with one patch each, and a link to the user folder.
struct SaveRuleFolders
{
    explicit SaveRuleFolders(const juce::File& caseRoot)
        : root(caseRoot)
    {
        for (const auto* folder : {"user", "factory", "extra"})
            root.getChildFile(folder).createDirectory();
        lead = pmtest::writePatch(root.getChildFile("user"), {"Lead", "Pads", {{"VCFResonance", 0.8}}});
        pmtest::writePatch(root.getChildFile("user"), {"Bass", "Pads", {{"VCFResonance", 0.2}}});
        PatchFileIO::writePatchFile(pmtest::makePatch({"Pad", "Pads", {{"VCFResonance", 0.3}}}),
                                    root.getChildFile("user/Other File.xml"));
        patchtest::writeText(root.getChildFile("user/Notes.xml"), "<notes/>");
        pmtest::writePatch(root.getChildFile("factory"), {"Strings", "Pads", {{"VCFResonance", 0.4}}});
        pmtest::writePatch(root.getChildFile("extra"), {"Keys", "Pads", {{"VCFResonance", 0.5}}});
        root.getChildFile("user").createSymbolicLink(root.getChildFile("userLink"), true);
    }

    // Every plain file below the root by its real path (the link is not followed), with its bytes.
    std::map<juce::String, juce::MemoryBlock> files() const
    {
        std::map<juce::String, juce::MemoryBlock> all;
        for (const auto& f :
             root.findChildFiles(juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
            all[f.getRelativePathFrom(root)] = patchtest::fileBytes(f);
        return all;
    }

    juce::File root, lead;
};
} // namespace

// A rename or a save never overwrites or removes another patch's file: only the renamed patch's own file
// (whatever path reaches it) or a free name is written, and a save replaces only the patch of that very
// name. Every case starts from the same folders; each file is compared byte for byte.
TEST_F(SavePatch, ARenameOrASaveNeverOverwritesOrRemovesAnotherPatchsFile)
{
    auto& manager = rig.start();
    rig.parameter("VCFResonance").setValueNotifyingHost(0.9f);

    using S = PatchSaveResult::Status;
    struct Case
    {
        bool rename; // updatePatchMetadata of "Lead", else savePatch of the present sound
        const char* name;
        const char* folder;
        S status;
        const char* written;    // for saved: the file written, by its real path
        const char* otherPatch; // for fileTaken: the patch in the way
    };
    const Case cases[] = {
        {true, "Bass", "user", S::fileTaken, "", "Bass"},
        {true, "Bass.", "user", S::fileTaken, "", "Bass"},
        {true, "bass", "user", S::saved, "user/bass.xml", ""},
        {true, "Other File", "user", S::fileTaken, "", "Pad"},
        {true, "Pad", "user", S::saved, "user/Pad.xml", ""},
        {true, "Notes", "user", S::fileTaken, "", ""},
        {true, "Lead", "user", S::saved, "user/Lead.xml", ""},
        {true, "Lead.", "user", S::saved, "user/Lead.xml", ""},
        {true, "Lead", "userLink", S::saved, "user/Lead.xml", ""},
        {true, "Lead.", "userLink", S::saved, "user/Lead.xml", ""},
        {true, "Strings", "factory", S::fileTaken, "", "Strings"},
        {true, "Keys", "extra", S::fileTaken, "", "Keys"},
        {true, "New Lead", "factory", S::saved, "factory/New Lead.xml", ""},
        {true, "Lead", "extra", S::saved, "extra/Lead.xml", ""},
        {false, "Bass", "user", S::saved, "user/Bass.xml", ""},
        {false, "Bass.", "user", S::fileTaken, "", "Bass"},
        {false, "bass", "user", S::saved, "user/bass.xml", ""},
        {false, "Other File", "user", S::fileTaken, "", "Pad"},
        {false, "Pad", "user", S::saved, "user/Pad.xml", ""},
        {false, "Notes", "user", S::fileTaken, "", ""},
        {false, "Strings", "factory", S::saved, "factory/Strings.xml", ""},
        {false, "Keys ", "extra", S::fileTaken, "", "Keys"},
    };

    int n = 0;
    for (const auto& c : cases)
    {
        const SaveRuleFolders f(rig.root / ("rule" + juce::String(++n)));
        const juce::String where = juce::String(c.rename ? "rename " : "save ") + c.name + " in " + c.folder;
        auto status = c.status;
        juce::String written = c.written, otherPatch = c.otherPatch;
        // Where the file system ignores case, "bass.xml" is Bass's file.
        if (juce::String(c.name) == "bass" && f.root.getChildFile("user/BASS.XML").exists())
        {
            status = S::fileTaken;
            written = {};
            otherPatch = "Bass";
        }

        const auto before = f.files();
        const auto folder = f.root.getChildFile(c.folder).getFullPathName();
        PatchSaveResult result;
        if (c.rename)
        {
            auto entry =
                TKJuce_UPB_MDL_Manager::createLibraryEntry(PatchFileIO::readPatchTree(f.lead), f.lead);
            entry.setProperty(PatchIds::name, c.name, nullptr);
            result = manager.updatePatchMetadata(entry, folder);
        }
        else
        {
            result = manager.savePatch(saveForm(c.name), folder);
        }

        EXPECT_EQ(result.status, status) << where;
        if (status == S::fileTaken)
        {
            EXPECT_EQ(result.otherPatchName, otherPatch) << where;
        }

        const auto after = f.files();
        if (status != S::saved)
        {
            EXPECT_TRUE(after == before) << where << ": nothing may change";
            continue;
        }

        // The written file holds the patch under its new name: the renamed patch's sound, or the present one.
        ASSERT_EQ(after.count(written), 1u) << where;
        const auto patch = PatchFileIO::readPatchTree(f.root.getChildFile(written));
        EXPECT_EQ(patch.getChildWithName(PatchIds::metadata)[PatchIds::name].toString(), juce::String(c.name))
            << where;
        const auto resonance =
            static_cast<double>(patch.getChildWithName(PatchIds::parameter_data)
                                    .getChildWithProperty(PatchIds::id, "VCFResonance")[PatchIds::value]);
        EXPECT_NEAR(resonance, c.rename ? 0.8 : 0.9, 1e-6) << where;

        // A rename moves the patch: its old file goes unless the new one is the old one, or it kept its name.
        const bool movedAway = c.rename && written != "user/Lead.xml" && juce::String(c.name) != "Lead";
        for (const auto& [file, bytes] : before)
        {
            if (file == written)
                continue;
            if (movedAway && file == "user/Lead.xml")
            {
                EXPECT_EQ(after.count(file), 0u) << where << ": the old file of the renamed patch stays";
                continue;
            }
            ASSERT_EQ(after.count(file), 1u) << where << ": " << file << " was removed";
            EXPECT_TRUE(after.at(file).getSize() == bytes.getSize() && (bytes.isEmpty() || after.at(file) == bytes))
                << where << ": " << file << " was changed";
        }
        for (const auto& [file, bytes] : after)
        {
            EXPECT_TRUE(before.count(file) == 1 || file == written) << where << ": " << file << " appeared";
        }
    }
}
