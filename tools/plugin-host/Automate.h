#pragma once

#include <juce_core/juce_core.h>

namespace host
{
// The automate command: a host thread sets 50 slider parameters to random values before every block of 512
// samples at 48 kHz, in real time, while the message thread runs with the editor closed or (--editor) open in
// a window, in a view and at a width; reports the message thread's CPU time per second and (with the editor
// open) how many times a second the window was painted.
int automateCommand(const juce::String& pluginPath, const juce::StringArray& args);
} // namespace host
