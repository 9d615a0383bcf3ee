#pragma once

#include "gui/foundation/AsyncAudioParameterListener.h"
#include "gui/foundation/AttachedDisplays.h"
#include "gui/foundation/AttachedImageSwitch.h"
#include "gui/foundation/TKJuce_ImageButton.h"
#include "gui/foundation/TKJuce_ImageSwitch.h"
#include "gui/foundation/TK_ValueTreeListener.h"
#include "gui/foundation/Zorvan_GUI_Base.h"

#include <array>
#include <memory>

/**
    The synthesiser's global controls: the four keyboard modes, polyphony, tempo and A440 read-outs, the
    switch between host tempo and milliseconds, hold, vintage, and the undo and redo of the editor's history.

    The tempo read-out shows "GlobalTempo" of "processor_data", the tempo the engine runs at: in a plug-in
    that is the host's, so the read-out only shows it; the stand-alone program has no host and lets the
    user set it.
*/
class Zorvan_XMod_Panel;

class Zorvan_Global_Effect_Panel : public Zorvan_GUI_Base
{
public:
    // As the main section builds it (the panel has no modulatable control of its own).
    Zorvan_Global_Effect_Panel(juce::AudioProcessorValueTreeState& tree, juce::Component& editor,
                               Zorvan_XMod_Panel&, juce::ValueTree& data)
        : Zorvan_Global_Effect_Panel(tree, editor, data)
    {
    }
    Zorvan_Global_Effect_Panel(juce::AudioProcessorValueTreeState& parameters, juce::Component& editor,
                               juce::ValueTree& processorData, bool standalone = runsAsStandalone());
    ~Zorvan_Global_Effect_Panel() override;

    void resized() override;

    static bool runsAsStandalone();

    juce::ValueTree& processorData;
    TK_ValueTreeListener processorDataListener;
    AttachedDisplay polyphonyDisplay;
    TKJuce_TempoDisplay tempoDisplay;
    AttachedImageSwitch trackTempoSwitch;
    Tarvik::AsyncAudioParameterListener trackTempoListener;
    AttachedImageSwitch holdSwitch;
    TKJuce_ImageButton undoButton;
    TKJuce_ImageButton redoButton;
    TK_ModdedComponentWrapper vintageKnob;
    Tarvik::AsyncAudioParameterListener keyboardModeListener;

    struct KeyboardModeSwitch
    {
        KeyboardModeSwitch(juce::Image on, juce::Image off, int mode)
            : button(std::move(on), std::move(off))
            , index(mode)
        {
        }
        TKJuce_ImageSwitch button;
        int index;
    };
    // From left to right the keyboard modes 3 (poly), 0 (mono), 2 (duo), 1 (legato).
    std::array<std::unique_ptr<KeyboardModeSwitch>, 4> keyboardModeSwitches;
    AttachedDisplay a440Display;

    static constexpr std::array<int, 4> keyboardModeOrder{3, 0, 2, 1};

private:
    void initialiseKeyboardModeSwitches();
    void bindTempoDisplay(bool standalone);

    JUCE_DECLARE_NON_COPYABLE(Zorvan_Global_Effect_Panel)
};
