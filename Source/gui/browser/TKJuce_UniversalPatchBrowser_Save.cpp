#include "gui/browser/TKJuce_UniversalPatchBrowser.h"

#include "gui/browser/BrowserGuiState.h"
#include "gui/browser/LibraryIndexKeeper.h"
#include "gui/browser/LibraryScanReports.h"
#include "gui/browser/ReplaceFileQuestion.h"
#include "parameters/EditHistory.h"
#include "patches/FileAccess.h"
#include "patches/LibraryLock.h"
#include "patches/LibrarySettingsIds.h"
#include "patches/PatchFileIO.h"
#include "patches/PatchIdentity.h"
#include "patches/PatchIdentifiers.h"
#include "platform/FileServices.h"

#include <memory>
#include <utility>
#include <vector>

namespace
{
juce::String saveFailureMessage(const PatchSaveResult& result, const juce::String& name)
{
    return "The patch was not saved.\n" + result.describe(name);
}

// The quick save's "not found" names what it looked for: the file, or, where the sound playing came from no
// file of the library (a project's patch the library does not hold, a new instance's), the patch.
juce::String quickSaveNotFoundMessage(const juce::String& path, const juce::String& patchName)
{
    if (path.isNotEmpty())
        return "'" + path + "'\nFile not found";
    const auto playing = patchName.isNotEmpty() ? "'" + patchName + "'" : juce::String("The sound playing");
    return playing + " has no file to overwrite.\nFile not found: save it with Save, without the Ctrl key.";
}

bool browserSameFile(const juce::String& a, const juce::String& b)
{
    return a.isNotEmpty() && b.isNotEmpty() && juce::File::isAbsolutePath(a) &&
           juce::File::isAbsolutePath(b) && juce::File(a) == juce::File(b);
}
} // namespace

void TKJuce_UniversalPatchBrowser::doQuickSave(TKJuce_UPB_AlertManager* alerts)
{
    auto& target = alertsFor(alerts);
    if (!target.getAlerts().empty())
        return;

    saveForm.commitTextFields();
    const auto path = patchManager.currentPatchPath;
    if (path.isEmpty() || !juce::File::isAbsolutePath(path) || !juce::File(path).existsAsFile())
    {
        target.createAndShowAlert([](int) {}, "WARNING",
                                  quickSaveNotFoundMessage(path, patchManager.getCurrentPatchName()), "OK",
                                  {}, {}, false, false);
        return;
    }

    // A patch without a name is named by its file.
    auto current = patchManager.getCurrentPatchName();
    if (current.isEmpty())
        current = juce::File(path).getFileNameWithoutExtension();
    const auto formName = saveForm.inputValues[PatchIds::name].toString();
    if (formName != current)
    {
        target.createAndShowAlert(
            [](int) {}, "WARNING",
            "Could not find file to overwrite.\nIf you want to create a new patch, press Save without the "
            "Ctrl key.\nThe current patch '" +
                // A patch without a name is named by its file.
                (current.isEmpty() ? juce::File(path).getFileNameWithoutExtension() : current) +
                ".xml' does not match '" + (formName.isEmpty() ? juce::String(" ") : formName) + "'",
            "OK", {}, {}, false, false);
        return;
    }

    if (static_cast<bool>(patchManager.qsConfimationState[LibrarySettingsIds::state]))
    {
        juce::Component::SafePointer<TKJuce_UniversalPatchBrowser> self(this);
        target.createAndShowAlert(
            [self, alerts](int answer)
            {
                if (self != nullptr)
                    self->handleQuickSaveAnswer(answer, alerts);
            },
            "WARNING",
            "This action will overwrite the currently selected patch. Do you want to continue?\nSelect OK & "
            "Hide "
            "to not show this message again when this plugin is reopened.",
            "OK", "OK & Hide", "Cancel", false, false);
        return;
    }
    handleQuickSaveAnswer(0, alerts);
}

