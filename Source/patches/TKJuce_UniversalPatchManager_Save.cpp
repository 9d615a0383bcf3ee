#include "patches/TKJuce_UniversalPatchManager.h"

#include "parameters/EditHistory.h"
#include "parameters/MacroManager.h"
#include "patches/FileAccess.h"
#include "patches/LibraryPaths.h"
#include "patches/LibraryLock.h"
#include "patches/PatchFileEdits.h"
#include "patches/PatchFileIO.h"
#include "patches/PatchIdentifiers.h"
#include "patches/PatchIdentity.h"
#include "patches/PatchTrees.h"

#include <map>
#include <set>

namespace
{
using Status = PatchSaveResult::Status;

// A write into the library that cannot hold the library's lock writes nothing.
PatchSaveResult notLocked(const LibraryLock& lock, const juce::File& file)
{
    PatchSaveResult result;
    result.status = Status::writeFailed;
    result.file = file;
    result.reason = lock.failure();
    return result;
}
} // namespace

std::optional<juce::ValueTree> TKJuce_UniversalPatchManager::recordedPatchFor(const juce::File& file,
                                                                              bool currentFirst) const
{
    // The current patch is a message-thread object; another thread asks the library only.
    const auto current = [this, &file]() -> std::optional<juce::ValueTree>
    {
        if (!isMessageThread() || !currentPatch.isValid() || currentPatchPath.isEmpty() ||
            !juce::File::isAbsolutePath(currentPatchPath) || juce::File(currentPatchPath) != file)
            return std::nullopt;
        return TKJuce_UPB_MDL_Manager::createLibraryEntry(currentPatch, file);
    };
    if (currentFirst)
        if (auto record = current())
            return record;
    const auto records = libraryDatabase.recordedEntriesFor(file);
    if (records.size() == 1)
        return records.getFirst();
    if (records.size() > 1)
        return juce::ValueTree();
    return current();
}

bool TKJuce_UniversalPatchManager::savedAgainSinceRead(const juce::File& file,
                                                       const juce::ValueTree& patchOfFile,
                                                       const PatchFileStamp& readNow) const
{
    // The playing patch's file: its sound as this instance last loaded or saved it (a flag another set is
    // no other sound). The current patch is a message-thread object.
    if (isMessageThread() && currentSoundReadThere && currentPatch.isValid() &&
        juce::File::isAbsolutePath(currentPatchPath) && juce::File(currentPatchPath) == file)
        return !PatchTrees::sameSound(patchOfFile, currentPatch);

    // A restored project's patch file: the bytes read there when the project was restored (or written by
    // this instance since), not those of a later read of the library, which may hold another's save.
    if (isMessageThread() && !currentSoundReadThere && restoredFileStamp.isKnown() &&
        juce::File::isAbsolutePath(restoredFilePath) && juce::File(restoredFilePath) == file &&
        juce::File::isAbsolutePath(currentPatchPath) && juce::File(currentPatchPath) == file)
        return !restoredFileStamp.sameBytesAs(readNow);

    // Bytes another instance put there: the library knows them as written, but this instance never read
    // them.
    if (const auto writer = InstanceWrites::writerOf(file, readNow);
        writer.has_value() && *writer != writerNumber)
        return true;

    // Another file the library knows: the bytes the library read there.
    const auto records = libraryDatabase.recordedEntriesFor(file);
    if (records.isEmpty() && isMessageThread() && libraryDatabase.holdsWholeLibrary() &&
        LibraryPaths::isInsideAnyFolder(file, libraryDirectories))
        return true;
    if (records.size() != 1)
        return false;
    const auto stamp = PatchFileStamp::of(records.getFirst());
    return stamp.isKnown() && !stamp.sameBytesAs(readNow);
}

PatchSaveResult TKJuce_UniversalPatchManager::savePatch(juce::ValueTree userMetadata, juce::String directory,
                                                        bool replaceSavedAgain)
{
    // What the file holds is asked and answered under the lock, and the file written before another process
    // may write it.
    const LibraryLock lock(libraryDatabase.cacheFile);
    if (!lock.isHeld())
        return notLocked(lock, {});
    const PatchFileEdits::SavedAgainTest savedAgain =
        [this](const juce::File& f, const juce::ValueTree& p, const PatchFileStamp& s)
    { return savedAgainSinceRead(f, p, s); };
    auto result = PatchFileEdits::saveTarget(
        directory, userMetadata[PatchIds::name].toString(),
        [this](const juce::File& f) { return recordedPatchFor(f, false); },
        replaceSavedAgain ? PatchFileEdits::SavedAgainTest() : savedAgain);
    if (!result)
        return result;
    return writeCurrentSound(std::move(userMetadata), result);
}

