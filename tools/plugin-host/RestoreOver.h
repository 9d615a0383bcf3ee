#pragma once

#include <juce_core/juce_core.h>

namespace host
{
// restoreover: a project restored over an instance that holds stale values, through the format, must play
// sample for sample as a fresh instance restoring the same project (see the usage text). Returns 0 when
// every row does.
int restoreOverCommand(const juce::String& pluginPath, const juce::StringArray& args, double rate, int block);
} // namespace host
