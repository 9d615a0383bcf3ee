#pragma once

#include "gui/foundation/AttachedImageSwitch.h"
#include "gui/foundation/SliderAttachment.h"
#include "gui/foundation/StyleSheet2.h"
#include "gui/foundation/TK_FilmStripComponentWrapper.h"
#include "gui/foundation/TK_ModdedComponentWrapper.h"
#include "gui/foundation/ToggleButtonLooks.h"
#include "gui/foundation/Zorvan_LargeKnob_LookAndFeel.h"
#include "gui/foundation/Zorvan_RockerSwitchLookAndFeel.h"
#include "gui/foundation/Zorvan_Slider_LookAndFeel.h"
#include "gui/foundation/Zorvan_SmallKnob_LookAndFeel.h"
#include "parameters/EditHistory.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

class MidiCCManager;

/**
    Base of the editor's main component, its sections and every panel. It owns the panel's copies of the
    skinned look-and-feels, binds controls to host parameters (named after the parameter, learnable by MIDI,
    with macro coronas for the registered sliders), converts layouts written in the editor's design
    coordinates into its own, and passes skin changes on to its looks and to the panel's updateSkin.

    Controls use the looks by pointer: a panel's controls go (or get other looks) before the base's looks.
*/
class Zorvan_GUI_Base : public juce::Component
{
public:
    static inline const juce::Identifier macroGUIStateType{"MacroGUIState"};

    // The row height of a value display's popup menu: 50 design units through the editor's transform, so the
    // menu is as large as the window it belongs to.
    static float popupItemHeight(const juce::AffineTransform& editorTransform)
    {
        float x = 50.0f, y = 50.0f;
        editorTransform.transformPoint(x, y);
        return y;
    }

    Zorvan_GUI_Base(juce::AudioProcessorValueTreeState& parameters, juce::Component& reference);
    ~Zorvan_GUI_Base() override;

    void paint(juce::Graphics&) override {}

    // Binding. Each shows and adds the control, names it after the parameter and
    // (re)creates its attachment with the parameter tree's undo manager. An ID
    // that names no parameter binds nothing.
    virtual void initialiseSlider(TK_ModdedComponentWrapper& wrapper, const juce::String& parameterID);
    virtual void initialiseMappableSlider(TK_FilmStripComponentWrapper& wrapper, juce::String parameterID);
    void addImageSwitch(AttachedImageSwitch& holder, const juce::String& parameterID, bool inverted);
    void addOnOffSwitch(AttachedImageSwitch& holder, const juce::String& parameterID, bool inverted);
    void addRockerSwitch(AttachedImageSwitch& holder, const juce::String& parameterID, bool inverted);
    void addSliderWithAttachment(juce::Slider& slider, std::unique_ptr<SliderAttachment>& holder,
                                 juce::String parameterID);

    /** Lets every registered slider follow the macros panel's "MacroGUIState";
     * other trees are ignored. */
    void setMacroGUIState(juce::ValueTree& state);

    /** The skin for the panel's style sheet and its ten looks, then updateSkin,
     * then a repaint. */
    void setSkin(StyleSheet2::Skin skin);
    virtual void updateSkin(StyleSheet2::Skin) {}
    virtual void setEditorTransform(juce::AffineTransform) {}

    // Areas in the panel's coordinates from the reference component's (the
    // editor's design space).
    juce::Rectangle<int> getLocalAreaFromReference(int x, int y, int width, int height) const;
    juce::Rectangle<int> getCentredLocalArea(juce::Point<int> centre, int width, int height) const;
    juce::Rectangle<int> getCentredArea31x31(juce::Point<int> centre) const;
    juce::Rectangle<int> getCentredArea39x39(juce::Point<int> centre) const;
    juce::Rectangle<int> getCentredArea41x61(juce::Point<int> centre) const;
    juce::Rectangle<int> getCentredArea43x43(juce::Point<int> centre) const;
    juce::Rectangle<int> getCentredArea73x298(juce::Point<int> centre) const;
    juce::Rectangle<int> getCentredArea73x340(juce::Point<int> centre) const;
    juce::Rectangle<int> getCentredArea77x61(juce::Point<int> centre) const;
    juce::Rectangle<int> getCentredArea89x101(juce::Point<int> centre) const;
    juce::Rectangle<int> getCentredArea91x91(juce::Point<int> centre) const;
    juce::Rectangle<int> getCentredArea131x131(juce::Point<int> centre) const;

    juce::AudioProcessorValueTreeState& getParameters() const noexcept { return *parameters; }
    // The undo manager the edits of the panel's controls go through (the editor's undo history).
    juce::UndoManager* getUndoManager() const { return EditHistory::undoManagerOf(*parameters); }
    MidiCCManager* getMidiCCManager() const noexcept { return midiCCManager; }
    const std::vector<TKJuce_Slider*>& getRegisteredSliders() const noexcept { return registeredSliders; }
    StyleSheet2& getStyleSheet() noexcept { return styleSheet; }

protected:
    juce::RangedAudioParameter* findParameter(const juce::String& parameterID) const;
    juce::Rectangle<int> areaAround(juce::Point<int> centre, int width, int height, int dx, int dy) const;

    juce::AudioProcessorValueTreeState* parameters;
    MidiCCManager* midiCCManager;
    juce::Component* reference;
    std::vector<TKJuce_Slider*> registeredSliders;
    StyleSheet2 styleSheet;

public:
    Zorvan_Slider_LookAndFeel sliderLookAndFeel;
    Zorvan_XMod_Slider_LookAndFeel xModSliderLookAndFeel;
    Zorvan_SmallKnob_LookAndFeel smallKnobLookAndFeel;
    Zorvan_LargeKnob_LookAndFeel largeKnobLookAndFeel;
    Zorvan_RockerSwitchLookAndFeel rockerSwitchLookAndFeel;
    Zorvan_RockerSwitchLookAndFeel invertedRockerSwitchLookAndFeel;
    Zorvan_OnOffRockerSwitchLookAndFeel onOffRockerSwitchLookAndFeel;
    Zorvan_OnOffRockerSwitchLookAndFeel invertedOnOffRockerSwitchLookAndFeel;
    SquareToggleButtonLookAndFeel squareToggleLookAndFeel;
    RectangleToggleButtonLookAndFeel rectangleToggleLookAndFeel;

private:
    JUCE_DECLARE_NON_COPYABLE(Zorvan_GUI_Base)
};