PatchSaveResult TKJuce_UniversalPatchManager::overwritePatchFile(juce::ValueTree userMetadata,
                                                                 juce::File file, bool replaceSavedAgain)
{
    const LibraryLock lock(libraryDatabase.cacheFile);
    if (!lock.isHeld())
        return notLocked(lock, file);
    PatchSaveResult result;
    result.file = file;
    PatchFileStamp readNow;
    const auto patchOfFile = PatchFileIO::readPatchTree(file, &readNow);
    // The file must still hold the patch that is playing (or, for another file, the one the library knows
    // there): another instance may have deleted it and saved another patch under a name that gives the
    // same file.
    if (const auto recorded = recordedPatchFor(file, true))
    {
        const bool holds = file.exists() && recorded->isValid() &&
                           PatchIdentity::holdsRecordedPatch(patchOfFile, file, *recorded);
        result.status = holds ? Status::saved : Status::changedOnDisk;
        if (!result)
            return result;
    }
    // Only a patch is overwritten: a path that has come to name something else keeps its content.
    result.status = Status::unreadablePatch;
    if (!file.existsAsFile() || !patchOfFile.hasType(PatchIds::patch))
        return result;
    // Nor a sound saved there since this instance read the file, without the user's word.
    result.status = !replaceSavedAgain && savedAgainSinceRead(file, patchOfFile, readNow)
                        ? Status::changedSinceRead
                        : Status::saved;
    if (!result)
        return result;
    return writeCurrentSound(std::move(userMetadata), result);
}

juce::ValueTree TKJuce_UniversalPatchManager::followCurrentPatchFile()
{
    if (!isMessageThread() || !currentPatch.isValid() || !juce::File::isAbsolutePath(currentPatchPath))
        return {};
    const auto patchOfFile = PatchFileIO::readPatchTree(juce::File(currentPatchPath));
    const auto metadata = patchOfFile.getChildWithName(PatchIds::metadata);
    if (!patchOfFile.hasType(PatchIds::patch) || !metadata.isValid() ||
        metadata[PatchIds::name].toString() != getCurrentPatchName())
        return {};
    auto before = currentMetadata.createCopy();
    followRewrittenFile(patchOfFile);
    return before;
}

PatchSaveResult TKJuce_UniversalPatchManager::writeCurrentSound(juce::ValueTree userMetadata,
                                                                PatchSaveResult result)
{
    const auto file = result.file;
    // The caller's tree is not changed.
    userMetadata = userMetadata.createCopy();
    if (file.existsAsFile())
        PatchFileEdits::keepFieldsSetSince(userMetadata, recordedPatchFor(file, true),
                                           PatchFileIO::readPatchTree(file), file);
    userMetadata.removeChild(userMetadata.getChildWithName(PatchIds::formAsFilled), nullptr);

    auto patch = createEmptyPatchTree();
    parseUserInputtedMetadata(patch, userMetadata.createCopy());

    // The sound is read whole or not saved at all: a change that brings other values (a host restoring a
    // project on its thread, a program change) may be under way, or begin while the values are read.
    const auto changesBefore = transactions->getChangesMade();
    const auto loadUnderWay = [this]
    { return transactions->isUnderWay() && !transactions->isApplyingOnThisThread(); };
    if (loadUnderWay())
    {
        result.status = Status::loadUnderWay;
        return result;
    }
    patch.getChildWithName(PatchIds::parameter_data)
        .copyPropertiesAndChildrenFrom(getParameterData(), nullptr);
    auto macroData = patch.getChildWithName(PatchIds::macro_data);
    if (macroManager != nullptr)
        macroData.copyPropertiesAndChildrenFrom(macroManager->getMacroState(), nullptr);
    if (transactions->getChangesMade() != changesBefore || loadUnderWay())
    {
        result.status = Status::loadUnderWay;
        return result;
    }

    PatchFileEdits::moveMacroLabelsIntoMacroData(patch, userMetadata);

    // Nothing changes unless the file is safely on disk: the user must not believe a lost patch was saved.
    PatchFileStamp written;
    if (!PatchFileIO::writePatchFile(patch, file, &written, &result.reason))
    {
        result.status = Status::writeFailed;
        return result;
    }
    noteOwnWrite(file, written, patch);

    if (macroManager != nullptr)
        macroManager->updateMacroProperties(macroData);

    setCurrentPatch(patch);
    currentSoundReadThere = true;

    // The library indexes the file and selects it, which loads it again in full.
    libraryDatabase.addSavedPatchFile(file);
    // A save ends the undo history, as a deletion does: the steps before it knew another library and
    // another current patch.
    EditHistory::end(undoManager);

    const auto path = file.getFullPathName();
    if (path != currentPatchPath)
    {
        currentPatchPath = path;
        return result;
    }

    cancelPendingUpdate();
    listeners.call([this](Listener& l) { l.currentPatchOverwritten(*this); });
    return result;
}

