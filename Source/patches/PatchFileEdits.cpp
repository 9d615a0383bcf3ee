#include "patches/PatchFileEdits.h"

#include "patches/FileAccess.h"
#include "patches/LibraryEntries.h"
#include "patches/PatchFileIO.h"
#include "patches/PatchIdentifiers.h"
#include "patches/PatchNames.h"
#include "patches/PatchIdentity.h"

#include <map>
#include <set>

namespace PatchFileEdits
{
juce::String goneText(const juce::File& file)
{
    return "The file " + file.getFileName().quoted() + " in " +
           file.getParentDirectory().getFullPathName().quoted() + " cannot be read (" +
           FileAccess::whyNotAFile(file) + "). It is no longer listed.";
}

namespace
{
using Status = PatchSaveResult::Status;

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

// What an edit of a library entry writes into a file read again just now: the fields the edit changed (where

// the edited entry differs from the record this instance held of the file), and the file's own fields

// everywhere else, so that a flag, a macro name or a tag another instance or program set since stays. A tag

// list is one field. Without a record everything of the entry counts as changed.

// A save over a patch's file writes the flags and macro names the file holds now, read again just before

// the write, except where the user changed them in the form: another instance or program may have marked the

// patch or named its macros since. What the user changed is told from the form as it was filled (its

// formAsFilled child) or, where the form does not say, from the patch this instance knew in that file. A

// click on a flag writes it straight into the file; a form without a flag leaves it as it is.

// The macro names travel as "macro_label1" .. "macro_label4" in the save form and the library entries; in

// a patch file they live only in "macro_data", as each macro's "name".

// The patch of a library entry's file, or an invalid tree with the reason: the path names no readable

// patch (unreadablePatch), or the file no longer holds the patch recorded for it (changedOnDisk).
} // namespace

PatchSaveResult saveTarget(const juce::String& directory, const juce::String& patchName,
                           const RecordLookup& recordOf, const SavedAgainTest& savedAgain,
                           const juce::File& ownFile)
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
    if (renaming || !existing.hasType(PatchIds::patch) || !PatchNames::same(existingName, patchName))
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

void keepUneditedTagLists(juce::ValueTree& edited, juce::ValueTree& patchOfFile, const juce::File& file)
{
    const auto asRead = LibraryEntries::createEntry(patchOfFile, file);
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
        for (const auto& item : LibraryEntries::itemsPastBound(metadata[*list].toString()))
            edited.setProperty(list->toString() + juce::String(next++), item, nullptr);
        for (const auto& attribute : numberedTags(metadata, *list))
            metadata.removeProperty(attribute.first, nullptr);
        // Every tag taken away empties the list (an empty input would leave the old one).
        metadata.setProperty(*list, juce::String(), nullptr);
    }
}

juce::ValueTree changedFieldsOntoFile(const juce::ValueTree& edited,
                                      const std::optional<juce::ValueTree>& record,
                                      juce::ValueTree& patchOfFile, const juce::File& file)
{
    if (!record.has_value() || !record->isValid())
        return edited.createCopy();

    const auto fresh = LibraryEntries::createEntry(patchOfFile, file);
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

    const auto inFile = LibraryEntries::createEntry(patchOfFile, file);
    for (const auto& label : PatchIds::macroLabelIds)
        if (userMetadata[label].toString() == shown[label].toString())
            userMetadata.setProperty(label, inFile[label].toString(), nullptr);

    // The other fields the user left as the form was filled are the file's where another instance or program
    // changed them there since the form was filled from the patch's entry (a collection renamed elsewhere);
    // elsewhere the form's stand, as it shows them.
    const auto entryAsFilled = asFilled.getChildWithName(PatchIds::Patch);
    if (!entryAsFilled.isValid() ||
        entryAsFilled[PatchIds::name].toString() != metadata[PatchIds::name].toString())
        return;
    for (const auto* field :
         {&PatchIds::author, &PatchIds::collection, &PatchIds::category, &PatchIds::notes})
        if (userMetadata[*field].toString() == asFilled[*field].toString() &&
            entryAsFilled[*field].toString() != inFile[*field].toString())
            takeFromFile(*field, metadata);
    for (const auto* list : {&PatchIds::types, &PatchIds::timbres})
    {
        const auto typed = numberedTags(userMetadata, *list);
        const auto inFileNow = numberedTags(inFile, *list);
        if (typed != numberedTags(asFilled, *list) || numberedTags(entryAsFilled, *list) == inFileNow)
            continue;
        for (const auto& tag : typed)
            userMetadata.removeProperty(tag.first, nullptr);
        for (const auto& tag : inFileNow)
            userMetadata.setProperty(tag.first, tag.second, nullptr);
    }
}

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

juce::ValueTree readEditablePatch(const juce::String& path, const RecordLookup& recordOf,
                                  PatchSaveResult& failure)
{
    failure.status = Status::unreadablePatch;
    if (path.isEmpty() || !juce::File::isAbsolutePath(path))
        return {};
    const juce::File file{path};
    failure.file = file;
    // A file another deleted (or whose folder went) is said with the folder, the file and the system's
    // reason; it holds no patch to keep.
    if (!file.exists())
    {
        failure.reason = goneText(file);
        return {};
    }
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
} // namespace PatchFileEdits
