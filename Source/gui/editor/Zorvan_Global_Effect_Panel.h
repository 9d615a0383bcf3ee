#pragma once

#include "gui/foundation/AsyncAudioParameterListener.h"
#include "gui/foundation/AttachedDisplays.h"
#include "gui/foundation/AttachedImageSwitch.h"
#include "gui/foundation/TKJuce_ImageButton.h"
#include "gui/foundation/TKJuce_ImageSwitch.h"
#include "gui/foundation/TK_ValueTreeListener.h"
#include "gui/editor/Zorvan_Panel_With_Modded_Params.h"

#include <array>
#include <memory>

/**
    The synthesiser's global controls: the four keyboard modes, polyphony, tempo and A440 read-outs, the
    switch between host tempo and milliseconds, hold, vintage, and the undo and redo of the editor's history.

    A plug-in plays at its host's tempo, and its tempo read-out says "HOST". Only the stand-alone program,
    which has no host, binds the read-out to "GlobalTempo" of "processor_data": it shows the tempo and lets
    the user set it.
*/
class Zorvan_Global_Effect_Panel : public Zorvan_Panel_With_Modded_Params
{
public:
    // standalone: whether the program runs as the stand-alone application (tests choose).
    Zorvan_Global_Effect_Panel(juce::AudioProcessorValueTreeState& parameters, juce::Component& editor,
                               Zorvan_XMod_Panel& xmodPanel, juce::ValueTree& processorData,
                               bool standalone = runsAsStandalone());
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
