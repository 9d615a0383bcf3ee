#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The drag handle of a macro knob, drawn as a four-way arrow. A press shows the coronas of its macro
    ("coronasAreVisible" of the macros panel's GUI state = the macro's number); a drag carries the macro ID
    ("macro1" .. "macro4") to the parameter controls, which take it as a new mapping.
*/
class MacroDraggable : public juce::Component
{
public:
    static inline const juce::Identifier coronasAreVisible{"coronasAreVisible"};

    /** The GUI-state tree that holds "coronasAreVisible"; it must outlive the handle. */
    explicit MacroDraggable(juce::ValueTree* guiState = nullptr,
                            juce::Colour colour = juce::Colour(0xff998a46));

    /** "macro3" gives the number 3. */
    void setMacroID(const juce::String& id);
    const juce::String& getMacroID() const noexcept { return macroID; }
    int getMacroIndex() const noexcept { return macroIndex; }

    void setGUIState(juce::ValueTree* guiState) noexcept { settings = guiState; }
    void setColour(juce::Colour newColour);

    /** What a drag from this handle carries: the macro ID. */
    juce::var getDragDescription() const { return macroID; }

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;

private:
    juce::String macroID;
    int macroIndex = 0;
    juce::ValueTree* settings = nullptr;
    juce::Colour colour;

    JUCE_DECLARE_NON_COPYABLE(MacroDraggable)
};