PatchSaveResult TKJuce_UniversalPatchManager::updatePatchMetadata(juce::ValueTree entry,
                                                                  juce::String directory)
{
    const auto path = entry[PatchIds::path].toString();
    // The file is read again and written under the lock: what another process wrote meanwhile is kept.
    const LibraryLock lock(libraryDatabase.cacheFile);
    if (!lock.isHeld())
        return notLocked(lock, juce::File::isAbsolutePath(path) ? juce::File(path) : juce::File());
    const PatchFileEdits::RecordLookup recordOf = [this](const juce::File& f)
    { return recordedPatchFor(f, false); };
    PatchSaveResult failure;
    auto patch = PatchFileEdits::readEditablePatch(path, recordOf, failure);
    if (!patch.isValid())
    {
        forgetGoneFile(failure);
        return failure;
    }

    const juce::File oldFile(path);
    const auto newName = entry[PatchIds::name].toString();
    auto result = PatchFileEdits::saveTarget(directory, newName, recordOf, {}, oldFile);
    if (!result)
        return result;

    const bool renamed = patch.getChildWithName(PatchIds::metadata)[PatchIds::name].toString() != newName;
    result = writeEntryMetadata(
        PatchFileEdits::changedFieldsOntoFile(entry, recordOf(oldFile), patch, oldFile), patch, result);
    if (!result)
        return result;

    // A new name is a rename: the patch lives on in its new file only, so the old one goes and the library
    // does not list the patch twice. Only once the new file is safely written, and never when the new
    // path leads to the old file itself (a link, a name differing only in case where case is ignored).
    const bool rewrittenInPlace = FileAccess::isSameFile(result.file, oldFile);
    const bool moved = renamed && !rewrittenInPlace && oldFile.deleteFile();
    if (moved)
        libraryDatabase.tellOthersRemoved(oldFile);

    // A current patch follows its file: to the new one when it moved, with what was written there; a copy
    // beside a file that stays is another file. The library lists the new file, and the old one no more.
    takeEditedMacroNames(patch, path,
                         moved ? result.file.getFullPathName() : (rewrittenInPlace ? path : juce::String()),
                         result.writtenEntry, moved);
    return result;
}

PatchSaveResult TKJuce_UniversalPatchManager::rewritePatchMetadata(juce::ValueTree entry)
{
    const auto path = entry[PatchIds::path].toString();
    const LibraryLock lock(libraryDatabase.cacheFile);
    if (!lock.isHeld())
        return notLocked(lock, juce::File::isAbsolutePath(path) ? juce::File(path) : juce::File());
    PatchSaveResult failure;
    const PatchFileEdits::RecordLookup recordOf = [this](const juce::File& f)
    { return recordedPatchFor(f, false); };
    auto patch = PatchFileEdits::readEditablePatch(path, recordOf, failure);
    if (!patch.isValid())
    {
        forgetGoneFile(failure);
        return failure;
    }

    PatchSaveResult result;
    result.status = Status::saved;
    result.file = juce::File(path);
    result = writeEntryMetadata(
        PatchFileEdits::changedFieldsOntoFile(entry, recordOf(result.file), patch, result.file), patch,
        result);
    if (result)
        renameLiveMacros(path, patch);
    return result;
}

PatchSaveResult TKJuce_UniversalPatchManager::writeEntryMetadata(juce::ValueTree entry,
                                                                 juce::ValueTree& patch,
                                                                 PatchSaveResult result)
{
    // The selection flag and the stamp are the library's, not the patch's.
    auto edited = entry.createCopy();
    edited.removeProperty(PatchIds::selected, nullptr);
    edited.removeProperty(PatchFileStamp::property, nullptr);
    PatchFileEdits::keepUneditedTagLists(edited, patch, result.file);
    parseUserInputtedMetadata(patch, edited);
    PatchFileEdits::moveMacroLabelsIntoMacroData(patch, entry);

    PatchFileStamp written;
    if (!PatchFileIO::writePatchFile(patch, result.file, &written, &result.reason))
    {
        result.status = Status::writeFailed;
        return result;
    }
    result.writtenEntry = TKJuce_UPB_MDL_Manager::createLibraryEntry(patch, result.file);
    written.storeIn(result.writtenEntry);
    noteOwnWrite(result.file, written, patch);
    return result;
}

void TKJuce_UniversalPatchManager::forgetGoneFile(const PatchSaveResult& failure)
{
    if (failure.status != Status::unreadablePatch || failure.reason.isEmpty() || failure.file.exists())
        return;
    onMessageThread(
        [this, path = failure.file.getFullPathName()]
        {
            if (juce::File(path).exists())
                return;
            libraryDatabase.takeOwnFile(path, {});
            libraryDatabase.listeners.call([](TKJuce_UPB_MDL_Manager::Listener& l) { l.entriesChanged(); });
        });
}

void TKJuce_UniversalPatchManager::noteOwnWrite(const juce::File& file, const PatchFileStamp& written,
                                                const juce::ValueTree& patch)
{
    InstanceWrites::note(file, written, writerNumber);
    libraryDatabase.tellOthersWritten(file, patch, written);
    // The current patch and its stamp are the message thread's; a browser task's rewrite hands it over.
    onMessageThread(
        [this, file, written]
        {
            if (juce::File::isAbsolutePath(restoredFilePath) && juce::File(restoredFilePath) == file)
                restoredFileStamp = written;
        });
}
