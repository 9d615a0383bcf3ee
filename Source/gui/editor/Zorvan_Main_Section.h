#pragma once

#include "gui/editor/EditorPanels.h"
#include "gui/editor/TK_SVG_Button.h"
#include "gui/editor/Zorvan_Preset_Component.h"
#include "gui/foundation/ScaledImageCache.h"

class Zorvan3AudioProcessor;

// Everything of the editor below the effects strip: the patch browser over the seven synth panels, the
// preset bar, the keyboard, the global and macros panels, and the cog that opens the settings.
class Zorvan_Main_Section : public Zorvan_GUI_Base, public juce::ValueTree::Listener
{
public:
    static constexpr int designTop = 400;
    static constexpr int designHeight = 1652;

    // visibleAlerts: the editor-wide alerts, through which questions appear while the browser is closed.
    Zorvan_Main_Section(juce::AudioProcessorValueTreeState& parameters, juce::Component& designSpace,
                        Zorvan3AudioProcessor& processor, std::shared_ptr<juce::ValueTree> settings,
                        Zorvan_XMod_Panel& xmodPanel, TKJuce_UPB_AlertManager& visibleAlerts);
    ~Zorvan_Main_Section() override;

    // Opens the settings in a window of its own on the desktop, in place of an earlier one. Closing it only
    // hides it; the section keeps it until the next opening or until the editor closes.
    void openSettingsDialog();

    void paint(juce::Graphics& g) override;
    void resized() override;
    void updateSkin(StyleSheet2::Skin skin) override;
    void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property) override;

    TKJuce_UniversalPatchBrowser& getPatchBrowser() { return patchBrowser; }
    Zorvan_Preset_Component& getPresetBar() { return presetBar; }
    Zorvan_Parameter_Display& getParameterDisplay() { return presetBar.getParameterDisplay(); }
    Zorvan_Macros_Panel& getMacrosPanel() { return macrosPanel; }
    Zorvan_Global_Effect_Panel& getGlobalPanel() { return globalPanel; }
    TK_SVG_Button& getCogButton() { return cogButton; }
    juce::DialogWindow* getSettingsWindow() const { return settingsWindow.get(); }

    // The panel places, for the layout's tests.
    Zorvan_SubOsc_Panel& getSubOscPanel() { return subOscPanel; }
    Zorvan_VCO_Panel& getVco1Panel() { return vco1Panel; }
    Zorvan_VCO_Panel& getVco2Panel() { return vco2Panel; }
    Zorvan_SampleHold_LFO_Panel& getSampleHoldPanel() { return sampleHoldPanel; }
    Zorvan_Env_Panel& getEnvPanel() { return envPanel; }
    Zorvan_Mixer_Filter_Panel& getMixerFilterPanel() { return mixerFilterPanel; }
    Zorvan_Keyboard_Panel& getKeyboardPanel() { return keyboardPanel; }

    // The copies of the background held (for tests).
    const ScaledImageCache& getBackgroundCopies() const { return backgroundCopies; }

private:
    void setBrowserOpen(bool open);

    Zorvan3AudioProcessor& processor;
    std::shared_ptr<juce::ValueTree> settings;
    TKJuce_UPB_AlertManager& visibleAlerts;
    juce::Image background;
    // The background at the window's scale. A repaint of part of the window can place it a rounding's width
    // from where a whole one does, which takes an exact copy of its own: the copies last drawn (two or three
    // places, of the last size or skin too) stay, so that painting as before resamples nothing.
    ScaledImageCache backgroundCopies{std::numeric_limits<std::size_t>::max(), 0.0f, 6};
    TKJuce_UniversalPatchBrowser patchBrowser;
    Zorvan_SubOsc_Panel subOscPanel;
    Zorvan_VCO_Panel vco1Panel;
    Zorvan_VCO_Panel vco2Panel;
    Zorvan_SampleHold_LFO_Panel sampleHoldPanel;
    Zorvan_Env_Panel envPanel;
    Zorvan_Mixer_Filter_Panel mixerFilterPanel;
    Zorvan_Global_Effect_Panel globalPanel;
    Zorvan_Preset_Component presetBar;
    Zorvan_Keyboard_Panel keyboardPanel;
    Zorvan_Macros_Panel macrosPanel;
    TK_SVG_Button cogButton{"button"};
    std::unique_ptr<juce::DialogWindow> settingsWindow;

    JUCE_DECLARE_NON_COPYABLE(Zorvan_Main_Section)
};
