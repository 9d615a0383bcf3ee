/*
 * Keeps the highlight colour in step with the skin property of a settings tree and calls
 * onColoursChanged after each change of it.
 */
#include "gui/foundation/Zorvan_UPB_StyleSheet.h"

#include "gui/foundation/EditorSkin.h"

Zorvan_UPB_StyleSheet::Zorvan_UPB_StyleSheet(std::shared_ptr<juce::ValueTree> settings)
    : settingsTree(std::move(settings))
    , skinListener(*settingsTree)
{
    skinListener.onPropertyChanged = [this](juce::ValueTree& tree, const juce::Identifier& property)
    { skinChanged(tree, property); };
    // The listener hears later changes only, so the present skin is read once here.
    skinChanged(*settingsTree, EditorSkin::id);
}

juce::Colour Zorvan_UPB_StyleSheet::highlightForSkin(int skin, juce::Colour otherwise)
{
    switch (skin)
    {
    case 0:
        return juce::Colour(0xffb8d7db);
    case 1:
        return juce::Colour(0xff998a46);
    case 2:
        return juce::Colour(0xfffe5000);
    default:
        return otherwise;
    }
}

void Zorvan_UPB_StyleSheet::skinChanged(juce::ValueTree& tree, const juce::Identifier& property)
{
    if (property != EditorSkin::id)
        return;
    // The present colour is the fallback, so an unknown skin number leaves it as it was.
    highlightColour = highlightForSkin(EditorSkin::read(tree), highlightColour);
    if (onColoursChanged)
        onColoursChanged();
}
