#include "TestHelpers.h"
#include "gui/browser/SharedLibraryRig.h"
#include "gui/browser/TKJuce_UniversalPatchBrowser.h"
#include "patches/AtomicFileWriter.h"
#include "patches/CompressedTreeFile.h"
#include "patches/PatchFileStamp.h"
#include "patches/PatchManagerRig.h"
#include "platform/FakeFileServices.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>

// Two instances of the plug-in and another program on one library, each instance with its editor's browser
// open on the picture of the library the process shares: what an instance writes the other shows at once,
// what the other program writes stays unseen until an instance looks at the file. A seeded walk of the
// actions of all three, on a file system that now and then refuses every write (read-only, or full), in one
// trial with whole-second file times: no action loses what another wrote, and every write of an instance is
// shown by both.
namespace
{
// What a patch file holds that the walk follows: each patch carries its lineage in its notes.
struct Held
{
    juce::String name, collection;
    bool favourite = false;
    juce::String macroName;
};

// A missing child gives an invalid tree whose properties read as void, so a patch without metadata
// or without "macro1" yields empty strings and false instead of failing.
Held heldIn(const juce::ValueTree& patch)
{
    const auto metadata = patch.getChildWithName(PatchIds::metadata);
    return {
        metadata[PatchIds::name].toString(), metadata[PatchIds::collection].toString(),
        static_cast<bool>(metadata[PatchIds::favourite]),
        patch.getChildWithName(PatchIds::macro_data).getChildWithName("macro1")[PatchIds::name].toString()};
}

using sharedlib::lineageOf;

// The patches of a folder by lineage, with their files.
std::map<juce::String, std::pair<juce::File, Held>> patchesIn(const juce::File& folder)
{
    std::map<juce::String, std::pair<juce::File, Held>> patches;
    // Only files directly in the folder count, and one that does not read as a patch is left out,
    // so a damaged file shows up in the walk as a lost patch. Should two files carry the same
    // lineage, the one read last replaces the other.
    for (const auto& f : folder.findChildFiles(juce::File::findFiles, false, "*.xml"))
        if (const auto patch = PatchFileIO::readPatchTree(f); patch.hasType(PatchIds::patch))
            patches[lineageOf(patch)] = {f, heldIn(patch)};
    return patches;
}

// Joins file names and contents in the order of the lineages, so the result does not depend on the
// order in which the folder is listed. As the name is part of it, a file that was only renamed
// counts as a change too.
juce::MemoryBlock bytesOfFolder(const juce::File& folder)
{
    juce::MemoryOutputStream all;
    for (const auto& [lineage, patch] : patchesIn(folder))
    {
        juce::MemoryBlock bytes;
        patch.first.loadFileAsData(bytes);
        all << patch.first.getFileName() << bytes;
    }
    return all.getMemoryBlock();
}

// The resolution is shared by the whole process, so the destructor puts back 1 even when the test
// stops early at a failed ASSERT. Without that, later tests would run with coarse file times.
struct WholeSecondTimes
{
    explicit WholeSecondTimes(bool on)
    {
        if (on)
            PatchFileStamp::setTimeResolutionForTests(1'000'000'000);
    }
    ~WholeSecondTimes() { PatchFileStamp::setTimeResolutionForTests(1); }
};

// With error 0 nothing is installed. The destructor clears the fault in every case, including one
// that was set by hand while the guard was alive, as the import step does.
struct RefusedWrites
{
    explicit RefusedWrites(int error)
    {
        if (error != 0)
            AtomicFileWriter::setFaultForTests([error](const juce::File&) { return error; });
    }
    ~RefusedWrites() { AtomicFileWriter::setFaultForTests(nullptr); }
};

// The order matters: everything before otherMarks is done by an instance, the rest by the other
// program, and numActions is the bound for the random choice. A new action of an instance must
// therefore stand before otherMarks.
enum Action
{
    marking,
    renamingCollection,
    quickSaving,
    saving,
    deleting,
    exporting,
    importing,
    loading,
    otherMarks,
    otherNamesMacro,
    numActions
};
// Indexed by Action, so the names must stand in the order of the enumerators, with one for each
// except numActions.
const char* const actionNames[] = {
    "mark", "collection rename", "quick save",          "save", "delete", "export", "import",
    "load", "another's mark",    "another's macro name"};
} // namespace

TEST(SharedLibraryWalk, NoActionOfTwoInstancesOrAnotherProgramLosesWhatAnotherWrote)
{
    // Each counter records how often a check that depends on the random choices was reached. They
    // live outside the trials because the minimums at the end hold for both together.
    int refusalsSaid = 0, refusedSteps = 0, exportsChecked = 0, anothersNamesRewritten = 0,
        picturesChecked = 0;
    for (const bool wholeSeconds : {false, true})
    {
        // Created before the rig and the instances and so destroyed after them: the chosen
        // resolution holds for as long as an instance may look at a file.
        const WholeSecondTimes times(wholeSeconds);
        test::FakeFileServices files;
        pmtest::PatchManagerRig rig{test::memoryTempBase()};
        const auto user = rig.user();
        const auto trash = rig.root / "Trash";
        // k % 2 puts P0, P2 and P4 into C0 and P1, P3 and P5 into C1, so renaming a collection
        // touches several files. The lineage of P3 is "L-P3". The files are written before the
        // managers are started, so that they are there from the beginning.
        for (int k = 0; k < 6; ++k)
        {
            auto patch = pmtest::makePatch({"P" + juce::String(k), "C" + juce::String(k % 2)});
            patch.getChildWithName(PatchIds::metadata)
                .setProperty(PatchIds::notes, "L-P" + juce::String(k), nullptr);
            ASSERT_TRUE(
                PatchFileIO::writePatchFile(patch, user.getChildFile("P" + juce::String(k) + ".xml")));
        }

        auto& managerA = rig.start();
        pmtest::OtherInstance instanceB(rig);
        sharedlib::OpenBrowser a(managerA), b(*instanceB);
        struct Instance
        {
            const char* tag;
            TKJuce_UniversalPatchManager& manager;
            sharedlib::OpenBrowser& shown;
        };
        Instance instances[] = {{"A", managerA, a}, {"B", *instanceB, b}};
        bool trashRefuses = false;
        for (auto& x : instances)
        {
            // Deleted files go to a folder of the rig, where the checks can find them. The flag is
            // captured by reference, so that one step can make the trash refuse for both instances
            // and the next step allow it again.
            x.manager.libraryDatabase.moveFileToTrash =
                [&trashRefuses, move = patchtest::trashInto(trash)](const juce::File& f)
            { return !trashRefuses && move(f); };
            x.manager.qsConfimationState.setProperty("state", false, nullptr);
            x.shown.browser.getSaveForm().saveDirectory = user;
        }

        // The messages each browser showed, collected while settling. It is emptied before every
        // action, so that what it holds later belongs to the current step.
        std::map<sharedlib::OpenBrowser*, juce::StringArray> shown;
        const auto settleAll = [&] { sharedlib::settleBrowsers({&a, &b}, shown); };
        // The instances start on different patches. Later steps may bring both onto the same one,
        // where one instance's form can then be behind what the other wrote.
        managerA.libraryDatabase.selectPatch("P0", true);
        instanceB->libraryDatabase.selectPatch("P1", true);
        settleAll();

        // What the files hold, as the walk expects it.
        auto model = patchesIn(user);
        // A macro name the user typed into an instance's form and has not saved yet: the next quick save of
        // that instance writes it, and only that.
        std::map<const sharedlib::OpenBrowser*, juce::String> typed;
        const auto formMacroName = [](const Instance& i)
        { return i.shown.browser.getSaveForm().inputValues[PatchIds::macro_label1].toString(); };
        // Text stops being expected in two cases: the form no longer shows it, or the current file
        // already holds it. If "Q12" was typed and saved, the file's macro1 reads "Q12" and the
        // entry is emptied. If that save was refused, the file keeps its old name, the form still
        // shows "Q12", and the entry stays for the next quick save.
        const auto forgetSavedOrDroppedTyping = [&]
        {
            for (const auto& i : instances)
            {
                auto& text = typed[&i.shown];
                // The current path need not be an absolute one, and juce::File expects absolute
                // paths. An empty path gives a File that does not exist, so the comparison with
                // the file is skipped.
                const juce::File current{juce::File::isAbsolutePath(i.manager.currentPatchPath)
                                             ? i.manager.currentPatchPath
                                             : juce::String()};
                if (text.isNotEmpty() && (formMacroName(i) != text ||
                                          (current.existsAsFile() &&
                                           heldIn(PatchFileIO::readPatchTree(current)).macroName == text)))
                    text.clear();
            }
        };
        // The fixed seeds make each trial repeatable, and the step number in a failure leads back
        // to the same action. Adding, removing or reordering a random draw changes all the steps
        // after it, and with them the counts checked at the end.
        juce::Random random(wholeSeconds ? 8906 : 8903);
        for (int step = 0; step < 100; ++step)
        {
            auto& x = instances[random.nextInt(2)];
            const auto action = static_cast<Action>(random.nextInt(numActions));
            // About one step in four draws a fault, either a read-only file system or a full one.
            // It is drawn for the other program's steps as well, but is not applied to them.
            const int fault = random.nextInt(4) == 0 ? (random.nextBool() ? EROFS : ENOSPC) : 0;
            const bool byInstance = action < otherMarks;
            const juce::String label = juce::String(wholeSeconds ? "whole seconds, " : "") + "step " +
                                       juce::String(step) + ": " + x.tag + " " + actionNames[action] +
                                       (fault != 0 && byInstance ? juce::String(", refusing writes") : "");

            // The instance acts on its own picture: an entry it lists, maybe out of date.
            const auto& tree = x.manager.libraryDatabase.libraryTree;
            // The tree is invalid when the instance lists nothing. The actions that need an entry
            // test for that and then do nothing.
            auto entry = tree.getNumChildren() > 0 ? tree.getChild(random.nextInt(tree.getNumChildren()))
                                                   : juce::ValueTree();
            // Name, collection and path are copied before the action, because the entry refers to
            // the live library tree and may change or be removed while the action runs.
            const auto entryName = entry[PatchIds::name].toString();
            const auto entryCollection = entry[PatchIds::collection].toString();
            const auto entryFile = juce::File(entry[PatchIds::path].toString());
            // The entry may name a file that is gone by now. The empty string returned then
            // matches no patch, so the step claims no field of any patch.
            const auto lineageOfFile = [](const juce::File& f)
            { return f.existsAsFile() ? lineageOf(PatchFileIO::readPatchTree(f)) : juce::String(); };
            const auto currentLineage = juce::File::isAbsolutePath(x.manager.currentPatchPath)
                                            ? lineageOfFile(juce::File(x.manager.currentPatchPath))
                                            : juce::String();
            // The patches whose field an action sets, by lineage: those are not compared with the model.
            juce::StringArray ownsFavourite, ownsMacroName, ownsCollection;
            // Stays empty unless the step deletes something, so a patch that reaches the trash in
            // another kind of step fails the comparison of names below.
            juce::String deletedName;
            // The macro name another wrote into the file that a quick save without typing rewrites.
            juce::String nameOfAnother;
            // Three records from before the action: all bytes together to prove that a refused
            // step changed nothing, the files one by one to find those that changed, and the trash
            // to tell new arrivals from old ones.
            const auto bytesBefore = bytesOfFolder(user);
            const auto filesBefore = sharedlib::patchFileBytes(user);
            const auto trashedBefore = patchesIn(trash);
            shown.clear();
            const auto exportFile = rig.root / ("Export " + juce::String(step) + ".zrv3Col");
            {
                // The refusal covers both the action and the first settling after it, so that work
                // the browser puts off still meets the fault. The trash refuses for the same span.
                const RefusedWrites refused(byInstance ? fault : 0);
                const juce::ScopedValueSetter<bool> trashRefusing(trashRefuses, byInstance && fault != 0);
                auto& browser = x.shown.browser;
                switch (action)
                {
                case marking:
                    if (entry.isValid())
                    {
                        // The lineage is read from the file before the mark is set. The new mark
                        // is the opposite of what this instance shows, which may be older than the
                        // mark in the file.
                        ownsFavourite.add(lineageOfFile(entryFile));
                        browser.setPatchFavState(!static_cast<bool>(entry[PatchIds::favourite]), entry);
                    }
                    break;
                case renamingCollection:
                    if (entry.isValid())
                    {
                        // Ownership follows the collection the files held after the last step, not
                        // what the instance lists. The new name contains the step number, so it
                        // cannot meet a name from an earlier step.
                        for (const auto& [lineage, patch] : model)
                            if (patch.second.collection == entryCollection)
                                ownsCollection.add(lineage);
                        // The names have to be handed over first, as the rename call itself takes
                        // neither of them.
                        browser.prepareCollectionRename("R" + juce::String(step), entryCollection);
                        browser.renameCollection(&browser.getRenameTask());
                        browser.reloadLibrary();
                    }
                    break;
                case quickSaving:
                    // A form that shows another patch than the one playing is filled from it again first.
                    if (browser.getSaveForm().inputValues[PatchIds::name].toString() !=
                        x.manager.getCurrentPatchName())
                    {
                        x.manager.libraryDatabase.selectPatch(x.manager.getCurrentPatchName(), true);
                        // Selecting the patch fills the form again and drops what was typed there,
                        // so the expectation has to go with it.
                        typed[&x.shown].clear();
                    }
                    // Half the time the user names the first macro in the form first; otherwise the form
                    // shows the names as it was filled, which are no change of this save's.
                    if (random.nextBool())
                    {
                        typed[&x.shown] = "Q" + juce::String(step);
                        auto& form = browser.getSaveForm();
                        form.setFieldText(form.macroBar1, typed[&x.shown]);
                    }
                    // Text typed now, or left from an earlier save that was refused, makes the
                    // macro name this save's own. Otherwise the name in the file is read first,
                    // because the save must leave it there.
                    if (typed[&x.shown].isNotEmpty())
                        ownsMacroName.add(currentLineage);
                    else if (const juce::File f{x.manager.currentPatchPath}; f.existsAsFile())
                        nameOfAnother = heldIn(PatchFileIO::readPatchTree(f)).macroName;
                    // Only a name the form does not know is of interest. With "Q3" in the form and
                    // "Other 9" in the file the name is kept; with "Q3" in both it is cleared,
                    // since the save could not have lost anything.
                    if (nameOfAnother == formMacroName(x))
                        nameOfAnother.clear();
                    browser.doQuickSave();
                    break;
                case saving:
                {
                    // The new name comes with a new lineage, so the save should add a patch. If it
                    // replaced an existing file instead, that file's lineage would be missing from
                    // the folder and be reported as lost.
                    auto& form = browser.getSaveForm();
                    form.setFieldText(form.nameBar, "N" + juce::String(step));
                    form.setFieldText(form.notesBar, "L-N" + juce::String(step));
                    browser.savePatchToFile(user.getFullPathName());
                    break;
                }
                case deleting:
                    if (entry.isValid())
                    {
                        // Noted before the call, since the checks afterwards accept only a patch
                        // of this name as gone from the library or as new in the trash.
                        deletedName = entryName;
                        browser.getPatchList().deletePatchEntry(juce::ValueTree{
                            juce::Identifier(entryName), {{PatchIds::path, entryFile.getFullPathName()}}});
                    }
                    break;
                case exporting:
                    if (entry.isValid())
                    {
                        auto& panel = browser.getDirectoryPanel().importExportPanel;
                        panel.selectedCollection = entryCollection;
                        // The answer is queued before the export starts, so that it is ready when
                        // a file is asked for.
                        files.answers.push_back(exportFile);
                        panel.exportCollection(true);
                    }
                    break;
                case importing:
                {
                    juce::ValueTree collection{
                        "TARVIK_COLLECTION",
                        {{PatchIds::name, "Imp" + juce::String(step)}, {"instrument", "Zorvan3"}}};
                    auto patch = pmtest::makePatch({"I" + juce::String(step), "Imp" + juce::String(step)});
                    patch.getChildWithName(PatchIds::metadata)
                        .setProperty(PatchIds::notes, "L-I" + juce::String(step), nullptr);
                    collection.appendChild(patch, nullptr);
                    const auto source = rig.root / ("Import " + juce::String(step) + ".zrv3Col");
                    // The source file is the test's own preparation and has to be written even in
                    // a refusing step, so the fault is lifted for it and set again before the
                    // import itself.
                    AtomicFileWriter::setFaultForTests(nullptr);
                    ASSERT_TRUE(saveValueTreeToCompressedFile(collection, source));
                    if (fault != 0)
                        AtomicFileWriter::setFaultForTests([fault](const juce::File&) { return fault; });
                    browser.getDirectoryPanel().importExportPanel.readCollectionFile(source);
                    break;
                }
                // Loading claims no field, so every patch must come out of this step just as the
                // model has it.
                case loading:
                    if (entry.isValid())
                        x.manager.libraryDatabase.selectPatch(entryName, true);
                    break;
                case otherMarks:
                case otherNamesMacro:
                    // An empty model has to be skipped, as there would be nothing to draw from.
                    // Otherwise nextInt gives an index below the size, so the iterator stays on a
                    // real patch.
                    if (!model.empty())
                    {
                        // Half the time the patch an instance plays, which its next quick save rewrites.
                        auto it = model.begin();
                        std::advance(it, random.nextInt(static_cast<int>(model.size())));
                        const auto& playing = instances[random.nextInt(2)].manager.currentPatchPath;
                        if (random.nextBool() && juce::File::isAbsolutePath(playing))
                            if (const auto found = model.find(lineageOfFile(juce::File(playing)));
                                found != model.end())
                                it = found;
                        // Like a separate program, this reads the file, changes one field and
                        // writes it back without telling the instances. The mark is flipped and
                        // the macro name contains the step number, so the field always differs
                        // from what the model holds.
                        auto patch = PatchFileIO::readPatchTree(it->second.first);
                        auto metadata = patch.getChildWithName(PatchIds::metadata);
                        if (action == otherMarks)
                            metadata.setProperty(PatchIds::favourite, !it->second.second.favourite, nullptr);
                        else
                            patch.getChildWithName(PatchIds::macro_data)
                                .getChildWithName("macro1")
                                .setProperty(PatchIds::name, "Other " + juce::String(step), nullptr);
                        (action == otherMarks ? ownsFavourite : ownsMacroName).add(it->first);
                        ASSERT_TRUE(PatchFileIO::writePatchFile(patch, it->second.first)) << label;
                    }
                    break;
                case numActions:
                    break;
                }
                settleAll();
            }
            // Settles once more without the fault, so that anything still pending is done before
            // the files are read.
            settleAll();
            // A quick save that says nothing wrote the file (its bytes may be the same as before).
            if (nameOfAnother.isNotEmpty() && fault == 0 && shown[&x.shown].isEmpty())
                ++anothersNamesRewritten;
            // Has to follow the action, as it looks into the saved file to see whether the typed
            // name arrived there.
            forgetSavedOrDroppedTyping();

            const auto now = patchesIn(user);
            // The other instance shows at once, without reading the library again, every file an instance
            // wrote or removed.
            if (byInstance)
                for (const auto& changed :
                     sharedlib::filesChangedBetween(filesBefore, sharedlib::patchFileBytes(user)))
                    for (const auto& i : instances)
                    {
                        if (&i == &x)
                            continue;
                        // pictureMismatch gives an empty string when the library agrees with the
                        // file. The acting instance is passed over, so this tests what reached the
                        // other one.
                        ++picturesChecked;
                        EXPECT_EQ(sharedlib::pictureMismatch(i.manager.libraryDatabase, changed), "")
                            << label << ": " << i.tag << "'s library";
                    }
            const auto& said = shown[&x.shown];

            // Each import source holds one patch, so this message would give the user a wrong
            // reason for a refusal.
            for (const auto& message : said)
                EXPECT_FALSE(message.contains("No valid patches found")) << label << "\n" << message;

            if (byInstance && fault != 0)
            {
                // Nothing changed, and an action that wrote nothing said so, naming the system's reason.
                ++refusedSteps;
                EXPECT_TRUE(bytesOfFolder(user) == bytesBefore)
                    << label << ": a refused write changed a file";
                // No part of an export may be left behind either. In steps of other kinds the file
                // was never asked for.
                EXPECT_FALSE(exportFile.exists()) << label;
                for (const auto& message : said)
                    if (message.contains(std::strerror(fault)))
                        ++refusalsSaid;
                // Only these two always try to write. Loading needs no write, and the others may
                // have found no valid entry, so their messages are counted but not demanded.
                if (action == importing || action == saving)
                {
                    EXPECT_TRUE(said.joinIntoString("\n").contains(std::strerror(fault)))
                        << label << ":\n"
                        << said.joinIntoString("\n");
                }
            }

            // Every patch is still there with what others wrote into it, unless this action owned that.
            for (const auto& [lineage, expected] : model)
            {
                const auto found = now.find(lineage);
                // A lineage may be missing only after a delete, only under the chosen name, and
                // only if the file is now in the trash.
                if (found == now.end())
                {
                    EXPECT_TRUE(action == deleting && expected.second.name == deletedName)
                        << label << ": the patch " << lineage << " is lost";
                    EXPECT_TRUE(patchesIn(trash).count(lineage) > 0)
                        << label << ": " << lineage << " is not in the trash";
                    continue;
                }
                const auto& held = found->second.second;
                // The fields are compared one by one, so owning one does not excuse losing
                // another. If the other program named a macro "Other 8" and B then marks that
                // patch, the mark is exempt but the name must still read "Other 8".
                if (!ownsFavourite.contains(lineage))
                {
                    EXPECT_EQ(held.favourite, expected.second.favourite)
                        << label << ": the mark of " << lineage;
                }
                if (!ownsMacroName.contains(lineage))
                {
                    EXPECT_EQ(held.macroName, expected.second.macroName)
                        << label << ": the macro name of " << lineage;
                }
                if (!ownsCollection.contains(lineage))
                {
                    EXPECT_EQ(held.collection, expected.second.collection)
                        << label << ": the collection of " << lineage;
                }
            }
            // Only the patch the user chose went to the trash.
            for (const auto& [lineage, patch] : patchesIn(trash))
                if (trashedBefore.count(lineage) == 0)
                {
                    EXPECT_EQ(patch.second.name, deletedName)
                        << label << ": " << lineage << " went to the trash";
                }

            // An export holds every patch the instance lists in the collection, as its file holds it now.
            if (action == exporting && fault == 0 && entry.isValid())
            {
                ++exportsChecked;
                std::map<juce::String, Held> exported;
                for (const auto& child : loadValueTreeFromCompressedFile(exportFile))
                    exported[lineageOf(child)] = heldIn(child);
                // Goes through what the instance lists but compares with the files as they are
                // now, so an export made from an outdated picture would be noticed. Listed files
                // that no longer exist cannot be asked for.
                for (const auto& listed : x.manager.libraryDatabase.libraryTree)
                {
                    const juce::File f(listed[PatchIds::path].toString());
                    if (listed[PatchIds::collection].toString() != entryCollection || !f.existsAsFile())
                        continue;
                    const auto patch = PatchFileIO::readPatchTree(f);
                    const auto it = exported.find(lineageOf(patch));
                    ASSERT_TRUE(it != exported.end()) << label << ": the export misses " << lineageOf(patch);
                    EXPECT_EQ(it->second.favourite, heldIn(patch).favourite) << label;
                    EXPECT_EQ(it->second.macroName, heldIn(patch).macroName) << label;
                }
            }
            // Takes in new patches and the fields this step owned. It also means that a loss is
            // reported at the step that caused it and not again at each later one.
            model = now;
        }
    }
    // Without these minimums the walk could pass although it hardly met the cases it is for. Of
    // 200 steps about a quarter draw a fault and eight in ten belong to an instance, so some 40
    // refused steps are to be expected, well above the 5 required here.
    EXPECT_GT(refusedSteps, 5);
    EXPECT_GT(refusalsSaid, 3);
    EXPECT_GT(exportsChecked, 2);
    EXPECT_GT(anothersNamesRewritten, 0);
    EXPECT_GT(picturesChecked, 60);
}
