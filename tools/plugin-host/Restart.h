#pragma once

#include <juce_core/juce_core.h>

namespace host
{
// Holds a chord (--chord, 57,61,64,69) for --seconds (1) with the patch and settings asked for (--patch,
// --set), restarts the instance as a host does (--how: "stop" releases and prepares it again, "reset" asks
// it to reset, "both" does the one, then the other), holds nothing for --after seconds (2) and prints the
// peak of that output ("peak after restart"). A second, fresh instance is fed the same calls: its output
// must be the same, byte for byte ("fresh instance: identical").
int restartCommand(const juce::String& pluginPath, const juce::StringArray& args, double rate, int block);
} // namespace host
