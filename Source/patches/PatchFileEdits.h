#pragma once

#include "patches/PatchFileStamp.h"
#include "patches/PatchSaveResult.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <optional>

// What a save or an edit of a library entry writes into a patch file that is read again just before: where
// it may write at all, which fields are the edit's own and which the file keeps (what another instance or
// program set since), and where the macro names go. The patch manager's saves and rewrites are made of these.
namespace PatchFileEdits
{
// The record of the patch a file should hold (a library entry, or the current patch's), none when nothing
// knows the file, or an invalid tree when the library holds several for it.
using RecordLookup = std::function<std::optional<juce::ValueTree>(const juce::File&)>;
// Whether a file that still holds its patch was saved again since this instance read it, from the patch read
// there now and the stamp of that read.
using SavedAgainTest =
    std::function<bool(const juce::File&, const juce::ValueTree& patchOfFile, const PatchFileStamp& readNow)>;

PatchSaveResult saveTarget(const juce::String& directory, const juce::String& patchName,
                           const RecordLookup& recordOf, const SavedAgainTest& savedAgain,
                           const juce::File& ownFile = {});

void keepUneditedTagLists(juce::ValueTree& edited, juce::ValueTree& patchOfFile, const juce::File& file);

juce::ValueTree changedFieldsOntoFile(const juce::ValueTree& edited,
                                      const std::optional<juce::ValueTree>& record,
                                      juce::ValueTree& patchOfFile, const juce::File& file);

void keepFieldsSetSince(juce::ValueTree& userMetadata, const std::optional<juce::ValueTree>& record,
                        const juce::ValueTree& patchOfFile, const juce::File& file);

void moveMacroLabelsIntoMacroData(juce::ValueTree& patch, const juce::ValueTree& labels);

// What the user is told of a library file that is gone: the file, its folder and the system's reason.
juce::String goneText(const juce::File& file);

juce::ValueTree readEditablePatch(const juce::String& path, const RecordLookup& recordOf,
                                  PatchSaveResult& failure);
} // namespace PatchFileEdits
