#pragma once

// STAND-IN until the patch managers land.

#include "patches/TKJuce_UniversalPatchManager.h"

class Zorvan_PatchManager : public TKJuce_UniversalPatchManager
{
public:
    Zorvan_PatchManager(juce::AudioProcessorValueTreeState& valueTreeState,
                        juce::Array<juce::File> libraryDirectories, juce::File libraryCacheFile);

    void applyParameterData(juce::ValueTree parameterData) override;
};
