/*
 * Builds the browser's default view state as a property tree, with the save form's blank input as
 * its child. Each call makes new nodes, so a tree can be changed or given a parent without
 * touching another. The null undo manager in each write keeps these defaults out of any undo
 * history.
 */
#include "gui/browser/BrowserGuiState.h"

namespace BrowserGuiState
{
std::shared_ptr<juce::ValueTree> createGUIProperties(const juce::Array<juce::File>& libraryDirectories)
{
    auto tree = std::make_shared<juce::ValueTree>(GUIProperties);
    // The selection is stored as an array of row numbers, here with one element, even when that is
    // -1 for no row.
    const auto oneRow = [](int row)
    {
        juce::Array<juce::var> rows;
        rows.add(row);
        return juce::var(rows);
    };
    tree->setProperty(addCollectionVisible, false, nullptr);
    tree->setProperty(saveMenuVisible, false, nullptr);
    tree->setProperty(searchBarText, juce::String(), nullptr);
    tree->setProperty(showProgChange, false, nullptr);
    // With fewer than two folders there is no entry 1, so the path stays empty.
    tree->setProperty(
        lastDirectorySaved,
        libraryDirectories.size() >= 2 ? libraryDirectories[1].getFullPathName() : juce::String(), nullptr);
    for (const auto* id : {&colLBState, &catLBState, &typLBState, &timLBState})
        tree->setProperty(*id, oneRow(0), nullptr);
    tree->setProperty(patchLBState, oneRow(-1), nullptr);
    tree->appendChild(createDefaultInputValues(IVT_State), nullptr);
    return tree;
}

juce::ValueTree createDefaultInputValues(const juce::Identifier& type)
{
    juce::ValueTree values(type);
    values.setProperty("name", "Untitled", nullptr);
    values.setProperty("author", juce::String(), nullptr);
    values.setProperty("collection", "Init", nullptr);
    values.setProperty("category", juce::String(), nullptr);
    // Tag names count from 0 (types0 to types9), macro labels from 1. Blank tags are written too,
    // so copying these defaults over a filled form clears its old tags.
    for (int i = 0; i < 10; ++i)
    {
        values.setProperty("types" + juce::String(i), juce::String(), nullptr);
        values.setProperty("timbres" + juce::String(i), juce::String(), nullptr);
    }
    for (int i = 1; i <= 4; ++i)
        values.setProperty("macro_label" + juce::String(i), "Macro " + juce::String(i), nullptr);
    return values;
}
} // namespace BrowserGuiState