void TKJuce_UniversalPatchBrowser::handleQuickSaveAnswer(int answer, TKJuce_UPB_AlertManager* alerts)
{
    if (answer != 0 && answer != 1)
        return;
    if (answer == 1)
        patchManager.qsConfimationState.setProperty(LibrarySettingsIds::state, false, nullptr);

    // The file the current patch came from, read again now: its name need not be the patch's name, and
    // saving under the name would leave the old file and make a second one.
    const auto path = patchManager.currentPatchPath;
    auto& target = alertsFor(alerts);
    if (path.isEmpty() || !juce::File::isAbsolutePath(path))
    {
        target.createAndShowAlert([](int) {}, "WARNING",
                                  quickSaveNotFoundMessage(path, patchManager.getCurrentPatchName()), "OK",
                                  {}, {}, false, false);
        return;
    }
    saveForm.commitTextFields();
    const juce::File file{path};
    // What the form shows now is saved, also on a "Replace" given later.
    const auto values = saveForm.inputValues.createCopy();
    const auto save = [this, file, values](bool replaceSavedAgain)
    { return patchManager.overwritePatchFile(values.createCopy(), file, replaceSavedAgain); };
    const auto result = saveAsking(save, target, {});
    if (result || result.status == PatchSaveResult::Status::changedSinceRead)
        return;
    if (result.status != PatchSaveResult::Status::changedOnDisk)
    {
        reportSaveFailure(result, target);
        return;
    }

    // Another instance or program put another version of the patch there (a new collection, say): the
    // current patch and the form take it, so that the next quick save finds its patch and asks before it
    // replaces what was saved there. A file that holds another patch now cannot be quick-saved.
    const auto before = patchManager.followCurrentPatchFile();
    if (before.isValid())
        saveForm.followChangedMetadata(before, patchManager.currentMetadata);
    reportSaveFailure(result, target,
                      before.isValid()
                          ? "\nThe save form shows the patch as it is there now: quick save again "
                            "to replace it."
                          : "\nTo keep the sound playing here, save it under a new name with Save "
                            "(without the Ctrl key).");
}

void TKJuce_UniversalPatchBrowser::reportSaveFailure(const PatchSaveResult& result,
                                                     TKJuce_UPB_AlertManager& alerts,
                                                     const juce::String& extra)
{
    // A read-only folder or a name in the way: the user must not believe the patch was saved.
    alerts.createAndShowAlert([](int) {}, "WARNING",
                              saveFailureMessage(result, saveForm.inputValues[PatchIds::name].toString()) +
                                  extra,
                              "OK", {}, {}, false, false);
    // Another instance or program changed the library's files: this library is read again.
    if (result.status == PatchSaveResult::Status::changedOnDisk)
        readLibraryAgain();
}

PatchSaveResult TKJuce_UniversalPatchBrowser::saveAsking(std::function<PatchSaveResult(bool)> save,
                                                         TKJuce_UPB_AlertManager& alerts,
                                                         std::function<void()> afterSaved)
{
    const auto result = save(false);
    if (result)
    {
        refreshLibraryAfterSave();
        if (afterSaved != nullptr)
            afterSaved();
        return result;
    }
    if (result.status != PatchSaveResult::Status::changedSinceRead)
        return result;

    // Replaced only on the user's word; asked again, the file must still hold the patch. The answer is about
    // the sound playing when the user saved: after a whole-state change made while the question was open (a
    // patch loaded by the preset bar's arrows or a program change, an UNDO, a host's restore) another plays,
    // which must not go into this file under the form's name.
    juce::Component::SafePointer<TKJuce_UniversalPatchBrowser> self(this);
    alerts.createAndShowAlert(
        [self, save, afterSaved, answerTo = &alerts, file = result.file,
         changesAsked = patchManager.getStateTransactions().getChangesMade()](int answer)
        {
            if (self == nullptr || answer != 0)
                return;
            if (self->patchManager.getStateTransactions().getChangesMade() != changesAsked)
            {
                answerTo->createAndShowAlert([](int) {}, "WARNING",
                                             PatchSaveResult::soundChangedBeforeReplaceMessage(file), "OK",
                                             {}, {}, false, false);
                return;
            }
            const auto replaced = save(true);
            if (!replaced)
            {
                self->reportSaveFailure(replaced, *answerTo);
                return;
            }
            self->refreshLibraryAfterSave();
            if (afterSaved != nullptr)
                afterSaved();
        },
        "WARNING", PatchSaveResult::changedSinceReadQuestion(result.file), "Replace", "Cancel", {}, false,
        false);
    return result;
}

