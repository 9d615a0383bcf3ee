#include "patches/TKJuce_UniversalPatchManager.h"

#include "parameters/EditHistory.h"
#include "parameters/MacroManager.h"
#include "patches/FileAccess.h"
#include "patches/PatchFileIO.h"
#include "patches/PatchIdentifiers.h"
#include "patches/PatchIdentity.h"

namespace
{
using Status = PatchSaveResult::Status;
using RecordLookup = std::function<std::optional<juce::ValueTree>(const juce::File&)>;

// Whether the file, as read, still holds what the record says; a file nobody knows passes.
bool holdsRecord(const std::optional<juce::ValueTree>& recorded, const juce::ValueTree& patchOfFile,
                 const juce::File& file)
{
    return !recorded.has_value() ||
           (recorded->isValid() && PatchIdentity::holdsRecordedPatch(patchOfFile, file, *recorded));
}

// Where a patch of that name may be written: inside an existing folder given by its full path, under a
// name from which separators, "..", leading dots and the like have been removed. A save or a rename never
// replaces another patch's file: an existing file may be written only when it is ownFile, the file the
// patch comes from (by identity, whatever path reaches it), or, for a save (no ownFile), when it holds a
// patch of exactly that name, which the save replaces by its new version. Cleaned names collide ("Bass "
// and "Bass." both give "Bass.xml"), so the file is compared, never the typed name. A file the library
// knows must moreover still hold the patch it knows there (changedOnDisk otherwise).
PatchSaveResult saveTarget(const juce::String& directory, const juce::String& patchName,
                           const RecordLookup& recordOf, const juce::File& ownFile = {})
{
    PatchSaveResult result;
    if (!juce::File::isAbsolutePath(directory) || !juce::File(directory).isDirectory())
    {
        result.status = Status::noFolder;
        return result;
    }

    result.file = PatchFileIO::patchFileFor(juce::File(directory), patchName);
    if (result.file == juce::File())
    {
        result.status = Status::unusableName;
        return result;
    }

    result.status = Status::saved;
    if (!result.file.exists() || FileAccess::isSameFile(result.file, ownFile))
        return result;

    const auto existing = PatchFileIO::readPatchTree(result.file);
    const auto existingName = existing.getChildWithName(PatchIds::metadata)[PatchIds::name].toString();
    if (!holdsRecord(recordOf(result.file), existing, result.file))
    {
        result.status = Status::changedOnDisk;
        return result;
    }

    // A rename takes a name, not the file of the patch that has it: that patch would be lost.
    const bool renaming = ownFile != juce::File();
    if (renaming || !existing.hasType(PatchIds::patch) || existingName != patchName)
    {
        result.status = Status::fileTaken;
        result.otherPatchName = existing.hasType(PatchIds::patch) ? existingName : juce::String();
    }
    return result;
}

// The macro names travel as "macro_label1" .. "macro_label4" in the save form and the library entries; in
// a patch file they live only in "macro_data", as each macro's "name".
void moveMacroLabelsIntoMacroData(juce::ValueTree& patch, const juce::ValueTree& labels)
{
    auto metadata = patch.getChildWithName(PatchIds::metadata);
    auto macros = patch.getChildWithName(PatchIds::macro_data);
    for (int n = 1; n <= 4; ++n)
    {
        const auto& label = PatchIds::macroLabelIds[static_cast<size_t>(n - 1)];
        if (auto macro = macros.getChildWithName(juce::Identifier("macro" + juce::String(n)));
            macro.isValid())
            macro.setProperty(PatchIds::name, labels[label], nullptr);
        metadata.removeProperty(label, nullptr);
    }
}

// The patch of a library entry's file, or an invalid tree with the reason: the path names no readable
// patch (unreadablePatch), or the file no longer holds the patch recorded for it (changedOnDisk).
juce::ValueTree readEditablePatch(const juce::String& path, const RecordLookup& recordOf,
                                  PatchSaveResult& failure)
{
    failure.status = Status::unreadablePatch;
    if (path.isEmpty() || !juce::File::isAbsolutePath(path))
        return {};
    const juce::File file{path};
    failure.file = file;
    const auto recorded = recordOf(file);
    auto patch = PatchFileIO::readPatchTree(file);
    if (!holdsRecord(recorded, patch, file))
    {
        failure.status = Status::changedOnDisk;
        return {};
    }
    if (!patch.hasType(PatchIds::patch) || !patch.getChildWithName(PatchIds::metadata).isValid())
        return {};
    return patch;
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

PatchSaveResult TKJuce_UniversalPatchManager::savePatch(juce::ValueTree userMetadata, juce::String directory)
{
    auto result = saveTarget(directory, userMetadata[PatchIds::name].toString(),
                             [this](const juce::File& f) { return recordedPatchFor(f, false); });
    if (!result)
        return result;
    return writeCurrentSound(std::move(userMetadata), result);
}

PatchSaveResult TKJuce_UniversalPatchManager::overwritePatchFile(juce::ValueTree userMetadata,
                                                                 juce::File file)
{
    PatchSaveResult result;
    result.file = file;
    // The file must still hold the patch that is playing (or, for another file, the one the library knows
    // there): another instance may have deleted it and saved another patch under a name that gives the
    // same file.
    if (const auto recorded = recordedPatchFor(file, true))
    {
        const bool holds = recorded->isValid() && PatchIdentity::check(file, *recorded) ==
                                                      PatchIdentity::FileState::holdsRecordedPatch;
        result.status = holds ? Status::saved : Status::changedOnDisk;
        if (!result)
            return result;
    }
    // Only a patch is overwritten: a path that has come to name something else keeps its content.
    result.status = Status::unreadablePatch;
    if (!file.existsAsFile() || !PatchFileIO::readPatchTree(file).hasType(PatchIds::patch))
        return result;
    result.status = Status::saved;
    return writeCurrentSound(std::move(userMetadata), result);
}

PatchSaveResult TKJuce_UniversalPatchManager::writeCurrentSound(juce::ValueTree userMetadata,
                                                                PatchSaveResult result)
{
    const auto file = result.file;

    auto patch = createEmptyPatchTree();
    parseUserInputtedMetadata(patch, userMetadata.createCopy());

    patch.getChildWithName(PatchIds::parameter_data)
        .copyPropertiesAndChildrenFrom(getParameterData(), nullptr);
    auto macroData = patch.getChildWithName(PatchIds::macro_data);
    if (macroManager != nullptr)
        macroData.copyPropertiesAndChildrenFrom(macroManager->getMacroState(), nullptr);

    moveMacroLabelsIntoMacroData(patch, userMetadata);

    // Nothing changes unless the file is safely on disk: the user must not believe a lost patch was saved.
    if (!PatchFileIO::writePatchFile(patch, file))
    {
        result.status = Status::writeFailed;
        return result;
    }

    if (macroManager != nullptr)
        macroManager->updateMacroProperties(macroData);

    setCurrentPatch(patch);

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
    const RecordLookup recordOf = [this](const juce::File& f) { return recordedPatchFor(f, false); };
    PatchSaveResult failure;
    auto patch = readEditablePatch(path, recordOf, failure);
    if (!patch.isValid())
        return failure;

    const juce::File oldFile(path);
    const auto newName = entry[PatchIds::name].toString();
    auto result = saveTarget(directory, newName, recordOf, oldFile);
    if (!result)
        return result;

    const bool renamed = patch.getChildWithName(PatchIds::metadata)[PatchIds::name].toString() != newName;
    result = writeEntryMetadata(std::move(entry), patch, result);
    if (!result)
        return result;

    // A new name is a rename: the patch lives on in its new file only, so the old one goes and the library
    // does not list the patch twice. Only once the new file is safely written, and never when the new
    // path leads to the old file itself (a link, a name differing only in case where case is ignored).
    const bool rewrittenInPlace = FileAccess::isSameFile(result.file, oldFile);
    const bool moved = renamed && !rewrittenInPlace && oldFile.deleteFile();

    // A current patch follows its file: to the new one when it moved, with what was written there; a copy
    // beside a file that stays is another file.
    takeEditedMacroNames(patch, path,
                         moved ? result.file.getFullPathName() : (rewrittenInPlace ? path : juce::String()));
    return result;
}

PatchSaveResult TKJuce_UniversalPatchManager::rewritePatchMetadata(juce::ValueTree entry)
{
    const auto path = entry[PatchIds::path].toString();
    PatchSaveResult failure;
    auto patch = readEditablePatch(
        path, [this](const juce::File& f) { return recordedPatchFor(f, false); }, failure);
    if (!patch.isValid())
        return failure;

    PatchSaveResult result;
    result.status = Status::saved;
    result.file = juce::File(path);
    result = writeEntryMetadata(std::move(entry), patch, result);
    if (result)
        renameLiveMacros(path, patch);
    return result;
}

PatchSaveResult TKJuce_UniversalPatchManager::writeEntryMetadata(juce::ValueTree entry,
                                                                 juce::ValueTree& patch,
                                                                 PatchSaveResult result)
{
    // The selection flag is the library's, not the patch's.
    auto edited = entry.createCopy();
    edited.removeProperty(PatchIds::selected, nullptr);
    parseUserInputtedMetadata(patch, edited);
    moveMacroLabelsIntoMacroData(patch, entry);

    if (!PatchFileIO::writePatchFile(patch, result.file))
        result.status = Status::writeFailed;
    return result;
}
