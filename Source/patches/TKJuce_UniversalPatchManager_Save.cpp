#include "patches/TKJuce_UniversalPatchManager.h"

#include "parameters/MacroManager.h"
#include "patches/FileAccess.h"
#include "patches/PatchFileIO.h"
#include "patches/PatchIdentifiers.h"

namespace
{
using Status = PatchSaveResult::Status;

// Where a patch of that name may be written: inside an existing folder given by its full path, under a
// name from which separators, "..", leading dots and the like have been removed. A save or a rename never
// replaces another patch's file: an existing file may be written only when it is ownFile, the file the
// patch comes from (by identity, whatever path reaches it), or, for a save (no ownFile), when it holds a
// patch of exactly that name, which the save replaces by its new version. Cleaned names collide ("Bass "
// and "Bass." both give "Bass.xml"), so the file is compared, never the typed name.
PatchSaveResult saveTarget(const juce::String& directory, const juce::String& patchName,
                           const juce::File& ownFile = {})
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

// The patch of a library entry's file, or an invalid tree when the path names no readable patch.
juce::ValueTree readEditablePatch(const juce::String& path)
{
    if (path.isEmpty() || !juce::File::isAbsolutePath(path))
        return {};
    auto patch = PatchFileIO::readPatchTree(juce::File(path));
    if (!patch.hasType(PatchIds::patch) || !patch.getChildWithName(PatchIds::metadata).isValid())
        return {};
    return patch;
}

PatchSaveResult unreadablePatchResult()
{
    PatchSaveResult unreadable;
    unreadable.status = Status::unreadablePatch;
    return unreadable;
}
} // namespace

PatchSaveResult TKJuce_UniversalPatchManager::savePatch(juce::ValueTree userMetadata, juce::String directory)
{
    auto result = saveTarget(directory, userMetadata[PatchIds::name].toString());
    if (!result)
        return result;
    return writeCurrentSound(std::move(userMetadata), result);
}

PatchSaveResult TKJuce_UniversalPatchManager::overwritePatchFile(juce::ValueTree userMetadata,
                                                                 juce::File file)
{
    PatchSaveResult result;
    result.file = file;
    result.status = Status::unreadablePatch;
    // Only a patch is overwritten: a path that has come to name something else keeps its content.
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
    auto patch = readEditablePatch(path);
    if (!patch.isValid())
        return unreadablePatchResult();

    const juce::File oldFile(path);
    const auto newName = entry[PatchIds::name].toString();
    auto result = saveTarget(directory, newName, oldFile);
    if (!result)
        return result;

    const bool renamed = patch.getChildWithName(PatchIds::metadata)[PatchIds::name].toString() != newName;
    result = writeEntryMetadata(std::move(entry), patch, result);
    if (!result)
        return result;

    // A new name is a rename: the patch lives on in its new file only, so the old one goes and the library
    // does not list the patch twice. Only once the new file is safely written, and never when the new
    // path leads to the old file itself (a link, a name differing only in case where case is ignored).
    const bool moved = renamed && !FileAccess::isSameFile(result.file, oldFile) && oldFile.deleteFile();

    takeEditedMacroNames(patch.getChildWithName(PatchIds::macro_data), moved ? path : juce::String(),
                         result.file.getFullPathName());
    return result;
}

PatchSaveResult TKJuce_UniversalPatchManager::rewritePatchMetadata(juce::ValueTree entry)
{
    const auto path = entry[PatchIds::path].toString();
    auto patch = readEditablePatch(path);
    if (!patch.isValid())
        return unreadablePatchResult();

    PatchSaveResult result;
    result.status = Status::saved;
    result.file = juce::File(path);
    result = writeEntryMetadata(std::move(entry), patch, result);
    if (result)
        renameLiveMacros(path, patch.getChildWithName(PatchIds::macro_data));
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
