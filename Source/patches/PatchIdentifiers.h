#pragma once

#include <juce_core/juce_core.h>

#include <array>

// Property and tree names shared by the patch code and the patch browser. Each identifier's text is
// its C++ name; they are built once when the library loads.
namespace PatchIds
{
// The browser's catch-all entry of its tag lists.
inline const juce::Identifier ALL{"ALL"};
// Full path of a patch file (library entries, program-change slots); never part of a patch's metadata.
inline const juce::Identifier path{"path"};

// The nine standard metadata properties, in the order a new patch carries them.
inline const juce::Identifier name{"name"};
inline const juce::Identifier author{"author"};
inline const juce::Identifier collection{"collection"};
inline const juce::Identifier notes{"notes"};
inline const juce::Identifier category{"category"};
inline const juce::Identifier types{"types"};
inline const juce::Identifier timbres{"timbres"};
inline const juce::Identifier favourite{"favourite"};
inline const juce::Identifier instrument{"instrument"};

// Library entry flag of the chosen patch.
inline const juce::Identifier selected{"selected"};
// The browser's drag of several patches.
inline const juce::Identifier multidrag{"multidrag"};
// Name of the protected collection.
inline const juce::Identifier Init{"Init"};
// Metadata carried by factory patches, sorted and set by the browser.
inline const juce::Identifier alpha{"alpha"};
// Sort key of the browser's tag-list entries.
inline const juce::Identifier colOrder{"colOrder"};

// The three children of a patch.
inline const juce::Identifier metadata{"metadata"};
inline const juce::Identifier parameter_data{"parameter_data"};
inline const juce::Identifier macro_data{"macro_data"};

// Patch name held by a program-change slot.
inline const juce::Identifier assigned_patch{"assigned_patch"};

// Macro names as the save form and the library entries carry them.
inline const juce::Identifier macro_label1{"macro_label1"};
inline const juce::Identifier macro_label2{"macro_label2"};
inline const juce::Identifier macro_label3{"macro_label3"};
inline const juce::Identifier macro_label4{"macro_label4"};

// The patch library's part of the settings file.
inline const juce::Identifier UPB_Props{"UPB_Props"};
// The library database tree and its entries.
inline const juce::Identifier MD_LIB{"MD_LIB"};
inline const juce::Identifier Patch{"Patch"};

// Index i (0 to 3) belongs to macro "macro" + (i + 1).
inline const std::array<juce::Identifier, 4> macroLabelIds{macro_label1, macro_label2, macro_label3,
                                                           macro_label4};
// A child of the save form's input: its flags and macro names as the form was filled from a patch, so that
// a save tells what the user changed in the form from what the form only showed.
inline const juce::Identifier formAsFilled{"formAsFilled"};

// The patch tree itself and its parameter children.
inline const juce::Identifier patch{"patch"};
inline const juce::Identifier PARAM{"PARAM"};
inline const juce::Identifier id{"id"};
inline const juce::Identifier value{"value"};
} // namespace PatchIds
