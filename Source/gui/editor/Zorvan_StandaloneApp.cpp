/*
 * Runs the instrument as a desktop program. The constructor fixes where the settings are stored,
 * initialise opens the main window on them, and shutdown destroys that window before the settings
 * are written out. A quit request saves the plug-in state first, then closes open modal dialogues
 * and repeats itself until none is left.
 */
#include "gui/editor/Zorvan_StandaloneApp.h"

Zorvan_StandaloneApp::Zorvan_StandaloneApp()
{
    juce::PropertiesFile::Options options;
    options.applicationName = getApplicationName();
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
    options.folderName = "~/.config";
#endif
    appProperties.setStorageParameters(options);
}

const juce::String Zorvan_StandaloneApp::getApplicationName()
{
    return juce::CharPointer_UTF8(JucePlugin_Name);
}

const juce::String Zorvan_StandaloneApp::getApplicationVersion()
{
    return JucePlugin_VersionString;
}

void Zorvan_StandaloneApp::initialise(const juce::String&)
{
    mainWindow = std::make_unique<Zorvan_StandaloneWindow>(
        getApplicationName(),
        juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId),
        appProperties.getUserSettings());
    mainWindow->setVisible(true);
}

void Zorvan_StandaloneApp::shutdown()
{
    // The window works on a plain pointer to these settings, so it goes first. What it stores
    // while closing is then still included in the save below.
    mainWindow = nullptr;
    appProperties.saveIfNeeded();
}

void Zorvan_StandaloneApp::systemRequestedQuit()
{
    if (mainWindow != nullptr)
        mainWindow->pluginHolder->savePluginState();

    // A modal dialogue still open gets the time to close before the next try.
    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        // The callback captures nothing and looks the application up again, since it may be gone
        // after the 100 ms.
        juce::Timer::callAfterDelay(100,
                                    []
                                    {
                                        if (auto* app = juce::JUCEApplicationBase::getInstance())
                                            app->systemRequestedQuit();
                                    });
    }
    else
    {
        quit();
    }
}

// The framework's stand-alone client starts the application this function makes.
juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new Zorvan_StandaloneApp();
}
