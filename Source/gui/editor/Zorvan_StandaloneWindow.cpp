/*
 * Puts the instrument's own audio and MIDI settings page behind the options button of the
 * framework's stand-alone window. A click opens a menu, whose asynchronous result goes to
 * handleOptionsMenuResult; from there the settings window is shown, a state is saved or loaded
 * through the plug-in holder, or the plug-in is reset. The page works on the holder's device
 * manager and processor, so its window is destroyed before either of them goes.
 */
#include "gui/editor/Zorvan_StandaloneWindow.h"

#include "processor/Zorvan3AudioProcessor.h"

namespace
{
enum StandaloneMenuItem
{
    // Numbering starts at 1 because a popup menu reports 0 when it is dismissed without a choice.
    audioMidiSettingsItem = 1,
    saveStateItem,
    loadStateItem,
    resetItem
};

constexpr int standaloneSettingsWidth = 600;
} // namespace

std::unique_ptr<TK_AudioMidiSettingsWindow> createAudioMidiSettingsPage(juce::StandalonePluginHolder& holder)
{
    int maxInputs = 0;
    int maxOutputs = 0;
    if (!holder.channelConfiguration.isEmpty())
    {
        const auto& first = holder.channelConfiguration.getReference(0);
        maxInputs = juce::jmax(0, static_cast<int>(first.numIns));
        maxOutputs = juce::jmax(0, static_cast<int>(first.numOuts));
    }
    auto* processor = holder.processor.get();
    if (processor != nullptr)
    {
        // A main bus overrides the count from the channel configuration, which remains the
        // fallback for a direction without a bus. With a stereo default layout on the output bus,
        // maxOutputs becomes 2 whatever the configuration says.
        if (auto* bus = processor->getBus(true, 0))
            maxInputs = juce::jmax(0, bus->getDefaultLayout().size());
        if (auto* bus = processor->getBus(false, 0))
            maxOutputs = juce::jmax(0, bus->getDefaultLayout().size());
    }

    TK_AudioMidiSettingsWindow::Holder pageHolder;
    // referTo shares the holder's value, so a change on either side is seen on the other.
    pageHolder.muteInput.referTo(holder.getMuteInputValue());
    pageHolder.hasPotentialFeedbackLoop = holder.getProcessorHasPotentialFeedbackLoop();
    auto page =
        std::make_unique<TK_AudioMidiSettingsWindow>(pageHolder, holder.deviceManager, maxInputs, maxOutputs);

    // With no processor, or one of another type, the cast gives null and the page follows no
    // channel setting.
    if (auto* instrument = dynamic_cast<Zorvan3AudioProcessor*>(processor))
        page->followActiveMidiChannel(instrument->getUserSettings());
    return page;
}

Zorvan_StandaloneWindow::Zorvan_StandaloneWindow(const juce::String& title, juce::Colour backgroundColour,
                                                 juce::PropertySet* settings)
    : juce::StandaloneFilterWindow(title, backgroundColour, settings, false)
{
}

Zorvan_StandaloneWindow::~Zorvan_StandaloneWindow()
{
    // Before the holder with its device manager and processor goes.
    settingsWindow.reset();
}

void Zorvan_StandaloneWindow::childBoundsChanged(juce::Component* child)
{
    // The editor's new size, as a view switch makes it: the window around it keeps its top left.
    if (!place.contentResized(child))
        juce::StandaloneFilterWindow::childBoundsChanged(child);
}

void Zorvan_StandaloneWindow::showAudioMidiSettings()
{
    settingsWindow.reset();
    auto page = createAudioMidiSettingsPage(*pluginHolder);
    page->setSize(standaloneSettingsWidth, 400);
    page->setToRecommendedSize();

    // Escape or the close button hides the window; the next opening builds a new one.
    settingsWindow = std::make_unique<juce::DialogWindow>(
        settingsWindowTitle, juce::Colour(TK_AudioMidiSettingsWindow::backgroundColour), true, true);
    // settingsLook is declared before settingsWindow, so it is destroyed after it and outlives the
    // window that uses it.
    settingsWindow->setLookAndFeel(&settingsLook);
    settingsWindow->setUsingNativeTitleBar(true);
    settingsWindow->setResizable(false, false);
    // The dialogue takes over the page and fits its own size to it. The page therefore needs its
    // size before this line, and centring has to come after it.
    settingsWindow->setContentOwned(page.release(), true);
    settingsWindow->centreAroundComponent(this, settingsWindow->getWidth(), settingsWindow->getHeight());
    settingsWindow->setVisible(true);
    settingsWindow->toFront(true);
}

void Zorvan_StandaloneWindow::buttonClicked(juce::Button*)
{
    juce::PopupMenu menu;
    menu.addItem(audioMidiSettingsItem, TRANS("Audio/MIDI Settings..."));
    menu.addSeparator();
    menu.addItem(saveStateItem, TRANS("Save current state..."));
    menu.addItem(loadStateItem, TRANS("Load a saved state..."));
    menu.addSeparator();
    menu.addItem(resetItem, TRANS("Reset to default state"));

    // The menu returns at once and its result arrives later, perhaps after this window is gone;
    // the SafePointer is null by then.
    menu.showMenuAsync(juce::PopupMenu::Options(),
                       [safeThis = juce::Component::SafePointer<Zorvan_StandaloneWindow>(this)](int result)
                       {
                           if (safeThis != nullptr && result != 0)
                               safeThis->handleOptionsMenuResult(result);
                       });
}

void Zorvan_StandaloneWindow::handleOptionsMenuResult(int result)
{
    switch (result)
    {
    case audioMidiSettingsItem:
        showAudioMidiSettings();
        break;
    case saveStateItem:
        pluginHolder->askUserToSaveState();
        break;
    case loadStateItem:
        pluginHolder->askUserToLoadState();
        break;
    case resetItem:
        // The page follows the settings of the processor that is about to go.
        settingsWindow.reset();
        resetToDefaultState();
        break;
    default:
        break;
    }
}
