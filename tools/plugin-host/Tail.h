#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace host
{
// Plays a chord, asks the plug-in for its tail length, renders on past it and reports the loudest sample
// beyond the reported tail (what a host that honours the tail would cut). With --each "A=1;B=1,C=0" it does
// so once for each list of settings in turn, each run starting from the patch (--patch) restored anew with
// --set and that run's settings, and heads each run's report with "run: SETTINGS".
int tailCommand(juce::AudioPluginInstance& plugin, const juce::StringArray& args, double rate, int block);
} // namespace host
