#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The instrument's one sound: every voice plays it, for every key on every channel. Voice allocation
    relies on the processor having added it. */
class SynthSound : public juce::SynthesiserSound
{
public:
    bool appliesToNote(int) override { return true; }
    bool appliesToChannel(int) override { return true; }
};
