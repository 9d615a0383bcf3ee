#pragma once

#include "patches/TKJuce_UniversalPatchManager.h"

/**
    The patch manager of the instrument: the universal manager with the product's folders and settings
    file, and the product's rules for applying parameter data. Global settings that patches must not change
    ("GlobalA440", "PPCBendAmount", whose patch flag is clear) and the parameters of an effect section the
    user has locked keep their values when a patch loads. Patches of the older factory collections
    ("Zorvan1", "Zorvan2", "Classic") lack the newer effect, aftertouch and velocity settings, so those are
    set back to their defaults before such a patch is applied.
*/
class Zorvan_PatchManager : public TKJuce_UniversalPatchManager
{
public:
    Zorvan_PatchManager(juce::AudioProcessorValueTreeState& valueTreeState,
                        juce::Array<juce::File> libraryDirectories, juce::File libraryCacheFile);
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

private:
    JUCE_DECLARE_NON_COPYABLE(Zorvan_PatchManager)
};
