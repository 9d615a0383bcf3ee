#pragma once

#include "gui/foundation/AsyncAudioParameterListener.h"
#include "gui/foundation/MacroDraggable.h"
#include "gui/foundation/TK_FilmStripComponentWrapper.h"
#include "gui/foundation/Zorvan_Macro_Display.h"

#include <juce_audio_processors/juce_audio_processors.h>

/**
    One macro of the macros panel: its film-strip knob, the drag handle that assigns the macro to the
    parameter controls, and the display of its destinations. The macros panel binds the knob, gives the handle
    its macro ID, lays them out within hotArea and attaches valueListener.
*/
class MacroKnob : public TK_FilmStripComponentWrapper
{
public:
    static constexpr int numFrames = 127;

    /** index 0..3 for "macro1" .. "macro4"; the GUI state must outlive the knob.
     */
    MacroKnob(juce::AudioProcessorValueTreeState& parameters, juce::ValueTree* macroGUIState, int index);
    ~MacroKnob() override;

    MacroDraggable dragHandle;
    Zorvan_Macro_Display display;
    juce::Rectangle<int> hotArea;
    Tarvik::AsyncAudioParameterListener valueListener;

private:
    JUCE_DECLARE_NON_COPYABLE(MacroKnob)
};
