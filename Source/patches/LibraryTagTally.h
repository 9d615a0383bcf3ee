#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <vector>

// What the save form lists of a library: the tags of its four columns (collection, category, types,
// timbres) and the values of its five suggestion menus (author, the four macro labels). Each list holds
// its values once, in the order of the first entry that carries them, and within an entry the numbered
// properties of types and timbres in number order. Tags leave out empty texts and "Init"; suggestions
// leave out empty texts only. One walk over the entries gathers all nine lists: a library of thousands of
// patches was otherwise walked once for each. A read of the library gathers them on its own thread
// (TKJuce_UPB_MDL_Manager::Lookups).
class LibraryTagTally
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
    // The numbered tags of a patch the form reads: as many as it saves.
    static constexpr int numberedTags = 10;

    static LibraryTagTally ofLibrary(const juce::ValueTree& library);
    static LibraryTagTally ofEntries(const juce::Array<juce::ValueTree>& entries);
    // One column's tags as ofLibrary gathers them: property (collection, category) or property0 ..
    // property9 (types, timbres, multi).
    static std::vector<juce::String> tagsOf(const juce::ValueTree& library, const juce::Identifier& property,
                                            bool multi);
    // The properties of an entry a column reads its tags from: the numbered ones of a multi-tag property,
    // else the property itself.
    static std::vector<juce::Identifier> keysOf(const juce::Identifier& property, bool multi);

    bool operator==(const LibraryTagTally& other) const
    {
        return tags == other.tags && suggestions == other.suggestions;
    }

    std::array<std::vector<juce::String>, numColumns> tags;
    std::array<std::vector<juce::String>, numMenus> suggestions;
};
