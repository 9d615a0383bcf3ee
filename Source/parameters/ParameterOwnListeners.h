#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/**
    Tells a parameter's own listeners (the parameter tree, the engine's handles, the editor's controls) of a
    value, and not the listeners of its processor, among which the plug-in format's wrapper: a VST2 wrapper
    turns every value its processor reports into an automate call, which a host writing automation records
    as the user's move. A whole-state change (a restored project, a patch loaded) is no such move; the host
    hears of it once, the format's own way (updateHostDisplay).

    The framework keeps a parameter's listeners private: this reaches the list that
    sendValueChangedMessageToListeners walks, under the same lock, in the same order.
*/
class ParameterOwnListeners
{
public:
    static void notify(juce::AudioProcessorParameter& parameter, float normalised);
};
