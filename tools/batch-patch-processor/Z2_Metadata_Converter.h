#pragma once

#include <juce_core/juce_core.h>

// A batch rework of patch files: runBatch reworks every patch file of an input folder into an output
// folder; writePatchFile writes a patch from a name and a parameter element.
class Z2_Metadata_Converter
{
public:
    virtual ~Z2_Metadata_Converter() = default;

    // Answers how many files could not be reworked.
    virtual int runBatch() = 0;

    // False when nothing was written.
    virtual bool writePatchFile(juce::String name, const juce::XmlElement& parameters, juce::File file) = 0;
};
