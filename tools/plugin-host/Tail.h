#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace host
{
// Plays a chord, asks the plug-in for its tail length, renders on past it and reports the loudest sample
// beyond the reported tail (what a host that honours the tail would cut).
int tailCommand(juce::AudioPluginInstance& plugin, const juce::StringArray& args, double rate, int block);
} // namespace host
