#pragma once

#include "gui/editor/TK_AudioMidiSettingsWindow.h"
#include "gui/editor/WindowPlace.h"
#include "gui/foundation/TKDialogLF.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <memory>

/** The audio and MIDI settings page for the stand-alone application's plug-in holder: its device manager,
    its mute-input value and feedback-loop flag, the channel counts of its first channel configuration or of
    the processor's main buses, and the processor's "activeMidiChannel" setting. */
std::unique_ptr<TK_AudioMidiSettingsWindow> createAudioMidiSettingsPage(juce::StandalonePluginHolder& holder);

/**
    The stand-alone application's main window: the framework's window, whose options menu opens our own
    audio and MIDI settings window instead of the framework's.
*/
class Zorvan_StandaloneWindow : public juce::StandaloneFilterWindow
{
public:
    static constexpr const char* settingsWindowTitle = "Audio/MIDI Settings";

    Zorvan_StandaloneWindow(const juce::String& title, juce::Colour backgroundColour,
                            juce::PropertySet* settings);
    ~Zorvan_StandaloneWindow() override;

    /** Builds the settings page anew and shows it in its window beside this one. */
    void showAudioMidiSettings();

    juce::DialogWindow* getAudioMidiSettingsWindow() const noexcept { return settingsWindow.get(); }

    void childBoundsChanged(juce::Component* child) override;
    // Moves the window, with its frame, within the screen it is on where it reaches past it (after a change
    // of its size or of the screen, never after the user moved it); see WindowPlace.
    void keepWithinScreen() { place.keepWithinScreen(); }
    const WindowPlace& getPlace() const noexcept { return place; }

private:
    // The options button.
    void buttonClicked(juce::Button*) override;
    void handleOptionsMenuResult(int result);

    // Its place on the screen, whatever the window manager reports of its frame.
    WindowPlace place{*this};

    // The settings window's look, for the page's own controls around the selector.
    TKDialogLF settingsLook;
    std::unique_ptr<juce::DialogWindow> settingsWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Zorvan_StandaloneWindow)
};
