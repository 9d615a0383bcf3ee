#pragma once

#include "gui/browser/TKJuce_UPB_AlertManager.h"
#include "gui/foundation/AttachedImageSwitch.h"
#include "gui/foundation/MacroKnob.h"
#include "gui/foundation/TKJuce_ImageButton.h"
#include "gui/foundation/TKJuce_ImageSwitch.h"
#include "gui/foundation/TK_Alert_LF.h"
#include "gui/editor/Zorvan_Panel_With_Modded_Params.h"
#include "patches/TKJuce_UniversalPatchManager.h"

#include <array>
#include <memory>

/**
    The four macros with their drag handles and destination read-outs, pan spread and mode, the output
    level, and MIDI learn: the learn switch and, while learning, the button that clears every mapping.

    Owns "MacroGUIState", whose "coronasAreVisible" tells every slider which macro's coronas to draw; a
    macro's movement, a click on its area or a patch change shows them, and they go ten seconds after the
    last such event.
*/
class Zorvan_XMod_Panel;

class Zorvan_Macros_Panel : public Zorvan_Panel_With_Modded_Params,
                            public juce::ValueTree::Listener,
                            public juce::Timer,
                            public TKJuce_UniversalPatchManager::Listener
{
public:
    static constexpr int coronaTimeoutMs = 10000;

    Zorvan_Macros_Panel(juce::AudioProcessorValueTreeState& parameters, juce::Component& editor,
                        Zorvan_XMod_Panel& xmodPanel, TKJuce_UPB_AlertManager& alertManager);
    ~Zorvan_Macros_Panel() override;

    void showMacroCoronas(int macro);
    juce::ValueTree& getMacroGUIState() noexcept { return macroGUIState; }

    void mouseDown(const juce::MouseEvent& e) override;
    void paint(juce::Graphics&) override {}
    void resized() override;
    void updateSkin(StyleSheet2::Skin skin) override;
    void setEditorTransform(juce::AffineTransform transform) override;
    void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property) override;
    void timerCallback() override;
    void patchChanged(TKJuce_UniversalPatchManager&) override;

    juce::ValueTree macroGUIState;
    std::array<std::unique_ptr<MacroKnob>, 4> macroKnobs;
    TK_ModdedComponentWrapper panSpreadKnob;
    Zorvan_PanSpreadKnob_LookAndFeel panSpreadLookAndFeel;
    AttachedImageSwitch panModeSwitch;
    TK_ModdedComponentWrapper outputAmpKnob;
    TKJuce_ImageSwitch learnSwitch;
    TKJuce_ImageButton clearMappingsButton;
    juce::ImageComponent clearLabel;

private:
    void initialiseValueTreeListeners();
    void initialiseMidiCCCallbacks();
    void askToClearMappings();

    juce::ValueTree midiCCTree;
    TK_Alert_LF alertLookAndFeel;
    TKJuce_UPB_AlertManager* alertManager;
    TKJuce_UniversalPatchManager* patchManager = nullptr;

    JUCE_DECLARE_NON_COPYABLE(Zorvan_Macros_Panel)
};
