#pragma once

#include "gui/foundation/TK_ValueTreeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

class MidiCCManager;

/**
    MIDI learn on a control, mixed into every learnable control. The control's name is its parameter ID.
    The mix-in follows the MIDI-CC manager's "MIDICC" tree: it keeps the controller mapped to the control,
    and while learning is on it lays a transparent overlay over the control. A click on the overlay makes
    the control the learn target (its number turns blue), a double click removes its mapping. The control's
    look-and-feel draws the number with drawMidiCCOverlay while learning is on.
*/
class TK_MidiMappable_GUI_Base : public juce::ComponentListener
{
public:
    class Overlay : public juce::Component
    {
    public:
        explicit Overlay(TK_MidiMappable_GUI_Base& owner);

        void setHighlighted(bool shouldBeHighlighted);
        bool isHighlighted() const noexcept { return highlighted; }

        void mouseDoubleClick(const juce::MouseEvent&) override;
        void focusGained(FocusChangeType cause) override;
        void focusLost(FocusChangeType cause) override;

    private:
        TK_MidiMappable_GUI_Base& mappable;
        bool highlighted = false;
    };

    explicit TK_MidiMappable_GUI_Base(juce::Component& owner);
    ~TK_MidiMappable_GUI_Base() override;

    /** Follows the manager's tree from now on. Call once the control has its name. */
    void setMidiCCManager(MidiCCManager& manager);
    MidiCCManager* getMidiCCManager() const noexcept { return midiCCManager; }

    /** Makes the parameter the target of the next learnt controller. */
    void selectAsLearnTarget(const juce::String& parameterID);

    void setMidiCC(int cc);
    int getMidiCC() const noexcept { return midiCC; }

    /** Whether the manager is learning (false without a manager). */
    bool isMidiLearnActive() const;

    /** The mapped controller ("--" for none) on a grey veil, blue when this control is the learn target.
        The font shrinks until the number fits the area's width, but not below minimumFontHeight. */
    void drawMidiCCOverlay(juce::Graphics& g, juce::Rectangle<float> area, float fontHeight);
    static constexpr float minimumFontHeight = 4.0f;
    /** The font height drawMidiCCOverlay uses for that text in that width. */
    static float fitFontHeight(const juce::String& text, float width, float fontHeight);

    /** Removes the control's mapping while learning (the overlay's double click). */
    void removeMappingWhileLearning();

    Overlay& getOverlay() noexcept { return overlay; }

    void componentMovedOrResized(juce::Component& component, bool wasMoved, bool wasResized) override;

private:
    void onMappingTreeChanged(juce::ValueTree& tree, const juce::Identifier& property);
    juce::String controlName() const { return ownerComponent.getName(); }
    bool isThisControl(const juce::ValueTree& mapping) const;

    int midiCC = -1;
    juce::Component& ownerComponent;
    TK_ValueTreeListener treeListener;
    MidiCCManager* midiCCManager = nullptr;
    Overlay overlay;

    JUCE_DECLARE_NON_COPYABLE(TK_MidiMappable_GUI_Base)
};
