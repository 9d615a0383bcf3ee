#include "patches/TKJuce_UniversalPatchManager.h"

#include "parameters/EditHistory.h"
#include "parameters/MacroManager.h"
#include "patches/FileAccess.h"
#include "patches/PatchFileIO.h"
#include "patches/PatchIdentifiers.h"
#include "patches/PatchIdentity.h"
#include "patches/PatchTrees.h"

#include <map>
#include <set>

namespace
{
using Status = PatchSaveResult::Status;
using RecordLookup = std::function<std::optional<juce::ValueTree>(const juce::File&)>;
// Whether a file that still holds its patch was saved again since this instance read it, from the patch read
// there now and the stamp of that read.
using SavedAgainTest =
    std::function<bool(const juce::File&, const juce::ValueTree& patchOfFile, const PatchFileStamp& readNow)>;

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
// knows must moreover still hold the patch it knows there (changedOnDisk otherwise), and, unless savedAgain
// is empty, not have been saved again since this instance read it (changedSinceRead).
PatchSaveResult saveTarget(const juce::String& directory, const juce::String& patchName,
                           const RecordLookup& recordOf, const SavedAgainTest& savedAgain,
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

    PatchFileStamp readNow;
    const auto existing = PatchFileIO::readPatchTree(result.file, &readNow);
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
    else if (savedAgain != nullptr && savedAgain(result.file, existing, readNow))
    {
        result.status = Status::changedSinceRead;
    }
    return result;
}

// The numbered tags of one list on an entry ("types0", "types7", ...), by property name.
std::map<juce::String, juce::String> numberedTags(const juce::ValueTree& entry, const juce::Identifier& list)
{
    const auto prefix = list.toString();
    std::map<juce::String, juce::String> tags;
    for (int i = 0; i < entry.getNumProperties(); ++i)
    {
        const auto name = entry.getPropertyName(i);
        const auto text = name.toString();
        if (text.length() > prefix.length() && text.startsWith(prefix) &&
            text.substring(prefix.length()).containsOnly("0123456789"))
            tags[text] = entry[name].toString();
    }
    return tags;
}

// A rewrite changes the tag lists the entry changed, and only those: a list the library read from the file
// (blank items, items past what the library takes in, numbered tags an older save left as attributes) is
// written back exactly as the file has it, so that the file still reads as the same entry. An edited list
// is written from the entry's tags; what the library never took in from the file's list stays after them,
// and numbered attributes the entry took in go (their tags are in the list now).
void keepUneditedTagLists(juce::ValueTree& edited, juce::ValueTree& patchOfFile, const juce::File& file)
{
    const auto asRead = TKJuce_UPB_MDL_Manager::createLibraryEntry(patchOfFile, file);
    auto metadata = patchOfFile.getChildWithName(PatchIds::metadata);
    for (const auto* list : {&PatchIds::types, &PatchIds::timbres})
    {
        const auto tags = numberedTags(edited, *list);
        if (tags == numberedTags(asRead, *list))
        {
            for (const auto& tag : tags)
                edited.removeProperty(tag.first, nullptr);
            edited.removeProperty(*list, nullptr);
            continue;
        }

        juce::int64 next = 0;
        for (const auto& tag : tags)
            next = juce::jmax(next, tag.first.substring(list->toString().length()).getLargeIntValue() + 1);
        for (const auto& item : TKJuce_UPB_MDL_Manager::itemsPastBound(metadata[*list].toString()))
            edited.setProperty(list->toString() + juce::String(next++), item, nullptr);
        for (const auto& attribute : numberedTags(metadata, *list))
            metadata.removeProperty(attribute.first, nullptr);
        // Every tag taken away empties the list (an empty input would leave the old one).
        metadata.setProperty(*list, juce::String(), nullptr);
    }
}

// What an edit of a library entry writes into a file read again just now: the fields the edit changed (where
// the edited entry differs from the record this instance held of the file), and the file's own fields
// everywhere else, so that a flag, a macro name or a tag another instance or program set since stays. A tag
// list is one field. Without a record everything of the entry counts as changed.
juce::ValueTree changedFieldsOntoFile(const juce::ValueTree& edited,
                                      const std::optional<juce::ValueTree>& record,
                                      juce::ValueTree& patchOfFile, const juce::File& file)
{
    if (!record.has_value() || !record->isValid())
        return edited.createCopy();

    const auto fresh = TKJuce_UPB_MDL_Manager::createLibraryEntry(patchOfFile, file);
    auto merged = edited.createCopy();
    const auto isTag = [](const juce::Identifier& property)
    {
        const auto text = property.toString();
        for (const auto* list : {&PatchIds::types, &PatchIds::timbres})
            if (const auto prefix = list->toString();
                text.length() > prefix.length() && text.startsWith(prefix) &&
                text.substring(prefix.length()).containsOnly("0123456789"))
                return true;
        return false;
    };

    std::set<juce::String> names;
    for (const auto* tree : {&edited, &*record, &fresh})
        for (int i = 0; i < tree->getNumProperties(); ++i)
            names.insert(tree->getPropertyName(i).toString());
    for (const auto& name : names)
    {
        const juce::Identifier property{name};
        if (property == PatchIds::path || property == PatchIds::selected ||
            property == PatchFileStamp::property || isTag(property) ||
            edited[property].toString() != (*record)[property].toString())
            continue;
        if (fresh.hasProperty(property))
            merged.setProperty(property, fresh[property], nullptr);
        else
            merged.removeProperty(property, nullptr);
    }

    for (const auto* list : {&PatchIds::types, &PatchIds::timbres})
    {
        if (numberedTags(edited, *list) != numberedTags(*record, *list))
            continue;
        for (const auto& tag : numberedTags(edited, *list))
            merged.removeProperty(tag.first, nullptr);
        for (const auto& tag : numberedTags(fresh, *list))
            merged.setProperty(tag.first, tag.second, nullptr);
    }
    return merged;
}

// A save over a patch's file writes the flags and macro names the file holds now, read again just before
// the write, except where the user changed them in the form: another instance or program may have marked the
// patch or named its macros since. What the user changed is told from the form as it was filled (its
// formAsFilled child) or, where the form does not say, from the patch this instance knew in that file. A
// click on a flag writes it straight into the file; a form without a flag leaves it as it is.
void keepFieldsSetSince(juce::ValueTree& userMetadata, const std::optional<juce::ValueTree>& record,
                        const juce::ValueTree& patchOfFile, const juce::File& file)
{
    const auto metadata = patchOfFile.getChildWithName(PatchIds::metadata);
    const auto asFilled = userMetadata.getChildWithName(PatchIds::formAsFilled);
    if (!patchOfFile.hasType(PatchIds::patch) || !metadata.isValid() ||
        (!asFilled.isValid() && (!record.has_value() || !record->isValid())))
        return;
    const auto shown = asFilled.isValid() ? asFilled : *record;
    const auto takeFromFile = [&userMetadata](const juce::Identifier& field, const juce::ValueTree& holder)
    {
        if (holder.hasProperty(field))
            userMetadata.setProperty(field, holder[field], nullptr);
        else
            userMetadata.removeProperty(field, nullptr);
    };

    for (const auto* flag : {&PatchIds::favourite, &PatchIds::alpha})
        if (!userMetadata.hasProperty(*flag) || userMetadata[*flag].toString() == shown[*flag].toString())
            takeFromFile(*flag, metadata);

    const auto inFile = TKJuce_UPB_MDL_Manager::createLibraryEntry(patchOfFile, file);
    for (const auto& label : PatchIds::macroLabelIds)
        if (userMetadata[label].toString() == shown[label].toString())
            userMetadata.setProperty(label, inFile[label].toString(), nullptr);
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

    // Another file the library knows: the bytes the library read there.
    const auto records = libraryDatabase.recordedEntriesFor(file);
    if (records.size() != 1)
        return false;
    const auto stamp = PatchFileStamp::of(records.getFirst());
    return stamp.isKnown() && !stamp.sameBytesAs(readNow);
}

PatchSaveResult TKJuce_UniversalPatchManager::savePatch(juce::ValueTree userMetadata, juce::String directory,
                                                        bool replaceSavedAgain)
{
    const SavedAgainTest savedAgain =
        [this](const juce::File& f, const juce::ValueTree& p, const PatchFileStamp& s)
    { return savedAgainSinceRead(f, p, s); };
    auto result = saveTarget(
        directory, userMetadata[PatchIds::name].toString(),
        [this](const juce::File& f) { return recordedPatchFor(f, false); },
        replaceSavedAgain ? SavedAgainTest() : savedAgain);
    if (!result)
        return result;
    return writeCurrentSound(std::move(userMetadata), result);
}

PatchSaveResult TKJuce_UniversalPatchManager::overwritePatchFile(juce::ValueTree userMetadata,
                                                                 juce::File file, bool replaceSavedAgain)
{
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
        keepFieldsSetSince(userMetadata, recordedPatchFor(file, true), PatchFileIO::readPatchTree(file),
                           file);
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

    moveMacroLabelsIntoMacroData(patch, userMetadata);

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
    const RecordLookup recordOf = [this](const juce::File& f) { return recordedPatchFor(f, false); };
    PatchSaveResult failure;
    auto patch = readEditablePatch(path, recordOf, failure);
    if (!patch.isValid())
        return failure;

    const juce::File oldFile(path);
    const auto newName = entry[PatchIds::name].toString();
    auto result = saveTarget(directory, newName, recordOf, {}, oldFile);
    if (!result)
        return result;

    const bool renamed = patch.getChildWithName(PatchIds::metadata)[PatchIds::name].toString() != newName;
    result =
        writeEntryMetadata(changedFieldsOntoFile(entry, recordOf(oldFile), patch, oldFile), patch, result);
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
    // beside a file that stays is another file.
    takeEditedMacroNames(patch, path,
                         moved ? result.file.getFullPathName() : (rewrittenInPlace ? path : juce::String()));
    return result;
}

PatchSaveResult TKJuce_UniversalPatchManager::rewritePatchMetadata(juce::ValueTree entry)
{
    const auto path = entry[PatchIds::path].toString();
    PatchSaveResult failure;
    const RecordLookup recordOf = [this](const juce::File& f) { return recordedPatchFor(f, false); };
    auto patch = readEditablePatch(path, recordOf, failure);
    if (!patch.isValid())
        return failure;

    PatchSaveResult result;
    result.status = Status::saved;
    result.file = juce::File(path);
    result = writeEntryMetadata(changedFieldsOntoFile(entry, recordOf(result.file), patch, result.file),
                                patch, result);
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
    keepUneditedTagLists(edited, patch, result.file);
    parseUserInputtedMetadata(patch, edited);
    moveMacroLabelsIntoMacroData(patch, entry);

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

void TKJuce_UniversalPatchManager::noteOwnWrite(const juce::File& file, const PatchFileStamp& written,
                                                const juce::ValueTree& patch)
{
    libraryDatabase.tellOthersWritten(file, patch, written);
    // The current patch and its stamp are the message thread's; a browser task's rewrite hands it over.
    onMessageThread(
        [this, file, written]
        {
            if (juce::File::isAbsolutePath(restoredFilePath) && juce::File(restoredFilePath) == file)
                restoredFileStamp = written;
        });
}