bool TKJuce_UniversalPatchBrowser::savePatchToFile(const juce::String& directory,
                                                   TKJuce_UPB_AlertManager* alerts,
                                                   std::function<void()> afterSaved)
{
    saveForm.commitTextFields();
    auto& target = alertsFor(alerts);
    const auto values = saveForm.inputValues.createCopy();
    const auto result =
        saveAsking([this, directory, values](bool replaceSavedAgain)
                   { return patchManager.savePatch(values.createCopy(), directory, replaceSavedAgain); },
                   target, std::move(afterSaved));
    if (!result && result.status != PatchSaveResult::Status::changedSinceRead)
        reportSaveFailure(result, target);
    return static_cast<bool>(result);
}

void TKJuce_UniversalPatchBrowser::refreshLibraryAfterSave()
{
    // The library took the saved file in already, and the panels followed its one changed entry: the cache
    // is written from it, not read back, which would cost a look at every patch of the library for one
    // saved.
    database.saveLibraryCacheInBackground();
}

void TKJuce_UniversalPatchBrowser::doSaveAs()
{
    saveForm.commitTextFields();
    const auto dir = saveForm.saveDirectory;
    if (dir.getFullPathName().isEmpty() || !dir.isDirectory())
    {
        alertManager.createAndShowAlert([](int) {}, "WARNING", "Invalid save location!", "OK", {}, {}, false,
                                        false);
        return;
    }

    const auto initial = dir.getChildFile(saveForm.inputValues[PatchIds::name].toString());
    juce::Component::SafePointer<TKJuce_UniversalPatchBrowser> self(this);
    platform::getFileServices().chooseFileToSave("Save Patch", initial, "*.xml",
                                                 [self](const juce::File& chosen)
                                                 {
                                                     if (self != nullptr)
                                                         self->finishSaveAs(chosen);
                                                 });
}

void TKJuce_UniversalPatchBrowser::finishSaveAs(const juce::File& chosen)
{
    if (chosen == juce::File())
        return;

    const auto parent = chosen.getParentDirectory();
    if (parent.getFullPathName() != saveForm.saveDirectory.getFullPathName())
    {
        saveForm.saveDirectory = parent;
        directoryPanel.setSaveLocation(parent.getFullPathName());
    }

    const auto base = chosen.getFileNameWithoutExtension();
    if (base != saveForm.inputValues[PatchIds::name].toString())
    {
        saveForm.inputValues.setProperty(PatchIds::name, base, nullptr);
        saveForm.setFieldText(saveForm.nameBar, base);
    }
    if (base.isEmpty())
        return;

    // The file written is base + ".xml", which may be another one than the chooser asked about.
    const auto written = PatchFileIO::patchFileFor(saveForm.saveDirectory, base);
    if (ReplaceFileQuestion::needsAsking(written, chosen))
    {
        juce::Component::SafePointer<TKJuce_UniversalPatchBrowser> self(this);
        ReplaceFileQuestion::ask(alertManager, written,
                                 [self]
                                 {
                                     if (self != nullptr)
                                         self->saveAsInto();
                                 });
        return;
    }
    saveAsInto();
}

void TKJuce_UniversalPatchBrowser::saveAsInto()
{
    const auto folder = saveForm.saveDirectory;
    juce::Component::SafePointer<TKJuce_UniversalPatchBrowser> self(this);
    savePatchToFile(folder.getFullPathName(), nullptr,
                    [self, folder]
                    {
                        if (self != nullptr)
                            self->offerLibraryFolder(folder);
                    });
}

void TKJuce_UniversalPatchBrowser::offerLibraryFolder(const juce::File& folder)
{
    hideSaveMenu();

    if (isInsideLibraryFolders(folder))
        return;
    juce::Component::SafePointer<TKJuce_UniversalPatchBrowser> self(this);
    alertManager.createAndShowAlert(
        [self, folder](int answer)
        {
            if (self == nullptr || answer != 0)
                return;
            self->addLibraryFolder(folder);
            self->startRefresh();
            self->hideSaveMenu();
        },
        "WARNING",
        "Could not find the directory for your newly saved patch. Would you like to add this directory "
        "now?\n "
        "This process will rescan all patches.",
        "Yes", "No", {}, false, false);
}

