#pragma once

#include "gui/foundation/AsyncAudioParameterListener.h"
#include "gui/foundation/TK_MidiMappable_GUI_Base.h"
#include "gui/foundation/UserSlider.h"
#include "parameters/EditHistory.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class TK_MacroProcessorParameter;

/**
    The slider and knob of every synth and effect panel; its name is its parameter ID.

    Besides a framework slider it is a macro drop target (a macro dragged onto it becomes its one macro, and
    the slider blinks to confirm), a macro-amount editor (dragging with the macro-amount modifier changes the
    amounts of its macros instead of its value), a stepped tuner (with the stepped-tune modifier held at the
    press a drag moves in whole units), a tempo-synced time control (values snap to beat lengths while the
    synth follows the host tempo; Shift bypasses the snap), and a MIDI-learnable control. It carries what its
    look-and-feel draws around it: macro coronas, the X-mod modulation depth and the drop blink.
*/
class TKJuce_Slider : public UserSlider,
                      public juce::DragAndDropTarget,
                      public juce::ValueTree::Listener,
                      public juce::Timer,
                      public TK_MidiMappable_GUI_Base
{
public:
    // The items of the "macroAmountAdjustmentModifier" and "steppedVcoTuneModifier" settings.
    enum Modifiers : int
    {
        cmdCtrl = 0,
        rightClick = 1,
        alt = 2
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void sliderMouseDown(TKJuce_Slider*) {}
        virtual void sliderMacroAssigned(TKJuce_Slider*) {}
    };

    using ModifierTest = std::function<bool(const juce::ModifierKeys&)>;
    static inline const juce::Identifier coronasAreVisible{"coronasAreVisible"};
    static constexpr int numMacros = 4;
    static constexpr int blinkIntervalMs = 100;

    explicit TKJuce_Slider(juce::Image thumbImage = {});
    ~TKJuce_Slider() override;

    using juce::Slider::addListener;
    using juce::Slider::removeListener;
    void addListener(Listener* listener) { listeners.add(listener); }
    void removeListener(Listener* listener) { listeners.remove(listener); }

    // The tree that holds this slider's parameter and the four macros.
    virtual void setValueTreeState(juce::AudioProcessorValueTreeState* tree);

    static void setModifier(Modifiers m, ModifierTest& test);
    void setMacroAmountModifier(int m) { setModifier(static_cast<Modifiers>(m), macroAmountModifierTest); }
    void setSteppedTuneModifier(int m) { setModifier(static_cast<Modifiers>(m), steppedTuneModifierTest); }
    // Where the mouse handlers read the modifier keys held at the moment: the real-time state unless a test
    // injects its own.
    void setModifierSource(std::function<juce::ModifierKeys()> source) { modifierSource = std::move(source); }

    // The first argument is not used: the slider becomes a timebase slider.
    void setIsTimebaseSlider(bool, std::vector<float> beatValues, bool followTempoMode);
    // While following the tempo the slider's drags stand on beat values; the value it holds stays as it is.
    void setFollowsHostTempo(bool follows);
    // While following the tempo: moves the parameter's present value to the nearest beat value, through the
    // attachment. Only for what the user asks: switching tempo following on, a patch load that switches it
    // on. Nothing while an undo or redo gives back the values of its step, or while a project comes back.
    void snapToBeatValue();
    bool getFollowsHostTempo() const noexcept { return followsHostTempo; }
    // Whether the slider follows "DontTrackHostTempo" (the time sliders; the LFO rate follows "LFOSync").
    bool followsHostTempoMode() const noexcept { return followsTempoMode; }
    void enableSteppedTune() noexcept { steppedTuneEnabled = true; }

    void setMacroGUIState(juce::ValueTree& state);
    void setThumbImage(juce::Image image);
    const juce::Image& getThumbImage() const noexcept { return thumbImage; }
    // "Slider Glow-99.png", a strip of 99 frames side by side that no look draws at present.
    const juce::Image& getGlowImage() const noexcept { return glowImage; }
    static constexpr int glowFrames = 99;
    int getGlowFrameWidth() const { return glowImage.getWidth() / glowFrames; }

    void setLfoModDepth(float depth);
    void setEnvModAmount(float amount);
    float getModulationDepth() const noexcept { return modulationDepth; }

    void setMacroAssigned(int macroIndex, bool assigned);
    void setMacroAmount(int macroIndex, float amount);
    bool isMacroAssigned(int macroIndex) const { return macroAssigned[static_cast<size_t>(macroIndex)]; }
    float getMacroAmount(int macroIndex) const { return macroAmount[static_cast<size_t>(macroIndex)]; }
    bool hasMacroAssignment() const;
    float getTotalMacroAmount() const;

    void removeMacroAssignment(const juce::String& macroID);
    // Every macro's mapping of the slider's parameter goes, as one undo step (the modifier double-click).
    void removeAllMacroAssignments();
    // Maps the parameter to the macro alone, as one undo step.
    void assignToMacro(const juce::String& macroID);
    void showCoronaForMacro(const juce::String& macroID);
    void setCoronaVisible(bool visible);
    bool isCoronaVisible() const noexcept { return coronaVisible; }
    bool isDropBlinking() const noexcept { return dropBlink; }

    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;
    void mouseDoubleClick(const juce::MouseEvent&) override;
    void modifierKeysChanged(const juce::ModifierKeys&) override;
    void focusGained(FocusChangeType) override;
    void focusLost(FocusChangeType) override;
    double snapValue(double attemptedValue, DragMode) override;

    bool isInterestedInDragSource(const SourceDetails&) override { return true; }
    void itemDragEnter(const SourceDetails&) override;
    void itemDragMove(const SourceDetails&) override {}
    void itemDragExit(const SourceDetails&) override;
    void itemDropped(const SourceDetails&) override;

    void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier&) override;
    void timerCallback() override;

    // Set by the wrapper that binds the parameter's X-mod listeners.
    bool isXModulated = false;
    // This slider's parameter is the one the X-mod panel edits (set by the parameter display).
    bool isXModTarget = false;
    // The X-mod focus marks are shown (switched by the editor).
    bool showXModFocus = false;
    // The thumb as last drawn, written by the look-and-feel; a press outside it does not move the slider.
    juce::Rectangle<float> thumbArea;
    // Where a knob as last drawn differs from the same knob at any other value (its turning frame), written
    // by the look-and-feel; empty when the look does not tell.
    juce::Rectangle<int> turningArea;

    const juce::StringArray macroIDs{"macro1", "macro2", "macro3", "macro4"};

