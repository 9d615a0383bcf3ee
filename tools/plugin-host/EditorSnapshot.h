#pragma once

#include <juce_core/juce_core.h>

namespace host
{
// plugin-host editor PLUGIN --png FILE [--skin N] [--width W] [--browser]: opens the plug-in's editor in a
// window as a host does (and with --browser presses its BROWSE button) and writes what the window shows.
// Needs an X display with a window manager.
int editorCommand(const juce::String& pluginPath, const juce::StringArray& args, double sampleRate,
                  int blockSize);

// Before the plug-in loads: a private copy of the settings file with the given skin, window width and view,
// so the user's own settings are neither used for the picture nor changed by it. Returns the folder to
// remove.
juce::File prepareEditorSettings(int skin, int width, int extended = -1);
} // namespace host
