#pragma once

#include "gui/foundation/TKJuce_PopupDisplay.h"

class TK_MacroProcessorParameter;

// Under each macro knob: how many parameters the macro drives. A click shows that macro's coronas on the
// sliders it drives and offers a menu with one entry per destination ("VCFFreq (50%)") whose sub-menu item
// "Remove" removes that mapping.
class Zorvan_Macro_Display : public TKJuce_PopupDisplay, public juce::ValueTree::Listener
{
public:
    static inline const juce::Identifier coronasAreVisible{"coronasAreVisible"};

    // The macro and the macros panel's GUI state both outlive the display.
    Zorvan_Macro_Display(TK_MacroProcessorParameter* macro, juce::ValueTree* macroGUIState);
    ~Zorvan_Macro_Display() override;

    // Lists the macro's mappings in the menu and counts them; starts listening to the mapping tree.
    void rebuildDestinationList();
    // Adds a destination's entry to the menu and counts it.
    void appendPopupMenu(const juce::String& id, const juce::String& percent);

    int getDestinationCount() const noexcept { return destinationCount; }
    // The macro's number, 1 to 4, as "coronasAreVisible" names it.
    int getMacroNumber() const;

    void mouseDown(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

    void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier&) override {}
    void valueTreeChildAdded(juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved(juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeRedirected(juce::ValueTree& tree) override;

private:
    static juce::String percentText(const juce::ValueTree& mapping);

    TK_MacroProcessorParameter* const macro;
    int destinationCount = 0;
    juce::ValueTree* const macroGUIState;

    JUCE_DECLARE_NON_COPYABLE(Zorvan_Macro_Display)
};
