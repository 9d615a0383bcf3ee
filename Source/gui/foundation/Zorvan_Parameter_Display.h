#pragma once

#include "gui/foundation/TKJuce_Slider.h"
#include "gui/foundation/TK_Parameter_Display.h"
#include "gui/foundation/TK_Timer.h"
#include "patches/TKJuce_UniversalPatchManager.h"

class MacroManager;
class Zorvan3AudioProcessor;

// The preset bar's read-out: the parameter being changed and its value, a macro amount being dragged, the
// patch just loaded, a hint after a macro was dropped on a slider, or "Patch Quick Saved"; after the
// settings' display time the current patch's name returns. Typing into the value sets the parameter, or
// the macro amount while one is shown; each typed value is one gesture and one undo step.
class Zorvan_Parameter_Display : public TK_Parameter_Display,
                                 public TKJuce_Slider::Listener,
                                 public TKJuce_UniversalPatchManager::Listener,
                                 public juce::ValueTree::Listener
{
public:
    static inline const juce::String welcomeText{"Welcome to Zorvan 3"};
    static inline const juce::String quickSavedText{"Patch Quick Saved"};
    static constexpr int macroHintTimerLength = 5000;
    static constexpr int undoWaitInterval = 10;

    Zorvan_Parameter_Display(juce::AudioProcessorValueTreeState& parameters,
                             Zorvan3AudioProcessor& processor);
    ~Zorvan_Parameter_Display() override;

    void addParameterListeners() override;
    void removeParameterListeners() override;
    void showIdleText() override;
    void handleAsyncUpdate() override;
    void timerCallback() override;

    void patchChanged(TKJuce_UniversalPatchManager&) override;
    void currentPatchOverwritten(TKJuce_UniversalPatchManager&) override;

    void sliderMouseDown(TKJuce_Slider* slider) override;
    void sliderMacroAssigned(TKJuce_Slider* slider) override;
    // Marks the slider as the X-mod panel's target when its parameter is X-modulatable.
    void setActiveSlider(TKJuce_Slider* slider);
    TKJuce_Slider* getActiveSlider() const noexcept { return activeSlider.getComponent(); }

    // Shows how far a macro at the given mapping amount moves the parameter, in the parameter's units.
    void showMacroAmount(const juce::String& parameterID, float amount);
    bool isInMacroAmountMode() const noexcept { return macroAmountMode; }

    void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded(juce::ValueTree& parent, juce::ValueTree& child) override;

    // What the value label runs when the user has typed a value.
    void applyTypedValue();

    const juce::String& getModifierName() const noexcept { return modifierName; }
    TK_Timer& getUndoTimer() noexcept { return undoTimer; }

private:
    juce::String currentPatchNameOrWelcome() const;
    void forEachListenedParameter(const std::function<void(const juce::String&)>& function);

    [[maybe_unused]] Zorvan3AudioProcessor& processor;
    TKJuce_UniversalPatchManager* patchManager;
    MacroManager& macroManager;
    bool macroAmountMode = false;
    TK_Timer undoTimer;
    juce::UndoManager* undoManager;
    juce::Component::SafePointer<TKJuce_Slider> activeSlider;
    juce::String modifierName{"Right"};
    juce::String macroHint{"-Click and drag to adjust macro amount"};

    JUCE_DECLARE_NON_COPYABLE(Zorvan_Parameter_Display)
};
