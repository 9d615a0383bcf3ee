/*
 * Builds a macro's knob from its film-strip picture, drag handle and display, looking up the
 * macro's parameter while the members are constructed.
 */
#include "gui/foundation/MacroKnob.h"

#include "gui/foundation/DataArchive.h"
#include "parameters/TK_MacroProcessorParameter.h"

namespace
{
TK_MacroProcessorParameter* macroParameter(juce::AudioProcessorValueTreeState& parameters, int index)
{
    // The index counts from 0 and the IDs from 1: index 2 finds "macro3". A missing parameter, or
    // one of another class, gives null.
    auto* macro =
        dynamic_cast<TK_MacroProcessorParameter*>(parameters.getParameter("macro" + juce::String(index + 1)));
    jassert(macro != nullptr);
    return macro;
}
} // namespace

MacroKnob::MacroKnob(juce::AudioProcessorValueTreeState& parameters, juce::ValueTree* macroGUIState,
                     int index)
    : TK_FilmStripComponentWrapper(DataArchive::shared().getImage("Z3_effects_knob.png"), numFrames, false)
    , dragHandle(macroGUIState)
    , display(macroParameter(parameters, index), macroGUIState)
{
}

// The value listener, the display, the drag handle, then the film strip.
MacroKnob::~MacroKnob() = default;
