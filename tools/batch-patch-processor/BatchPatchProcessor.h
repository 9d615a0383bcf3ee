#pragma once

#include "Z2_Metadata_Converter.h"

#include <juce_data_structures/juce_data_structures.h>

#include <ostream>

/**
    Reworks the factory patch files of a folder for release: patches whose file name carries "1976" or
    "1981" get that model's credits, every patch gets the pitch-bend range of the originals (BendRange
    0.234043, the normalised value of two semitones) and no analogue variation (Vintage 0, only lowered).
    Each reworked patch is written into the output folder under its own name made into a legal file name,
    atomically; the input files are left alone.
*/
class BatchPatchProcessor : public Z2_Metadata_Converter
{
public:
    BatchPatchProcessor(juce::File inputFolder, juce::File outputFolder, std::ostream& log);

    // Every file directly in the input folder (subfolders are not searched, hidden files are included)
    // whose name contains a dot, in name order: it is printed as read, as an XML document, to the log,
    // reworked and written. Files that are not patches, and patches whose name leaves no file name, are
    // reported and skipped.
    int runBatch() override;

    // A patch of the "Classic" collection by "Tarvik Software" with the given name, the given element's
    // attributes and children as its "parameter_data" and the four macros without mappings.
    bool writePatchFile(juce::String name, const juce::XmlElement& parameters, juce::File file) override;

    // The rework of one patch tree ("patch" with "metadata" and "parameter_data"); the file name without
    // extension picks the credits. False when the tree lacks either child.
    static bool reworkPatch(juce::ValueTree& patch, const juce::String& fileNameWithoutExtension);

private:
    juce::File input;
    juce::File output;
    std::ostream& log;
};
