/*
 * Puts the device selector under an optional mute row and ties the selector's MIDI channel box to
 * one property of a shared settings tree. The user's choice is written without notifying this
 * listener, and changes from elsewhere are shown without notifying the box, so neither direction
 * echoes. Height travels upwards: when the selector changes its bounds, the page takes on the
 * matching height and lays itself out again, with the resizing flag breaking the loop.
 */
#include "gui/editor/TK_AudioMidiSettingsWindow.h"

#include "parameters/SettingValue.h"
#include "processor/Zorvan3AudioProcessor.h"

TK_AudioMidiSettingsWindow::TK_AudioMidiSettingsWindow(Holder holderToUse, juce::AudioDeviceManager& manager,
                                                       int maxInputChannels, int maxOutputChannels)
    : selector(manager, 0, maxInputChannels, 0, maxOutputChannels, true, false, true, false)
    , holder(std::move(holderToUse))
    , feedbackLoopCaption("Feedback Loop:", "Feedback Loop:")
    , muteInputToggle("Mute audio input")
{
    muteInputToggle.setClickingTogglesState(true);
    // Toggle and holder now share one value, so a change on either side shows on the other.
    muteInputToggle.getToggleStateValue().referTo(holder.muteInput);
    setOpaque(true);
    addAndMakeVisible(selector);

    if (holder.hasPotentialFeedbackLoop)
    {
        addAndMakeVisible(muteInputToggle);
        addAndMakeVisible(feedbackLoopCaption);
        feedbackLoopCaption.attachToComponent(&muteInputToggle, true);
    }
}

TK_AudioMidiSettingsWindow::~TK_AudioMidiSettingsWindow()
{
    // The settings pointer is declared last and so destroyed before the selector; the box must not
    // call a handler that uses it.
    selector.getMidiChannelBox()->onChange = nullptr;
    if (settings != nullptr)
        settings->removeListener(this);
}

void TK_AudioMidiSettingsWindow::followActiveMidiChannel(std::shared_ptr<juce::ValueTree> settingsTree)
{
    // A second call moves over to another tree. The new pointer is used at once and must not be
    // null.
    if (settings != nullptr)
        settings->removeListener(this);
    settings = std::move(settingsTree);
    settings->addListener(this);

    auto* box = selector.getMidiChannelBox().get();
    box->onChange = [this, box]
    {
        // Nothing selected (a stored value that names no channel) leaves the setting as it is.
        const int index = box->getSelectedItemIndex();
        if (index >= 0)
            settings->setPropertyExcludingListener(this, Zorvan3AudioProcessor::activeMidiChannel, index,
                                                   nullptr);
    };
    // If this changes the box's selection, onChange runs later and writes the shown index to the
    // tree.
    showActiveMidiChannel(juce::sendNotificationAsync);
}

void TK_AudioMidiSettingsWindow::showActiveMidiChannel(juce::NotificationType notification)
{
    const int index = wholeNumberSetting(settings->getProperty(Zorvan3AudioProcessor::activeMidiChannel), 0);
    // An index without an item selects nothing.
    selector.getMidiChannelBox()->setSelectedItemIndex(index, notification);
}

void TK_AudioMidiSettingsWindow::valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier& property)
{
    // The tree reports changes to its other properties here as well. The value is already stored,
    // so the box is updated silently.
    if (property == Zorvan3AudioProcessor::activeMidiChannel)
        showActiveMidiChannel(juce::dontSendNotification);
}

void TK_AudioMidiSettingsWindow::paint(juce::Graphics& g)
{
    const juce::Colour background(backgroundColour);
    // The component is declared opaque, so its whole area has to be filled.
    g.fillAll(background);
    g.setColour(background.brighter(0.8f));
    const auto bottom = static_cast<float>(selector.getBottom());
    g.drawLine(static_cast<float>(selector.getX()), bottom, static_cast<float>(selector.getRight()), bottom,
               2.0f);
}

void TK_AudioMidiSettingsWindow::resized()
{
    // Placing the selector reports back through childBoundsChanged(), which must not resize the
    // page during its own layout.
    const juce::ScopedValueSetter<bool> scope(resizing, true);
    auto r = getLocalBounds();

    if (holder.hasPotentialFeedbackLoop)
    {
        const int itemHeight = selector.getItemHeight();
        const int separator = itemHeight / 2;
        // With an item height of 24 the toggle spans y 12 to 36, and the selector starts at 24 +
        // 12 = 36.
        muteInputToggle.setBounds(proportionOfWidth(0.35f), separator, proportionOfWidth(0.6f), itemHeight);
        r.removeFromTop(itemHeight);
        r.removeFromTop(separator);
    }
    selector.setBounds(r);
}

void TK_AudioMidiSettingsWindow::childBoundsChanged(juce::Component* child)
{
    if (!resizing && child == &selector)
        setToRecommendedSize();
}

void TK_AudioMidiSettingsWindow::setToRecommendedSize()
{
    // The extra height must equal what resized() removes above the selector, or each pass would
    // change the selector's height again.
    const int itemHeight = selector.getItemHeight();
    const int toggleRow = holder.hasPotentialFeedbackLoop ? itemHeight + itemHeight / 2 : 0;
    setSize(getWidth(), selector.getHeight() + toggleRow);
}
