#pragma once

#include "patches/BankConverter.h"
#include "patches/TKJuce_UniversalPatchManager.h"

#include <set>

/**
    The patch manager of the instrument: the universal manager with the product's folders and settings
    file, and the product's rules for applying parameter data. Global settings that patches must not change
    ("GlobalA440", "PPCBendAmount", whose patch flag is clear) and the parameters of an effect section the
    user has locked keep their values when a patch loads. Patches of the older factory collections
    ("Zorvan1", "Zorvan2", "Classic") lack the newer effect, aftertouch and velocity settings, so those are
    set back to their defaults before such a patch is applied.

    It also recognises the previous generation's banks (".pbk") and presets (".aupreset") in the library
    folders (the library scan lists them as legacy files) and converts them into patches on request.
*/
class Zorvan_PatchManager : public TKJuce_UniversalPatchManager
{
public:
    // storedSettings: the settings file's "props" tree when the owner has read it already.
    Zorvan_PatchManager(juce::AudioProcessorValueTreeState& valueTreeState,
                        juce::Array<juce::File> libraryDirectories, juce::File libraryCacheFile,
                        juce::ValueTree storedSettings = {});
    ~Zorvan_PatchManager() override;

    // parameterData's parent, when it has one, is the patch being applied; its collection decides the
    // legacy reset.
    void applyParameterData(juce::ValueTree parameterData) override;

    // Whether the patch's metadata names one of the older factory collections (exact text).
    static bool isLegacyCollectionPatch(const juce::ValueTree& patch);

    // Sets every parameter of getFxParameterIDs(), each with its fourteen XMod settings when it has them,
    // to its default value with host notification. Locked and non-patchable parameters are left alone.
    void resetParametersAbsentFromLegacyPatches();

    // Whether patch loading may set the parameter: its patch flag is set and it is not locked. Parameters of
    // other classes (the macros) always may.
    static bool takesValuesFromPatches(juce::RangedAudioParameter& parameter);
    bool takesPatchValue(juce::RangedAudioParameter& parameter) const override
    {
        return takesValuesFromPatches(parameter);
    }

    // The library scan's legacy-file test: a convertible ".aupreset" preset or ".pbk" bank (extensions in
    // any case). Reads at most the start of a bank or a small preset file.
    bool isImportableLegacyFile(juce::File file);

    // Converts the programs of the job's files that are not done yet into patch files in the target folder
    // (the user folder when targetDirectory is empty), telling the job of each program finished, then
    // rescans the library so they appear in it. Presets go to the collection "Legacy", a bank's programs
    // to a collection named after the bank. Each bank is read once. Names become legal file names inside
    // the folder; a program without a usable name is named after its bank and number ("Strings 07"), a
    // preset without one "Legacy Preset". Programs that do not convert are skipped. A stop request ends
    // the import after the current program; the patches written so far stay, and the closing scan still
    // runs to the end so the library is complete. Runs on a browser task's thread (task may be null); it
    // reads nothing of the library but its names.
    void importLegacyPatches(PatchLibraryTask* task, juce::String targetDirectory,
                             const LegacyImportJob& job) override;

    // Writes an imported patch to the file, atomically. When the file exists already, a free sibling name
    // with a bracketed number is used and the patch is named after it; when the library (or this import)
    // already has a patch of its name, " (1)", " (2)", ... is appended to the name, not to the file name.
    // False, with nothing written, for an invalid file or a failed write.
    bool saveImportedPatch(juce::ValueTree patch, juce::File file);

    BankConverter converter;

private:
    bool isNameTaken(const juce::ValueTree& metadata) const;

    // Names of the patches written by the import under way; the library learns of them only at its end.
    std::set<juce::String> namesImportedThisRun;

    JUCE_DECLARE_NON_COPYABLE(Zorvan_PatchManager)
};