bool TKJuce_UniversalPatchBrowser::isInsideLibraryFolders(const juce::File& folder) const
{
    for (const auto& dir : libraryDirectories)
        if (folder == dir || folder.isAChildOf(dir))
            return true;
    return false;
}

void TKJuce_UniversalPatchBrowser::addLibraryFolder(const juce::File& folder)
{
    directoryPanel.addDirectory(folder);
    // The settings file takes the folder list from the manager's published state.
    patchManager.createPropsTree();
}

void TKJuce_UniversalPatchBrowser::setPatchFavState(bool favourite, juce::ValueTree& entry)
{
    setPatchFlag(PatchIds::favourite, favourite, favourite ? 1 : 0, entry);
}

void TKJuce_UniversalPatchBrowser::setPatchAlphaState(int alpha, juce::ValueTree& entry)
{
    const auto value = alpha < 0 ? juce::var() : juce::var(alpha);
    setPatchFlag(PatchIds::alpha, value, value, entry);
}

void TKJuce_UniversalPatchBrowser::setPatchFlag(const juce::Identifier& flag, const juce::var& fileValue,
                                                const juce::var& listValue, juce::ValueTree& entry)
{
    const auto path = entry[PatchIds::path].toString();
    if (path.isEmpty() || !juce::File::isAbsolutePath(path))
        return;
    const juce::File file(path);

    // The file is read again and written under the library's lock: a mark or a collection another process
    // writes into it meanwhile is kept.
    const LibraryLock lock(database.cacheFile);
    if (!lock.isHeld())
    {
        alertManager.createAndShowAlert([](int) {}, "WARNING", "The patch was not marked.\n" + lock.failure(),
                                        "OK", {}, {}, false, false);
        return;
    }
    // A file another process deleted (or whose folder went) is said, and its row goes.
    if (const auto gone = FileAccess::whyNotAFile(file); gone.isNotEmpty())
    {
        alertManager.createAndShowAlert([](int) {}, "WARNING",
                                        "The patch was not marked: " + file.getFullPathName().quoted() +
                                            " in " + file.getParentDirectory().getFullPathName().quoted() +
                                            " cannot be read (" + gone + "). It is no longer listed.",
                                        "OK", {}, {}, false, false);
        if (!file.exists())
        {
            database.takeOwnFile(path, {});
            database.listeners.call([](TKJuce_UPB_MDL_Manager::Listener& l) { l.entriesChanged(); });
        }
        return;
    }

    // A file that does not read as a patch is left exactly as it is, and so are the trees.
    auto patch = PatchFileIO::readPatchTree(file);
    auto metadata = patch.getChildWithName(PatchIds::metadata);
    if (!patch.hasType(PatchIds::patch) || !metadata.isValid())
        return;

    // Another instance may have put another patch into this file since the library was read: the flag
    // belongs to the patch the library knows there, not to whatever holds its file now.
    if (const auto records = database.recordedEntriesFor(file);
        records.size() > 1 ||
        (records.size() == 1 && !PatchIdentity::holdsRecordedPatch(patch, file, records.getFirst())))
    {
        alertManager.createAndShowAlert(
            [](int) {}, "WARNING", "The patch was not marked.\n" + PatchSaveResult::changedOnDiskText(file),
            "OK", {}, {}, false, false);
        readLibraryAgain();
        return;
    }

    const auto setOrRemove = [&flag](juce::ValueTree tree, const juce::var& value)
    {
        if (!tree.isValid())
            return;
        if (value.isVoid())
            tree.removeProperty(flag, nullptr);
        else
            tree.setProperty(flag, value, nullptr);
    };
    setOrRemove(metadata, fileValue);
    PatchFileStamp written;
    juce::String failure;
    if (!PatchFileIO::writePatchFile(patch, file, &written, &failure))
    {
        alertManager.createAndShowAlert([](int) {}, "WARNING",
                                        "The patch file could not be written.\n" + failure, "OK", {}, {},
                                        false, false);
        return;
    }
    database.tellOthersWritten(file, patch, written);

    const auto name = metadata[PatchIds::name].toString();
    // The flagged patch's own entry, found by its name; a library entry of another file with the same name
    // is not it. The browser's views show the library's entries, so they show the flag too.
    const auto sameEntry = [&name, &path](const juce::ValueTree& e)
    { return e[PatchIds::name].toString() == name && browserSameFile(e[PatchIds::path].toString(), path); };
    const auto& index = LibraryIndexKeeper::of(patchManager).index();
    for (const auto slot : index.slotsNamed(name))
        if (auto child = index.entryAt(slot); sameEntry(child))
        {
            // The entry is every instance's: it shows what the file holds now, what others wrote into it
            // included, as this write read it.
            LibraryPicture::takeInPlace(child, SharedLibrary::entryAsWritten(file, patch, written));
            setOrRemove(child, listValue);
            break;
        }

    // The current patch's trees take the flag only when the flagged patch is the current one: otherwise the
    // next quick save would write another patch's flag into the current patch.
    if (browserSameFile(patchManager.currentPatchPath, path))
    {
        setOrRemove(saveForm.inputValues, fileValue);
        // The click wrote the flag, not the form: a save keeps what the file holds then.
        setOrRemove(saveForm.inputValues.getChildWithName(PatchIds::formAsFilled), fileValue);
        setOrRemove(patchManager.currentPatch.getChildWithName(PatchIds::metadata), fileValue);
        if (database.selectedEntry.isValid() && sameEntry(database.selectedEntry))
            setOrRemove(database.selectedEntry, fileValue);
    }
    library.patchList.triggerAsyncUpdate();
    database.saveLibraryCacheInBackground();
}

