#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace qelt
{
class TimeUnit;
}

/**
    The complete list of the instrument's host parameters: 1090 parameters in 11 groups, in the order that
    fixes the host's parameter indices. Automation and saved projects refer to these indices and IDs, so the
    order, the IDs, the ranges and the defaults must never change.

    Within a group the plain parameters come first; each modulatable parameter follows with its fourteen XMod
    settings right behind it.

    The processor builds the layout once, in its constructor, and hands it with its undo manager and the state
    type "parameter_data" to its juce::AudioProcessorValueTreeState.
*/
class Zorvan3ParameterLayout
{
public:
    /** What the parameters' texts and the macros need of the processor that will own them. Everything named
        here must outlive the parameters. */
    struct Context
    {
        /** The processor's time unit: tempo and display mode of the tempo-based texts, and the XMod settings'
            time unit. */
        qelt::TimeUnit* timeUnit = nullptr;

        /** The processor's undo manager, for the macros' mapping edits. Only its address is kept, so it need
            not be constructed yet. */
        juce::UndoManager* undoManager = nullptr;

        /** The latest value of the processor's handle bound to "DontTrackHostTempo": not 0 when delay times
            show in seconds. Empty: always beats. */
        std::function<float()> timeDisplaySwitch;

        /** The current raw value of "LFOSync" in the processor's parameter tree: not 0 when the LFO frequency
            shows as a beat length. Only called once the tree exists. Empty: always hertz. */
        std::function<float()> lfoSyncValue;
    };

    /** Builds the 11 groups in order. */
    static juce::AudioProcessorValueTreeState::ParameterLayout create(const Context& context);

    /** The skew that puts centre in the middle of the range start..end. */
    static float skewForCentre(float centre, float start, float end);

    /** The ID of the threshold parameter of the distortion section, which no other code names. */
    static constexpr const char* compThresholdID = "CompThresh";
};