protected:
    juce::UndoManager* editHistory() const override { return undoManager(); }

private:
    void beginUndoStep();
    // The history of the slider's parameter tree (null without one).
    juce::UndoManager* undoManager() const;
    juce::ModifierKeys currentModifiers() const;
    TK_MacroProcessorParameter* getMacro(int macroIndex) const;
    // Whether the macro maps this slider's parameter now, read from the macro's own mappings.
    bool isMappedTo(int macroIndex) const;
    bool anyMacroMapped() const;
    int macroIndexOf(const juce::String& macroID) const;
    void updateModulatedPosition();
    double dragProportion(const juce::MouseEvent&);
    void endBlink();

    juce::ListenerList<Listener> listeners;
    std::unique_ptr<juce::Slider::ScopedDragNotification> macroDragNotification;
    float lfoModDepth = 0.0f;
    float envModAmount = 0.0f;
    float modulationDepth = 0.0f;
    std::array<bool, numMacros> macroAssigned{};
    std::array<float, numMacros> macroAmount{};
    bool dropBlink = false;
    juce::AudioProcessorValueTreeState* valueTreeState = nullptr;
    juce::Image thumbImage;
    juce::Image glowImage;
    juce::Point<float> pressPosition, lastDragPosition;
    double baseValue = 0.0;
    double lastDragProportion = 0.0;
    // A handle of its own on the macros panel's tree: sections built before that panel outlive it.
    juce::ValueTree macroGUIState;
    bool coronaVisible = false;
    int blinkCount = 0;
    bool steppedTuneEnabled = false;
    // A drag in whole units: the stepped-tune modifier was held at the press. The parameter's own range is
    // never changed for it, so a lost release cannot leave the parameter snapped to semitones.
    bool steppedDrag = false;
    // A press outside the thumb: its drag and release are ignored as well.
    bool pressIgnored = false;
    // The user's action of the press under way: its drag and release belong to it.
    bool isTimebaseSlider = false;
    bool followsHostTempo = false;
    bool followsTempoMode = false;
    Tarvik::AsyncAudioParameterListener tempoModeListener;
    std::vector<float> beatValues;
    ModifierTest steppedTuneModifierTest = [](const juce::ModifierKeys&) { return false; };
    ModifierTest macroAmountModifierTest = [](const juce::ModifierKeys&) { return false; };
    std::function<juce::ModifierKeys()> modifierSource;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TKJuce_Slider)
};
