#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace host
{
// plugin-host editor PLUGIN --png FILE [--skin N] [--width W] [--browser] [--hold]: opens the plug-in's
// editor in a window as a host does (and with --browser presses its BROWSE button) and writes what the window
// shows once it is viewable, wholly on the screen and painted; with --hold the window stays until the
// standard input gives a line or ends. Needs an X display with a window manager.
int editorCommand(const juce::String& pluginPath, const juce::StringArray& args, double sampleRate,
                  int blockSize);

// Before the plug-in loads: a private copy of the settings file with the given skin, window width and view,
// so the user's own settings are neither used for the picture nor changed by it. Returns the folder to
// remove.
juce::File prepareEditorSettings(int skin, int width, int extended = -1);

// The window a host shows the editor in; the user does not close it.
class SnapshotWindow : public juce::DocumentWindow
{
public:
    // The window reaches the X server when it is shown, at the size its content gave it: made at once, it
    // would be mapped at no size, and a loaded window manager answers that first size after the content's,
    // which shrinks the editor to its smallest as a host's resize.
    SnapshotWindow()
        : juce::DocumentWindow("Zorvan3", juce::Colours::black, 0, false)
    {
        setUsingNativeTitleBar(true);
    }
    void setVisible(bool shouldBeVisible) override
    {
        if (shouldBeVisible && !isOnDesktop())
            addToDesktop();
        juce::DocumentWindow::setVisible(shouldBeVisible);
    }
    void closeButtonPressed() override {}
};

// Runs the message loop until the window is viewable, wholly on the screen (moved onto it where the window
// manager placed it partly off) and, when painted is asked for, its picture stands still, as a user sees it
// before a click. Returns what went wrong, or nothing.
juce::String showWholly(juce::DocumentWindow& window, juce::Component& editor, bool painted = true);

// A point of the editor's design (2607 wide) in the window, in either view.
juce::Point<int> designPoint(juce::Rectangle<int> editorArea, juce::Point<double> design);
} // namespace host
