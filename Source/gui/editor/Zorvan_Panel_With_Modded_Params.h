#pragma once

#include "gui/foundation/Zorvan_GUI_Base.h"

class Zorvan_XMod_Panel;

/**
    Base of every panel whose sliders and knobs belong to X-modulatable parameters. Binding a wrapped
    control here also shows the parameter's X-mod activity on it (its "LfoDepth" and "EnvAmp" settings) and
    makes a drag on it select the parameter in the X-mod panel, which then edits that parameter's settings.

    The X-mod panel is the editor's; it outlives every panel that refers to it.
*/
class Zorvan_Panel_With_Modded_Params : public Zorvan_GUI_Base
{
public:
    Zorvan_Panel_With_Modded_Params(juce::AudioProcessorValueTreeState& parameters, juce::Component& editor,
                                    Zorvan_XMod_Panel& xmodPanel);
    ~Zorvan_Panel_With_Modded_Params() override;

    /** The panel base's binding, then drag-selects the X-mod target and follows its X-mod settings. */
    void initialiseSlider(TK_ModdedComponentWrapper& wrapper, const juce::String& parameterID) override;

    /** As initialiseSlider, drawn and dragged as a small knob. */
    virtual void initialiseModulatableKnob(TK_ModdedComponentWrapper& wrapper, juce::String parameterID);

    Zorvan_XMod_Panel& getXModPanel() const noexcept { return xmodPanel; }

protected:
    Zorvan_XMod_Panel& xmodPanel;

private:
    JUCE_DECLARE_NON_COPYABLE(Zorvan_Panel_With_Modded_Params)
};
