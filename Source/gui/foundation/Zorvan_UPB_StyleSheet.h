#pragma once

#include "gui/foundation/TK_ValueTreeListener.h"
#include "gui/foundation/UPB_StyleSheet.h"

#include <memory>

// The browser colours of this instrument: the highlight follows the settings' "EditorSkin" by itself.
class Zorvan_UPB_StyleSheet : public UPB_StyleSheet
{
public:
    explicit Zorvan_UPB_StyleSheet(std::shared_ptr<juce::ValueTree> settings);

    juce::Colour getColour1() override { return highlightColour; }
    juce::Colour getColour3() override { return colour2; }

    static juce::Colour highlightForSkin(int skin, juce::Colour otherwise);

private:
    void skinChanged(juce::ValueTree& tree, const juce::Identifier& property);

    // Held so that the tree outlives the listener.
    std::shared_ptr<juce::ValueTree> settingsTree;
    juce::Colour highlightColour{0xfffe5000};
    TK_ValueTreeListener skinListener;
};
