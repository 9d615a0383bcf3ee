#pragma once

#include "gui/editor/MessageThreadRefresh.h"
#include "gui/editor/Zorvan_Effect_Panel_Base.h"
#include "gui/editor/Zorvan_Panel_With_Modded_Params.h"
#include "gui/foundation/TKJuce_ReverbPresetDisplay.h"

/**
    The reverb: seven knobs, the effect's bypass light and lock, and the display of its five built-in
    presets. The preset is no host parameter but "ReverbPreset" of "processor_data" (0 to 4; the display
    shows 1 to 5), which the processor applies to the reverb's parameters; the display follows that
    property whoever sets it (undo, another editor, a restored project), on the message thread.
*/
class Zorvan_Reverb_Panel : public Zorvan_Panel_With_Modded_Params, public Zorvan_Effect_Panel_Base
{
public:
    Zorvan_Reverb_Panel(juce::AudioProcessorValueTreeState& parameters, juce::Component& editor,
                        Zorvan_XMod_Panel& xmodPanel, juce::ValueTree& effectData);
    ~Zorvan_Reverb_Panel() override;

    void paint(juce::Graphics&) override {}
    void resized() override;
    void updateSkin(StyleSheet2::Skin skin) override;
    void setEditorTransform(juce::AffineTransform transform) override;

    void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeRedirected(juce::ValueTree& tree) override;

    TK_ModdedComponentWrapper sizeKnob;
    TK_ModdedComponentWrapper dampingKnob;
    TK_ModdedComponentWrapper decayKnob;
    TK_ModdedComponentWrapper preDelayKnob;
    TK_ModdedComponentWrapper modFrequencyKnob;
    TK_ModdedComponentWrapper modDepthKnob;
    TK_ModdedComponentWrapper mixKnob;
    TKJuce_ReverbPresetDisplay presetDisplay;

private:
    void showStoredPreset();
    void storeChosenPreset();

    juce::ValueTree& data;
    MessageThreadRefresh presetRefresh{[this] { showStoredPreset(); }};

    JUCE_DECLARE_NON_COPYABLE(Zorvan_Reverb_Panel)
};
