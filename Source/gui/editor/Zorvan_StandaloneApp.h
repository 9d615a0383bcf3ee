#pragma once

#include "gui/editor/Zorvan_StandaloneWindow.h"

#include <memory>

/**
    The stand-alone application: one main window with the instrument, as the framework's stand-alone
    application has it, but with our own audio and MIDI settings window. Its own settings (the audio setup,
    the window position and the instrument's state) are kept in "~/.config/Zorvan3.settings".
*/
class Zorvan_StandaloneApp : public juce::JUCEApplication
{
public:
    Zorvan_StandaloneApp();

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted(const juce::String&) override {}

    void initialise(const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

private:
    juce::ApplicationProperties appProperties;
    std::unique_ptr<Zorvan_StandaloneWindow> mainWindow;
};