void TKJuce_UniversalPatchBrowser::showImportAlert(int imported, int invalid, int duplicates)
{
    // Patches that could not be written are no invalid ones: the report says where and why.
    const auto& failure = directoryPanel.importExportPanel.importFailure;
    const auto title =
        imported <= 0 || failure.isNotEmpty() ? juce::String("WARNING") : juce::String("SUCCESS");
    auto message = imported <= 0 && failure.isEmpty() ? juce::String("No valid patches found.\n")
                   : imported <= 0                    ? failure + "\n"
                                                      : "Imported " + juce::String(imported) + " patches.\n";
    if (imported > 0 && failure.isNotEmpty())
        message << failure << "\n";
    if (invalid > 0 || duplicates > 0)
        message << juce::String(invalid) << " invalid patches found.\n"
                << juce::String(duplicates)
                << " duplicate patches found.\nInvalid and Duplicate patches have not been imported.";
    juce::Component::SafePointer<TKJuce_UniversalPatchBrowser> self(this);
    alertManager.createAndShowAlert(
        [self](int)
        {
            if (self != nullptr)
                self->startRefresh();
        },
        title, message, "OK", {}, {}, false, false);
}

void TKJuce_UniversalPatchBrowser::startCollectionRename(const juce::String& newName,
                                                         const juce::String& oldName)
{
    // A rename's job lasts until its completion has applied what it rewrote: until then a second request
    // would replace the list of rewritten files and the copy the job reads.
    if (renameTask.isJobRunning())
        return;
    prepareCollectionRename(newName, oldName);
    renameTask.launchThread();
}

void TKJuce_UniversalPatchBrowser::prepareCollectionRename(const juce::String& newName,
                                                           const juce::String& oldName)
{
    renameTask.newName = newName;
    renameTask.oldName = oldName;
    // Taken here, on the message thread, where the library and the GUI state change: copies of the
    // collection's entries alone, each with where it stands in the library, for the work's progress.
    renameTask.workingCopy = guiState->createCopy();
    renameLibraryCopy = juce::ValueTree(PatchIds::MD_LIB);
    renamePositions.clear();
    const auto& index = LibraryIndexKeeper::of(patchManager).index();
    const auto collection = index.findTag(oldName);
    int position = 0;
    for (LibraryIndex::Slot slot = 0; slot < index.numSlots(); ++slot)
        if (index.isLive(slot))
        {
            if (collection != LibraryIndex::noTag &&
                index.tagOf(slot, LibraryIndex::Column::collection) == collection)
            {
                renameLibraryCopy.appendChild(index.entryAt(slot).createCopy(), nullptr);
                renamePositions.push_back(position);
            }
            ++position;
        }
    renameLibrarySize = position;
    renamedEntries.clear();
    renameLeftAlone.clear();
    renameNotWritten.clear();
    renameFailureReason = {};
}

