#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

/**
    Whether a patch file still holds the patch that a record of it says: a library entry, or the current
    patch. Another instance of the plug-in, or the user, may have renamed, deleted or replaced the file since
    the record was made; nothing may then write, move or trash it on the record's word.

    A file holds the recorded patch when its metadata, read as the library reads it into an entry, agrees
    with the record on everything that tells one patch from another: the name, the author, the collection,
    the category, the notes, the instrument, the type and timbre tags and any further metadata. Left out are
    what anyone may change on a patch without it becoming another one, and what the library keeps beside
    it: the favourite and alpha flags (set at a click and written straight into the file), the macro names
    (the live macros' names, not metadata), the selection and other list marks, the path and the stamp of the
   read.

    The instance's own edits keep its records in step: a save reloads what it wrote, the flags and a
    collection's new name are set on the entries as on the files, and the current patch takes the metadata
    a rewrite of its file wrote.
*/
namespace PatchIdentity
{
enum class FileState
{
    holdsRecordedPatch,
    gone,         // nothing is there any more
    notAPatch,    // something that is no readable patch
    anotherPatch, // a patch that is not the recorded one: another name, or the same name with other metadata
};

// The file's state against the record (an entry: see TKJuce_UPB_MDL_Manager::createLibraryEntry).
FileState check(const juce::File& file, const juce::ValueTree& recordedEntry);

// The same for a patch tree already read from the file.
bool holdsRecordedPatch(const juce::ValueTree& patchOfFile, const juce::File& file,
                        const juce::ValueTree& recordedEntry);

// Whether two entries name the same patch, as above.
bool sameRecordedPatch(const juce::ValueTree& a, const juce::ValueTree& b);
} // namespace PatchIdentity
