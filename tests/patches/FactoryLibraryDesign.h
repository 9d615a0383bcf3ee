#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <initializer_list>
#include <utility>
#include <vector>

namespace test
{
/** One macro of a factory patch: the label the browser and the macros panel show, and the parameters it
    moves, each with its normalised offset at full turn. */
struct FactoryMacroDesign
{
    juce::String label;
    std::vector<std::pair<juce::String, float>> amounts;
};

/**
    The design of one patch of the factory library: its metadata, its four macros and the values (in each
    parameter's own units) that differ from the "Init" patch, which itself is the instrument's defaults
    with a few plain settings (see factoryLibraryDesigns). Also how the library's playing test plays it:
    three keys across its range, and whether it sounds at the played key.
*/
struct FactoryPatchDesign
{
    juce::String name, collection, category, notes;
    juce::StringArray types, timbres;
    bool alpha = false;
    std::array<FactoryMacroDesign, 4> macros;
    std::vector<std::pair<juce::String, float>> values;
    std::array<int, 3> keys{36, 60, 84};
    // Noise, drums and effects have no pitch to check.
    bool pitched = true;

    FactoryPatchDesign& markAlpha();
    FactoryPatchDesign& playedAt(int low, int middle, int high);
    FactoryPatchDesign& unpitched();
    FactoryPatchDesign& macro(int number, const juce::String& label,
                              std::initializer_list<std::pair<juce::String, float>> amounts);
    FactoryPatchDesign& set(std::initializer_list<std::pair<juce::String, float>> settings);
};

/** Every patch of the factory library except the default patch, "Init" first. */
const std::vector<FactoryPatchDesign>& factoryLibraryDesigns();

/** The patch as the patch writer takes it: metadata, every parameter of the instrument (the "Init"
    values, then the design's) and the macros with their labels and mappings. */
juce::ValueTree makeFactoryPatch(const FactoryPatchDesign& design);

/** The folder the factory patches are kept in, in the source tree. */
juce::File factoryPatchFolder();
} // namespace test
