#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>

// Building and filling patch trees. A patch is a "patch" tree with the children "metadata" (text
// properties), "parameter_data" (one "PARAM" child per host parameter: "id" and the normalised "value")
// and "macro_data" (one child per macro, "macro1" to "macro4"). The patch manager offers these as its own
// operations; they keep no state and every tree they return belongs to the caller.
namespace PatchTrees
{
// A "metadata" tree with the nine standard properties and their defaults: "name", "author",
// "collection", "notes", "category", "types", "timbres" empty, "favourite" "0", "instrument" "Zorvan3".
juce::ValueTree createDefaultMetadata();

// A "patch" tree: default metadata, an empty "parameter_data" and "macro_data" holding "macro1" to
// "macro4" named "Macro 1" to "Macro 4".
juce::ValueTree createEmptyPatchTree();

// Merges the save form's input (or a library entry) into the patch's "metadata": the numbered tag inputs
// "types0", "types1", ... and "timbres0", "timbres1", ... (the save form has ten of each, an entry as many
// as its patch has tags) are joined in the order of their numbers into "types" and "timbres" (each
// non-empty tag followed by a comma) and removed from userMetadata; then every non-empty property except
// "path" and a library entry's stamp is written as text. Callers pass a copy of their input, which this
// changes.
void parseUserInputtedMetadata(juce::ValueTree& patch, juce::ValueTree userMetadata);

// Whether two patch trees hold the same sound: the same parameter values (by "id", compared as the text a
// file holds) and the same macro data, the macros' names left out (labels, which a metadata rewrite
// changes).
bool sameSound(const juce::ValueTree& a, const juce::ValueTree& b);

// A copy of the parameter tree's state in which each known parameter's value is clamped and snapped to
// its range and then normalised to 0..1; values of unknown IDs are kept. The parameter tree is unchanged.
juce::ValueTree getParameterData(juce::AudioProcessorValueTreeState& parameters);
} // namespace PatchTrees