void TKJuce_UniversalPatchBrowser::renameCollection(ThreadTasks::RenameCollectionTask* task)
{
    if (task == nullptr)
        return;

    // The work reads only the copies taken at launch and writes only the patch files; each rewrite goes into
    // the patch's own file, whatever its name, so no second file appears.
    const auto n = renameLibraryCopy.getNumChildren();
    for (int k = 0; k < n; ++k)
    {
        auto entry = renameLibraryCopy.getChild(k);
        if (entry[PatchIds::collection].toString() == task->oldName)
        {
            entry.setProperty(PatchIds::collection, task->newName, nullptr);
            const auto result = patchManager.rewritePatchMetadata(entry);
            if (result)
                renamedEntries.add(result.writtenEntry);
            else
            {
                // The library keeps the entry of a file not rewritten as it was.
                entry.setProperty(PatchIds::collection, task->oldName, nullptr);
                if (result.status == PatchSaveResult::Status::changedOnDisk)
                    renameLeftAlone.add(entry[PatchIds::name].toString());
                else if (renameNotWritten.add(entry[PatchIds::name].toString());
                         renameFailureReason.isEmpty())
                    renameFailureReason = result.reason.isNotEmpty()
                                              ? result.reason
                                              : result.describe(entry[PatchIds::name].toString());
            }
        }
        if (task->stopRequested())
            return;
        task->setProgress(static_cast<double>(renamePositions[static_cast<size_t>(k)] + 1) /
                          static_cast<double>(renameLibrarySize));
    }
    task->setProgress(1.0);
}

bool TKJuce_UniversalPatchBrowser::applyRenamedEntries()
{
    // Each file's entry becomes the one of what was written, as a reading of the file would make it: the
    // tags, the collection and the stamp of the write. The copies the job worked on are freed away from
    // the message thread.
    const bool renamedAny = database.takeRewrittenEntries(renamedEntries);
    std::vector<juce::ValueTree> done(renamedEntries.begin(), renamedEntries.end());
    done.push_back(std::exchange(renameLibraryCopy, {}));
    renamedEntries.clear();
    database.releaseInBackground(std::move(done));
    return renamedAny;
}

void TKJuce_UniversalPatchBrowser::reloadLibrary()
{
    // The library follows the files that were rewritten, also after a stop.
    const bool renamed = applyRenamedEntries();
    // The library holds what was written already: the cache is written from it on the cache's own thread,
    // not read back, which would hold the browser for a look at every patch of the library. Entries
    // changed end the undo history, as a library read again would.
    database.saveLibraryCacheInBackground();
    EditHistory::end(database.undoManager);
    // The columns' selections below refill the patch list once, before the current patch is shown in it.
    auto batch = std::make_unique<LibraryFilterCascade::Batch>(library.cascade);
    library.cascade.repopulateLists();
    library.collectionList.selectTag(0, true);
    if (renamed)
        saveForm.followCollectionRename(renameTask.oldName, renameTask.newName);
    saveForm.rebuildTagLists();

    // The renamed collection is selected by its new name.
    if (library.collectionList.findTagRow(renameTask.newName) >= 0)
    {
        juce::Array<juce::var> selection;
        selection.add(renameTask.newName);
        renameTask.workingCopy.setProperty(BrowserGuiState::colLBState, selection, nullptr);
    }
    library.updateListboxesAfterSave(renameTask.workingCopy);
    batch.reset();
    library.patchList.selectPatchByName({});

    // Files that could not be written keep the old name, and the user hears where and why.
    if (!renameNotWritten.isEmpty())
    {
        alertManager.createAndShowAlert([](int) {}, "WARNING",
                                        LibraryScanReports::notWrittenMessage(renameTask.oldName,
                                                                              renameNotWritten, "renamed",
                                                                              renameFailureReason),
                                        "OK", {}, {}, false, false);
        renameNotWritten.clear();
    }

    // Files another instance or program changed since the library was read were left alone.
    if (!renameLeftAlone.isEmpty())
    {
        alertManager.createAndShowAlert(
            [](int) {}, "WARNING",
            LibraryScanReports::changedOnDiskMessage(renameTask.oldName, renameLeftAlone, "renamed"), "OK",
            {}, {}, false, false);
        renameLeftAlone.clear();
        readLibraryAgain();
    }
}
