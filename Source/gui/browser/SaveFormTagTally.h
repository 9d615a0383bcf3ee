#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <vector>

// What the save form lists of a library: the tags of its four columns (collection, category, types,
// timbres) and the values of its five suggestion menus (author, the four macro labels). Each list holds
// its values once, in the order of the first entry that carries them, and within an entry the numbered
// properties of types and timbres in number order. Tags leave out empty texts and "Init"; suggestions
// leave out empty texts only. One walk over the library gathers all nine lists: a library of thousands
// of patches was otherwise walked once for each.
class SaveFormTagTally
{
public:
    enum Column
    {
        collectionColumn,
        categoryColumn,
        typesColumn,
        timbresColumn,
        numColumns
    };
    enum Menu
    {
        authorMenu,
        macroLabel1Menu,
        macroLabel2Menu,
        macroLabel3Menu,
        macroLabel4Menu,
        numMenus
    };

    static SaveFormTagTally ofLibrary(const juce::ValueTree& library);
    // One column's tags as ofLibrary gathers them: property (collection, category) or property0 ..
    // property9 (types, timbres, multi).
    static std::vector<juce::String> tagsOf(const juce::ValueTree& library, const juce::Identifier& property,
                                            bool multi);

    std::array<std::vector<juce::String>, numColumns> tags;
    std::array<std::vector<juce::String>, numMenus> suggestions;
};
