/*
 * Tells whether a patch file still matches a library record by turning the file's tree into a
 * fresh library entry and comparing the two entries, property by property.
 */
#include "patches/PatchIdentity.h"

#include "patches/LibraryPaths.h"
#include "patches/PatchFileIO.h"
#include "patches/PatchFileStamp.h"
#include "patches/PatchIdentifiers.h"
#include "patches/TKJuce_UPB_MDL_Manager.h"

namespace PatchIdentity
{
namespace
{
// A mark kept only on library entries has to be matched here, or an unchanged file would compare
// as another patch.
bool isLeftOut(const juce::Identifier& property)
{
    for (const auto* kept :
         {&PatchIds::selected, &PatchIds::path, &LibraryPaths::pathBytes, &PatchFileStamp::property,
          &PatchIds::favourite, &PatchIds::alpha, &PatchIds::multidrag, &PatchIds::colOrder})
        if (property == *kept)
            return true;
    for (const auto& label : PatchIds::macroLabelIds)
        if (property == label)
            return true;
    return false;
}

bool agreesOnEveryPropertyOf(const juce::ValueTree& a, const juce::ValueTree& b)
{
    // A property one of them lacks counts as empty: a void macro name and an empty one are alike, as the
    // file's text makes them.
    for (int i = 0; i < a.getNumProperties(); ++i)
    {
        const auto property = a.getPropertyName(i);
        // Values are compared as text, so a number 1 and the string "1" agree.
        if (!isLeftOut(property) && a[property].toString() != b[property].toString())
            return false;
    }
    return true;
}
} // namespace

bool sameRecordedPatch(const juce::ValueTree& a, const juce::ValueTree& b)
{
    // Each pass sees only its first tree's properties: if only b has notes "soft", the swapped
    // pass finds it. Two invalid trees would agree on everything, hence the validity checks.
    return a.isValid() && b.isValid() && agreesOnEveryPropertyOf(a, b) && agreesOnEveryPropertyOf(b, a);
}

bool holdsRecordedPatch(const juce::ValueTree& patchOfFile, const juce::File& file,
                        const juce::ValueTree& recordedEntry)
{
    if (!patchOfFile.hasType(PatchIds::patch) || !patchOfFile.getChildWithName(PatchIds::metadata).isValid())
        return false;
    return sameRecordedPatch(TKJuce_UPB_MDL_Manager::createLibraryEntry(patchOfFile, file), recordedEntry);
}

FileState check(const juce::File& file, const juce::ValueTree& recordedEntry)
{
    // A folder at this path exists too, so it is not reported as gone.
    if (!file.exists())
        return FileState::gone;
    const auto patch = PatchFileIO::readPatchTree(file);
    // Tested before the comparison so that a false result below means anotherPatch, which an
    // invalid recordedEntry also gives.
    if (!patch.hasType(PatchIds::patch) || !patch.getChildWithName(PatchIds::metadata).isValid())
        return FileState::notAPatch;
    return holdsRecordedPatch(patch, file, recordedEntry) ? FileState::holdsRecordedPatch
                                                          : FileState::anotherPatch;
}
} // namespace PatchIdentity
