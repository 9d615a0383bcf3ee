#include "TestHelpers.h"
#include "PostedMessages.h"
#include "gui/browser/SharedLibraryRig.h"
#include "gui/browser/TKJuce_UniversalPatchBrowser.h"
#include "patches/CompressedTreeFile.h"
#include "patches/PatchManagerRig.h"
#include "platform/FakeFileServices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <set>

// Two instances of the plug-in in one project, each with its editor's browser open, on one library: its
// folders, its settings and its cache. Each instance knows the library as it last read it.
namespace
{
using sharedlib::OpenBrowser;
using sharedlib::settleBrowsers;

using sharedlib::lineageOf;

double soundOf(const juce::ValueTree& patch)
{
    return static_cast<double>(patch.getChildWithName(PatchIds::parameter_data)
                                   .getChildWithProperty(PatchIds::id, "VCFResonance")[PatchIds::value]);
}

// Every patch file below the folders (links are not followed), by its full path.
std::map<juce::String, juce::ValueTree> patchesBelow(std::initializer_list<juce::File> folders)
{
    std::map<juce::String, juce::ValueTree> patches;
    for (const auto& folder : folders)
        for (const auto& f :
             folder.findChildFiles(juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
            if (auto patch = PatchFileIO::readPatchTree(f); patch.hasType(PatchIds::patch))
                patches[f.getFullPathName()] = patch;
    return patches;
}

juce::StringArray lineagesIn(const std::map<juce::String, juce::ValueTree>& patches)
{
    juce::StringArray lineages;
    for (const auto& [path, patch] : patches)
        lineages.addIfNotAlreadyThere(lineageOf(patch));
    return lineages;
}
} // namespace

// Case: what the first start's scan left out of the library (a folder deeper than the walk goes) is said
// the first time the library is shown, by the instance that scanned and by another one that started from
// the cache it wrote; once each, not again when the editor is opened again or a save reads the cache back.
TEST(SharedLibrary, WhatAScanLeftOutIsSaidTheFirstTimeEachInstanceShowsItsLibrary)
{
    pmtest::PatchManagerRig rig;
    pmtest::writePatch(rig.user(), {"Near", "Pads"});
    juce::String deep{"Far"};
    for (int level = 1; level <= 17; ++level)
        deep = "L" + juce::String(level) + "/" + deep;
    pmtest::writePatch(rig.user().getChildFile(deep).getParentDirectory(), {"Far", "Pads"});
    const auto tooDeep = rig.user().getChildFile(deep).getParentDirectory();

    auto& a = rig.start();
    ASSERT_TRUE(rig.cacheFile().existsAsFile());
    pmtest::OtherInstance b(rig);
    for (auto* manager : {&a, b.manager.get()})
    {
        EXPECT_TRUE(manager->libraryDatabase.hasEntryNamed("Near"));
        EXPECT_FALSE(manager->libraryDatabase.hasEntryNamed("Far"));
    }

    const auto cutSaid = [&](OpenBrowser& shownBrowser)
    {
        test::pumpPostedMessages();
        for (const auto& alert : shownBrowser.alerts())
            if (alert->getMessage().contains(rig.user().getFullPathName().quoted()) &&
                alert->getMessage().contains("levels deep"))
                return true;
        return false;
    };

    {
        OpenBrowser shown(a);
        EXPECT_TRUE(cutSaid(shown)) << "the instance that scanned";
    }
    {
        OpenBrowser shown(*b);
        EXPECT_TRUE(cutSaid(shown)) << "the instance started from the cache";
        shown.browser.setVisible(false);
        shown.browser.setVisible(true);
        EXPECT_EQ(shown.alerts().size(), 1u) << "said once";
    }

    // Opened again, after a save has written the cache and read it back: nothing more to say.
    rig.parameter("VCFResonance").setValueNotifyingHost(0.3f);
    juce::ValueTree form{
        "SaveForm", {{PatchIds::name, "Saved"}, {PatchIds::author, "A"}, {PatchIds::collection, "Pads"}}};
    ASSERT_TRUE(a.savePatch(form, rig.user().getFullPathName()));
    a.libraryDatabase.saveLibraryCache();
    a.libraryDatabase.loadLibraryCache();
    OpenBrowser again(a);
    EXPECT_FALSE(cutSaid(again));
    EXPECT_TRUE(tooDeep.isDirectory());
}

// A favourite or alpha mark is written into the patch's file: never into a file that another instance has
// since given to another patch ("Lead." in Lead.xml, after it deleted "Lead"). The instance is told and reads
// its library again; marked again, the patch it now knows there takes the mark.
TEST(SharedLibrary, AMarkIsNeverWrittenIntoAFileThatHoldsAnotherPatch)
{
    test::FakeFileServices files;
    pmtest::PatchManagerRig rig;
    const auto lead = pmtest::writePatch(rig.user(), {"Lead", "Pads"});
    auto& a = rig.start();
    a.libraryDatabase.moveFileToTrash = patchtest::trashInto(rig.root / "Trash");
    // B knows the library as its own process read it.
    pmtest::OtherInstance b(rig, pmtest::InstanceIn::anotherProcess);
    OpenBrowser shownB(*b);

    ASSERT_TRUE(a.libraryDatabase.deletePatch("Lead"));
    juce::ValueTree form{
        "SaveForm", {{PatchIds::name, "Lead."}, {PatchIds::author, "A"}, {PatchIds::collection, "Pads"}}};
    ASSERT_TRUE(a.savePatch(form, rig.user().getFullPathName()));
    const auto aPatch = patchtest::fileBytes(lead);

    std::map<OpenBrowser*, juce::StringArray> shown;
    for (const auto& mark : {std::function<void(juce::ValueTree&)>(
                                 [&](juce::ValueTree& row) { shownB.browser.setPatchFavState(true, row); }),
                             std::function<void(juce::ValueTree&)>(
                                 [&](juce::ValueTree& row) { shownB.browser.setPatchAlphaState(2, row); })})
    {
        auto row = b->libraryDatabase.libraryTree.getChildWithProperty(PatchIds::name, "Lead").createCopy();
        ASSERT_TRUE(row.isValid());
        shown.clear();
        mark(row);
        settleBrowsers({&shownB}, shown);
        EXPECT_TRUE(patchtest::fileBytes(lead) == aPatch) << "A's patch took B's mark";
        EXPECT_TRUE(shown[&shownB].joinIntoString("\n").contains("changed on disk"))
            << shown[&shownB].joinIntoString("\n");
        EXPECT_TRUE(b->libraryDatabase.hasEntryNamed("Lead.")) << "B read its library again";
        EXPECT_FALSE(b->libraryDatabase.hasEntryNamed("Lead"));

        // Put back as B knew it, for the next mark.
        b->libraryDatabase.libraryTree.getChildWithProperty(PatchIds::name, "Lead.")
            .setProperty(PatchIds::name, "Lead", nullptr);
    }

    b->rescanLibrary(nullptr);
    auto row = b->libraryDatabase.libraryTree.getChildWithProperty(PatchIds::name, "Lead.").createCopy();
    shown.clear();
    shownB.browser.setPatchFavState(true, row);
    settleBrowsers({&shownB}, shown);
    EXPECT_TRUE(shown[&shownB].isEmpty()) << shown[&shownB].joinIntoString("\n");
    EXPECT_TRUE(static_cast<bool>(
        PatchFileIO::readPatchTree(lead).getChildWithName(PatchIds::metadata)[PatchIds::favourite]));
}

// Case: A and B play "Lead". B quick-saves another sound into it, or another program puts back a Lead.xml
// with the same metadata and another sound: A's quick save does not replace that sound unasked. It asks;
// "Cancel" leaves the file as it is, "Replace" writes A's sound. A flag another instance set is no other
// sound: A's quick save then goes through unasked.
TEST(SharedLibrary, AQuickSaveAsksBeforeItReplacesASoundSavedThereSinceItWasRead)
{
    test::FakeFileServices files;
    pmtest::PatchManagerRig rig;
    const auto lead = pmtest::writePatch(rig.user(), {"Lead", "Pads", {{"VCFResonance", 0.5}}});
    pmtest::writePatch(rig.user(), {"Pad", "Pads", {{"VCFResonance", 0.9}}});
    auto& a = rig.start();
    pmtest::OtherInstance b(rig);
    a.qsConfimationState.setProperty("state", false, nullptr);
    OpenBrowser shownA(a);
    const auto fileSound = [&] { return soundOf(PatchFileIO::readPatchTree(lead)); };
    const auto quickSaveOfA = [&](float sound)
    {
        rig.parameter("VCFResonance").setValueNotifyingHost(sound);
        shownA.browser.doQuickSave();
        test::pumpPostedMessages();
    };

    const struct
    {
        const char* who;
        std::function<void()> savesAnotherSound;
    } others[] = {
        {"B's quick save",
         [&]
         {
             b->libraryDatabase.selectPatch("Lead", true);
             b.parameter("VCFResonance").setValueNotifyingHost(0.25f);
             ASSERT_TRUE(b->overwritePatchFile(b->currentMetadata.createCopy(), lead));
         }},
        {"another program",
         [&]
         {
             auto patch = PatchFileIO::readPatchTree(lead);
             patch.getChildWithName(PatchIds::parameter_data)
                 .getChildWithProperty(PatchIds::id, "VCFResonance")
                 .setProperty(PatchIds::value, 0.25, nullptr);
             ASSERT_TRUE(PatchFileIO::writePatchFile(patch, lead));
         }},
    };
    for (const auto& other : others)
    {
        a.libraryDatabase.selectPatch("Lead", true);
        test::pumpPostedMessages();
        other.savesAnotherSound();
        const auto saved = patchtest::fileBytes(lead);
        ASSERT_NEAR(fileSound(), 0.25, 1.0e-4) << other.who;

        for (const int answer : {1, 0})
        {
            quickSaveOfA(0.75f);
            const auto& alerts = shownA.alerts();
            ASSERT_EQ(alerts.size(), 1u) << other.who << ": A's quick save asked nothing";
            EXPECT_TRUE(alerts[0]->getMessage().contains(lead.getFullPathName())) << alerts[0]->getMessage();
            EXPECT_TRUE(patchtest::fileBytes(lead) == saved) << other.who << ": replaced before the answer";
            alerts[0]->getButton(answer).triggerClick();
            test::pumpPostedMessages();
            EXPECT_TRUE(shownA.alerts().empty()) << other.who;
            if (answer == 1)
                EXPECT_TRUE(patchtest::fileBytes(lead) == saved) << other.who << ": replaced on \"Cancel\"";
            else
                EXPECT_NEAR(fileSound(), 0.75, 1.0e-4) << other.who << ": not replaced on \"Replace\"";
        }

        // Saved by A itself, the file is A's to save again.
        quickSaveOfA(0.6f);
        EXPECT_TRUE(shownA.alerts().empty()) << other.who;
        EXPECT_NEAR(fileSound(), 0.6, 1.0e-4) << other.who;
    }

    // B marks it a favourite: the same sound, saved over without a question.
    b->rescanLibrary(nullptr);
    auto patch = PatchFileIO::readPatchTree(lead);
    patch.getChildWithName(PatchIds::metadata).setProperty(PatchIds::favourite, true, nullptr);
    ASSERT_TRUE(PatchFileIO::writePatchFile(patch, lead));
    quickSaveOfA(0.4f);
    EXPECT_TRUE(shownA.alerts().empty());
    EXPECT_NEAR(fileSound(), 0.4, 1.0e-4);

    // The answer is about the sound that played when A saved: another patch loaded while the question is open
    // (the preset bar's arrows, a program change) puts neither its sound nor A's form into Lead.xml on
    // "Replace", and A is told.
    others[0].savesAnotherSound();
    const auto savedByB = patchtest::fileBytes(lead);
    quickSaveOfA(0.75f);
    ASSERT_EQ(shownA.alerts().size(), 1u);
    a.libraryDatabase.selectPatch("Pad", true);
    test::pumpPostedMessages();
    ASSERT_EQ(a.getCurrentPatchName(), "Pad");
    shownA.alerts()[0]->getButton(0).triggerClick();
    test::pumpPostedMessages();
    EXPECT_TRUE(patchtest::fileBytes(lead) == savedByB) << "Lead.xml took the sound of another moment";
    ASSERT_EQ(shownA.alerts().size(), 1u);
    EXPECT_TRUE(shownA.alerts()[0]->getMessage().contains("nothing was written"))
        << shownA.alerts()[0]->getMessage();
}

// Case: another instance changed the patch B plays (renamed its collection, changed its author, or put
// another patch into its file). B's quick save is refused ("changed on disk"; its library is read again),
// and the refusal leaves B where the same quick save succeeds (asking first when another sound was saved
// there), or its message says what to do. B's form follows what the other changed and keeps what B typed.
TEST(SharedLibrary, ARefusedQuickSaveLeavesTheInstanceWhereTheNextCanSucceedOrSaysWhatToDo)
{
    const struct
    {
        const char* change;
        // What A does to the patch both play.
        std::function<void(TKJuce_UniversalPatchBrowser&, Zorvan_PatchManager&, const juce::File&)> act;
        bool nextSucceeds;
        const char* formCollection;
        const char* formAuthor;
    } cases[] = {
        {"A renamed its collection",
         [](TKJuce_UniversalPatchBrowser& browser, Zorvan_PatchManager&, const juce::File&)
         {
             browser.prepareCollectionRename("Soft", "Pads");
             browser.renameCollection(&browser.getRenameTask());
             browser.reloadLibrary();
         },
         true, "Soft", "Tester"},
        {"A changed its author and its sound",
         [](TKJuce_UniversalPatchBrowser& browser, Zorvan_PatchManager&, const juce::File&)
         {
             auto& form = browser.getSaveForm();
             form.setFieldText(form.authorBar, "A");
             browser.doQuickSave();
         },
         true, "Pads", "A"},
        {"A put another patch into its file",
         [](TKJuce_UniversalPatchBrowser&, Zorvan_PatchManager& a, const juce::File& folder)
         {
             ASSERT_TRUE(a.libraryDatabase.deletePatch("Lead"));
             juce::ValueTree form{
                 "SaveForm",
                 {{PatchIds::name, "Lead."}, {PatchIds::author, "A"}, {PatchIds::collection, "Pads"}}};
             ASSERT_TRUE(a.savePatch(form, folder.getFullPathName()));
         },
         false, "Pads", "Tester"},
    };

    for (const auto& c : cases)
    {
        test::FakeFileServices files;
        pmtest::PatchManagerRig rig;
        const auto lead = pmtest::writePatch(rig.user(), {"Lead", "Pads", {{"VCFResonance", 0.5}}});
        auto& a = rig.start();
        a.libraryDatabase.moveFileToTrash = patchtest::trashInto(rig.root / "Trash");
        pmtest::OtherInstance b(rig);
        for (auto* manager : {&a, b.manager.get()})
            manager->qsConfimationState.setProperty("state", false, nullptr);
        OpenBrowser shownA(a), shownB(*b);
        std::map<OpenBrowser*, juce::StringArray> shown;
        a.libraryDatabase.selectPatch("Lead", true);
        b->libraryDatabase.selectPatch("Lead", true);
        settleBrowsers({&shownA, &shownB}, shown);

        rig.parameter("VCFResonance").setValueNotifyingHost(0.25f);
        c.act(shownA.browser, a, rig.user());
        settleBrowsers({&shownA, &shownB}, shown);
        const auto afterA = patchtest::fileBytes(lead);

        auto& formB = shownB.browser.getSaveForm();
        formB.setFieldText(formB.notesBar, "B's note");
        b.parameter("VCFResonance").setValueNotifyingHost(0.75f);
        shown.clear();
        shownB.browser.doQuickSave();
        settleBrowsers({&shownA, &shownB}, shown, true);
        const auto firstMessage = shown[&shownB].joinIntoString("\n");
        EXPECT_TRUE(firstMessage.contains("changed on disk")) << c.change << ": " << firstMessage;
        EXPECT_TRUE(patchtest::fileBytes(lead) == afterA) << c.change;

        EXPECT_EQ(formB.inputValues[PatchIds::collection].toString(), c.formCollection) << c.change;
        EXPECT_EQ(formB.inputValues[PatchIds::author].toString(), c.formAuthor) << c.change;
        EXPECT_EQ(formB.inputValues[PatchIds::notes].toString(), "B's note") << c.change;

        shown.clear();
        shownB.browser.doQuickSave();
        settleBrowsers({&shownA, &shownB}, shown, true);
        if (c.nextSucceeds)
        {
            EXPECT_NEAR(soundOf(PatchFileIO::readPatchTree(lead)), 0.75, 1.0e-4)
                << c.change << ": the next quick save did not succeed\n"
                << shown[&shownB].joinIntoString("\n");
            const auto metadata = PatchFileIO::readPatchTree(lead).getChildWithName(PatchIds::metadata);
            EXPECT_EQ(metadata[PatchIds::collection].toString(), c.formCollection) << c.change;
            EXPECT_EQ(metadata[PatchIds::notes].toString(), "B's note") << c.change;
        }
        else
        {
            EXPECT_TRUE(patchtest::fileBytes(lead) == afterA) << c.change;
            EXPECT_TRUE(firstMessage.contains("save it under a new name"))
                << c.change << ": " << firstMessage;
        }
    }
}

// The rule over every pair of actions of two instances on one library: A acts, then B, whose knowledge of
// the library is A's action out of date, in both orders for every pair; once from a library both have just
// read, and once after A replaced the patch both play ("Lead") by one whose name cleans to the same file
// ("Lead."), which B does not know of. After each pair, every patch that was there or was made is still in
// a file of the library or, when an instance deleted the patch it meant, in the trash; every sound the first
// action saved is too, unless another program's write replaced it (no instance replaces a sound saved since
// it read the file unasked, and the user here keeps what is there); no file holds one patch's sound under
// another's metadata; and an instance that found a file changed on disk said so and read its library again.
// Besides the actions of the browser, "another program" puts back the file of the patch the instance plays,
// with its metadata and another sound.
//
// Each patch carries its own lineage in its notes and its own sound in "VCFResonance": a save keeps the
// notes of the patch it saves, so a lineage lost is a patch lost, and a sound under a foreign lineage is a
// patch overwritten by another.
TEST(SharedLibrary, NoPairOfActionsOfTwoInstancesLosesAPatchOrOverwritesItWithAnother)
{
    test::FakeFileServices files;
    pmtest::PatchManagerRig rig{test::memoryTempBase()};
    const auto user = rig.user();
    const auto trash = rig.root / "Trash";

    const std::map<juce::String, double> setupSounds{
        {"L-Lead", 0.11}, {"L-Bass", 0.12}, {"L-Keys", 0.13}, {"L-Init", 0.14}};
    // The library as each pair starts from it, written without waiting for the disk: what the pair's own
    // saves write is what is looked at.
    const auto writeLibrary = [&]
    {
        for (const auto& folder : {rig.factory(), user, trash})
        {
            folder.deleteRecursively();
            folder.createDirectory();
        }
        for (const auto& [name, collection, sound] :
             {std::tuple<const char*, const char*, double>{"Init", "Init", 0.14},
              {"Lead", "Pads", 0.11},
              {"Bass", "Pads", 0.12},
              {"Keys", "Keys", 0.13}})
        {
            auto patch = pmtest::makePatch({name, collection, {{"VCFResonance", sound}}});
            patch.getChildWithName(PatchIds::metadata)
                .setProperty(PatchIds::notes, "L-" + juce::String(name), nullptr);
            const auto file = (juce::String(name) == "Init" ? rig.factory() : user)
                                  .getChildFile(juce::String(name) + ".xml");
            const auto bytes = PatchFileIO::toFileContent(patch);
            std::ofstream(file.getFullPathName().toStdString(), std::ios::binary)
                .write(static_cast<const char*>(bytes.getData()),
                       static_cast<std::streamsize>(bytes.getSize()));
        }
    };
    writeLibrary();

    // A collection another user exported: a patch whose name cleans to Lead.xml, and a new one.
    const auto collectionFile = rig.root / "Imported.zrv3Col";
    {
        juce::ValueTree collection{"TARVIK_COLLECTION",
                                   {{PatchIds::name, "Imported"}, {"instrument", "Zorvan3"}}};
        for (const auto& [name, lineage, sound] :
             {std::tuple<const char*, const char*, double>{"Lead.", "L-ImpDot", 0.41},
              {"Strings", "L-ImpStr", 0.42}})
        {
            auto patch = pmtest::makePatch({name, "Imported", {{"VCFResonance", sound}}});
            patch.getChildWithName(PatchIds::metadata).setProperty(PatchIds::notes, lineage, nullptr);
            collection.appendChild(patch, nullptr);
        }
        ASSERT_TRUE(saveValueTreeToCompressedFile(collection, collectionFile));
    }

    auto& managerA = rig.start();
    pmtest::OtherInstance instanceB(rig);
    auto& managerB = *instanceB;
    OpenBrowser a(managerA), b(managerB);
    struct Instance
    {
        const char* tag;
        TKJuce_UniversalPatchManager& manager;
        OpenBrowser& shown;
        juce::RangedAudioParameter& resonance;
        double sound;
    };
    Instance instances[] = {{"A", managerA, a, rig.parameter("VCFResonance"), 0.31},
                            {"B", managerB, b, instanceB.parameter("VCFResonance"), 0.32}};
    for (auto& x : instances)
    {
        x.manager.libraryDatabase.moveFileToTrash = patchtest::trashInto(trash);
        x.manager.qsConfimationState.setProperty("state", false, nullptr);
        x.shown.browser.getSaveForm().saveDirectory = user;
    }

    enum Action
    {
        saving,
        quickSaving,
        quickSavingSound,
        puttingBack,
        savingAs,
        renaming,
        renamingCollection,
        merging,
        deleting,
        importing,
        refreshing
    };
    const char* actionNames[] = {"save",
                                 "quick save",
                                 "quick save of a sound",
                                 "another program's write",
                                 "save-as",
                                 "rename",
                                 "collection rename",
                                 "merge",
                                 "delete",
                                 "import",
                                 "refresh"};

    std::map<OpenBrowser*, juce::StringArray> shown;
    const auto settle = [&] { settleBrowsers({&a, &b}, shown); };

    // What the instance plays, as it knows it: the library's entry of its current patch.
    const auto currentEntry = [](Instance& x)
    {
        return x.manager.libraryDatabase.libraryTree
            .getChildWithProperty(PatchIds::name, x.manager.getCurrentPatchName())
            .createCopy();
    };

    // The patches another program's write put back, each under its own sound.
    std::map<double, juce::StringArray> putBack;
    const auto act = [&](Instance& x, Action action)
    {
        auto& browser = x.shown.browser;
        auto& form = browser.getSaveForm();
        const auto playing = currentEntry(x);
        const auto name = playing[PatchIds::name].toString();
        switch (action)
        {
        case saving:
            form.setFieldText(form.nameBar, "Lead.");
            form.setFieldText(form.notesBar, "L-" + juce::String(x.tag) + "-new");
            browser.savePatchToFile(user.getFullPathName());
            break;
        case quickSaving:
            form.setFieldText(form.authorBar, x.tag);
            browser.doQuickSave();
            break;
        case quickSavingSound:
            browser.doQuickSave();
            break;
        case puttingBack:
        {
            // The patch the file holds, with the same metadata and another sound.
            const auto file = juce::File(playing[PatchIds::path].toString());
            auto patch = PatchFileIO::readPatchTree(file);
            if (!patch.hasType(PatchIds::patch))
                break;
            putBack[x.sound + 0.2].add(lineageOf(patch));
            patch.getChildWithName(PatchIds::parameter_data)
                .getChildWithProperty(PatchIds::id, "VCFResonance")
                .setProperty(PatchIds::value, x.sound + 0.2, nullptr);
            PatchFileIO::writePatchFile(patch, file);
            break;
        }
        case savingAs:
            files.answers.push_back(PatchFileIO::patchFileFor(user, name));
            browser.doSaveAs();
            break;
        case renaming:
        {
            // Only a patch the library lists has an entry to rename.
            if (name.isEmpty())
                break;
            auto renamed = playing.createCopy();
            renamed.setProperty(PatchIds::name, name + " Two", nullptr);
            x.manager.updatePatchMetadata(renamed, user.getFullPathName());
            break;
        }
        case renamingCollection:
        case merging:
        {
            browser.prepareCollectionRename(action == merging ? "Keys" : "Soft",
                                            playing[PatchIds::collection].toString());
            browser.renameCollection(&browser.getRenameTask());
            browser.reloadLibrary();
            break;
        }
        case deleting:
        {
            // A row is there to delete only while the library lists the patch the instance plays.
            if (name.isEmpty())
                break;
            juce::ValueTree row{juce::Identifier(name), {{PatchIds::path, playing[PatchIds::path]}}};
            browser.getPatchList().deletePatchEntry(row);
            break;
        }
        case importing:
            browser.getDirectoryPanel().importExportPanel.readCollectionFile(collectionFile);
            break;
        case refreshing:
            browser.getLibrary().refreshTask.launchThread();
            break;
        }
        settle();
    };

    int changedOnDiskSaid = 0;
    for (const bool replacedFirst : {false, true})
        for (int first = saving; first <= refreshing; ++first)
            for (int second = saving; second <= refreshing; ++second)
            {
                // A sanitized build, about ten times slower, takes every fourth pair: each action still comes
                // first and second, after each start.
                if (test::sanitizedBuild && (first + second + (replacedFirst ? 1 : 0)) % 4 != 0)
                    continue;
                const juce::String pair = juce::String(replacedFirst ? "after A replaced Lead, " : "") +
                                          "A " + actionNames[first] + ", B " + actionNames[second];
                writeLibrary();
                shown.clear();
                // Both read the library afresh (the cache is left to the pair's actions).
                for (auto& x : instances)
                {
                    juce::Array<juce::File> found;
                    x.manager.libraryDatabase.applyScanResult(TKJuce_UPB_MDL_Manager::scanLibrary(
                        nullptr, x.manager.libraryDirectories, found, nullptr));
                }
                for (auto& x : instances)
                {
                    x.manager.libraryDatabase.selectPatch("Lead", true);
                }
                settle();

                // What each sound may be filed under: the patch each instance plays, and what it saves anew.
                std::map<double, juce::StringArray> soundLineages;
                putBack.clear();
                for (const auto& [lineage, sound] : setupSounds)
                    soundLineages[sound].add(lineage);
                soundLineages[0.41].add("L-ImpDot");
                soundLineages[0.42].add("L-ImpStr");
                soundLineages[0.21].add("L-Pre");
                if (replacedFirst)
                {
                    ASSERT_TRUE(managerA.libraryDatabase.deletePatch("Lead")) << pair;
                    instances[0].resonance.setValueNotifyingHost(0.21f);
                    juce::ValueTree form{"SaveForm",
                                         {{PatchIds::name, "Lead."},
                                          {PatchIds::author, "A"},
                                          {PatchIds::collection, "Pads"},
                                          {PatchIds::notes, "L-Pre"}}};
                    ASSERT_TRUE(managerA.savePatch(form, user.getFullPathName())) << pair;
                    managerA.libraryDatabase.saveLibraryCache();
                    settle();
                }
                // The patch each instance plays and would delete: B has not seen A's replacement.
                std::map<juce::String, juce::String> believed{{"A", replacedFirst ? "L-Pre" : "L-Lead"},
                                                              {"B", "L-Lead"}};
                for (auto& x : instances)
                {
                    soundLineages[x.sound].add(believed[x.tag]);
                    soundLineages[x.sound].add("L-" + juce::String(x.tag) + "-new");
                    x.resonance.setValueNotifyingHost(static_cast<float>(x.sound));
                }

                const auto before = patchesBelow({rig.factory(), user});
                act(instances[0], static_cast<Action>(first));
                const auto afterFirst = patchesBelow({rig.factory(), user});
                for (const auto& message : shown[&a])
                    EXPECT_FALSE(message.contains("changed on disk")) << pair << ": A knew the library\n"
                                                                      << message;
                act(instances[1], static_cast<Action>(second));

                const auto inLibrary = patchesBelow({rig.factory(), user});
                const auto inTrash = patchesBelow({trash});
                const auto lineagesNow = lineagesIn(inLibrary);

                // No sound saved by the first action replaced by the second unasked (another program may).
                const auto soundsIn = [](const std::map<juce::String, juce::ValueTree>& patches)
                {
                    std::set<int> sounds;
                    for (const auto& [path, patch] : patches)
                        sounds.insert(static_cast<int>(std::lround(soundOf(patch) * 1000.0)));
                    return sounds;
                };
                if (second != puttingBack)
                {
                    const auto had = soundsIn(before), made = soundsIn(afterFirst);
                    const auto now = soundsIn(inLibrary), trashed = soundsIn(inTrash);
                    for (const auto sound : made)
                    {
                        if (had.count(sound) == 0)
                        {
                            EXPECT_TRUE(now.count(sound) > 0 || trashed.count(sound) > 0)
                                << pair << ": the sound " << sound << " saved by the first is gone";
                        }
                    }
                }

                // No patch lost: what was there, and what the first action made.
                // Gone on purpose: the patch an instance deleted, or replaced by saving under its name
                // ("Lead.", A's own patch after the replacement).
                juce::StringArray deletedOnPurpose;
                if (first == deleting || (first == saving && replacedFirst))
                    deletedOnPurpose.add(believed["A"]);
                if (second == deleting)
                    deletedOnPurpose.add(believed["B"]);
                if (replacedFirst)
                    deletedOnPurpose.add("L-Lead");
                for (const auto* stage : {&before, &afterFirst})
                    for (const auto& lineage : lineagesIn(*stage))
                        EXPECT_TRUE(lineagesNow.contains(lineage) || deletedOnPurpose.contains(lineage))
                            << pair << ": the patch " << lineage << " is lost";
                for (const auto& [path, patch] : inTrash)
                    EXPECT_TRUE(deletedOnPurpose.contains(lineageOf(patch)))
                        << pair << ": " << lineageOf(patch) << " went to the trash";

                // None overwritten by another: each sound under the metadata of its own patch.
                for (const auto& [sound, lineages] : putBack)
                    soundLineages[sound].addArray(lineages);
                for (const auto& [path, patch] : inLibrary)
                {
                    const auto sound = soundOf(patch);
                    bool known = false;
                    for (const auto& [s, lineages] : soundLineages)
                        if (std::abs(s - sound) < 1.0e-4)
                        {
                            known = true;
                            EXPECT_TRUE(lineages.contains(lineageOf(patch)))
                                << pair << ": " << path << " holds the sound " << sound << " under "
                                << lineageOf(patch);
                        }
                    EXPECT_TRUE(known) << pair << ": " << path << " holds a sound of nobody's, " << sound;
                }

                // Told, and read again: B's library is what is on disk.
                for (const auto& message : shown[&b])
                    if (message.contains("changed on disk"))
                    {
                        ++changedOnDiskSaid;
                        juce::Array<juce::File> found;
                        const auto onDisk = TKJuce_UPB_MDL_Manager::scanLibrary(
                            nullptr, managerB.libraryDirectories, found, nullptr);
                        juce::StringArray expected;
                        for (const auto& entry : onDisk.entries)
                            expected.add(entry[PatchIds::name].toString());
                        auto known = patchtest::entryNames(managerB.libraryDatabase.libraryTree);
                        expected.sort(false);
                        known.sort(false);
                        EXPECT_EQ(known, expected) << pair << ": B did not read its library again";
                        break;
                    }
            }
    // The pairs do reach files that changed under an instance.
    EXPECT_GE(changedOnDiskSaid, test::sanitizedBuild ? 5 : 20);
}
