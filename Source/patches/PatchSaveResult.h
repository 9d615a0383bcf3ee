#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

// What became of a request to write a patch file, for the patch browser to report. True only when the
// file was written.
struct PatchSaveResult
{
    enum class Status
    {
        saved,
        // The folder is not a full path of an existing folder.
        noFolder,
        // Nothing usable as a file name is left of the name ("", "...", "  ").
        unusableName,
        // The cleaned file name is that of a file holding another patch, or something that is no patch:
        // "Bass " and "Bass." both give "Bass.xml". Nothing was replaced.
        fileTaken,
        // The patch whose metadata was to be rewritten could not be read as a patch.
        unreadablePatch,
        // The file no longer holds the patch the library (or the current patch) says it holds: another
        // instance or program deleted, renamed or replaced it since it was read. Nothing was touched.
        changedOnDisk,
        // The file still holds the patch, but another instance or program saved it again since this
        // instance last read or wrote it (another sound, or the same patch put back): writing would lose
        // what was saved there. Nothing was touched; the same request with the user's word replaces it.
        changedSinceRead,
        // A project or a patch was being loaded (a host's restore, a program change) when the save read the
        // sound: it would have written part of one sound and part of the other. Nothing was written.
        loadUnderWay,
        writeFailed
    };

    Status status = Status::writeFailed;
    // The file written, or the one that was in the way.
    juce::File file;
    // For fileTaken: the name of the patch in that file; empty when the file holds no patch.
    juce::String otherPatchName;
    // For writeFailed and for an unreadablePatch that is gone: why (the file or folder and the system's
    // reason).
    juce::String reason;
    // For a metadata rewrite that was done: the library entry of the file as written, with the stamp of
    // the write, for the library to take in place of the entry it had.
    juce::ValueTree writtenEntry;

    explicit operator bool() const noexcept { return status == Status::saved; }

    // What the user is told when a file no longer holds the patch the library knows there.
    static juce::String changedOnDiskText(const juce::File& changed)
    {
        return "The file " + changed.getFullPathName().quoted() +
               " changed on disk: it no longer holds the patch this library knows there. It was left as it "
               "is, and the library is read again.";
    }

    // The question put to the user before a file that was saved again since it was read is replaced.
    static juce::String changedSinceReadQuestion(const juce::File& file)
    {
        return "The patch file " + file.getFullPathName().quoted() +
               " was saved again by another instance or program since this one read it: replacing it loses "
               "the sound saved there.\nDo you want to replace it with the sound playing here?";
    }

    // Said when "Replace" comes after the sound the question was about stopped playing.
    static juce::String soundChangedBeforeReplaceMessage(const juce::File& file)
    {
        return "Another patch or state was loaded while the question was open: nothing was written into " +
               file.getFullPathName().quoted() + ". Save again to save the sound playing now.";
    }

    // A sentence for the user; empty after a successful save.
    juce::String describe(const juce::String& patchName) const
    {
        switch (status)
        {
        case Status::saved:
            return {};
        case Status::noFolder:
            return "The folder to save into does not exist.";
        case Status::unusableName:
            return "\"" + patchName + "\" cannot be used as a file name. Please choose another name.";
        case Status::fileTaken:
            return otherPatchName.isNotEmpty()
                       ? "The file name " + file.getFileName().quoted() + " belongs to the patch " +
                             otherPatchName.quoted() + ". Please choose another name."
                       : "A file named " + file.getFileName().quoted() +
                             " that is not a patch is in the way. Please choose another name.";
        case Status::unreadablePatch:
            return reason.isNotEmpty() ? "The patch file could not be read.\n" + reason
                                       : juce::String("The patch file could not be read.");
        case Status::changedOnDisk:
            return changedOnDiskText(file);
        case Status::changedSinceRead:
            return changedSinceReadQuestion(file);
        case Status::loadUnderWay:
            return "A project or a patch was being loaded while the sound was read: nothing was written, so "
                   "that the file holds no mix of two sounds. Save again to save the sound playing now.";
        case Status::writeFailed:
            break;
        }
        return reason.isNotEmpty() ? "The patch could not be written.\n" + reason
                                   : juce::String("The patch could not be written.");
    }
};
