#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class MacroManager;

/**
    The values a parameter plays at now, which can lie above or below the value the host sees: the macros
    add their offsets to it (each voice's own, for a per-voice parameter), and its XMod LFO and envelope
    move it further while a note sounds.

    Reads only what any thread may read: the host parameters' atomic values, the offsets the macro handles
    have written (atomics) and the handles' fixed combine rules. The registry of handles is fixed after
    construction.
*/
class PlayedValues
{
public:
    PlayedValues(const juce::AudioProcessorValueTreeState& tree, const MacroManager& macros);

    /** The lowest and highest value, in the parameter's real units, that the host value takes with the
        macro offsets its handles carry now. An unknown ID gives an empty range at 0. */
    juce::Range<float> withMacros(const juce::String& parameterID) const;

    /** The highest value the parameter can reach: its highest value with macros, moved up by the largest
        modulation its XMod LFO and envelope can add (depth, amount and velocity sensitivity, each with
        its own macro offsets), by the combine rule of its handle, within its range. */
    float highest(const juce::String& parameterID) const;

    /** The largest size of the modulation sum of a parameter's LFO and envelope. */
    float modulationReach(const juce::String& parameterID) const;

private:
    float largestMagnitude(const juce::String& parameterID) const;

    const juce::AudioProcessorValueTreeState& tree;
    const MacroManager& macros;
};
