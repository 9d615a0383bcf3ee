/*
 * Builds and lays out a page for choosing audio and MIDI devices, and keeps it in step with the
 * device manager. Both a change message and the one-second timer lead to updateAllControls(), but
 * the timer goes there only when describeDevices() gives a different list from the one stored at
 * the last refresh. A refresh stores that list, rebuilds the settings panel if the device type
 * changed, then lays the page out again. The layout also sets the component's own height from what
 * it placed.
 */
#include "gui/editor/TK_AudioDeviceSelectorComponent.h"

#include "gui/editor/TK_AudioDeviceSettingsPanel.h"

TK_AudioDeviceSelectorComponent::TK_AudioDeviceSelectorComponent(
    juce::AudioDeviceManager& manager, int minInputs, int maxInputs, int minOutputs, int maxOutputs,
    bool /*showMidiInputOptions*/, bool /*showMidiOutputSelector*/, bool showChannelsAsStereoPairsToUse,
    bool hideAdvancedOptionsWithButtonToUse)
    : deviceManager(manager)
    , minOutputChannels(minOutputs)
    , maxOutputChannels(maxOutputs)
    , minInputChannels(minInputs)
    , maxInputChannels(maxInputs)
    , showChannelsAsStereoPairs(showChannelsAsStereoPairsToUse)
    , hideAdvancedOptionsWithButton(hideAdvancedOptionsWithButtonToUse)
    , midiInputsLabel({}, TRANS("Active MIDI inputs:"))
    , midiChannelBox(std::make_shared<juce::ComboBox>())
    , midiChannelCaption({}, "Active MIDI channel")
{
    jassert(minOutputChannels >= 0 && minOutputChannels <= maxOutputChannels);
    jassert(minInputChannels >= 0 && minInputChannels <= maxInputChannels);

    // The type box exists only when there is a choice to make, so later code checks it for null.
    // Item IDs are the type's index plus one, because a ComboBox uses ID 0 for "nothing selected".
    const auto& types = deviceManager.getAvailableDeviceTypes();
    if (types.size() > 1)
    {
        deviceTypeBox = std::make_unique<juce::ComboBox>();
        for (int i = 0; i < types.size(); ++i)
            deviceTypeBox->addItem(types.getUnchecked(i)->getTypeName(), i + 1);
        addAndMakeVisible(deviceTypeBox.get());
        deviceTypeBox->onChange = [this] { updateDeviceType(); };

        deviceTypeLabel = std::make_unique<juce::Label>(juce::String(), TRANS("Audio device type:"));
        deviceTypeLabel->setJustificationType(juce::Justification::centredRight);
        deviceTypeLabel->attachToComponent(deviceTypeBox.get(), true);
    }

    midiInputsList =
        std::make_unique<TK_MidiInputList>(deviceManager, "(" + TRANS("No MIDI inputs available") + ")");
    addAndMakeVisible(midiInputsList.get());
    midiInputsLabel.setJustificationType(juce::Justification::topRight);
    midiInputsLabel.attachToComponent(midiInputsList.get(), true);

    addAndMakeVisible(midiChannelBox.get());
    midiChannelBox->addItem("ALL", 1);
    for (int channel = 1; channel <= 16; ++channel)
        midiChannelBox->addItem(juce::String(channel), channel + 1);
    midiChannelBox->setSelectedId(1, juce::dontSendNotification);
    midiChannelCaption.setJustificationType(juce::Justification::centredRight);
    midiChannelCaption.attachToComponent(midiChannelBox.get(), true);

    // These come after the MIDI list and channel box are made, since updateAllControls() and the
    // resized() it calls use both without a null check.
    deviceManager.addChangeListener(this);
    updateAllControls();
    startTimer(refreshIntervalMs);
    setLookAndFeel(&look);
}

TK_AudioDeviceSelectorComponent::~TK_AudioDeviceSelectorComponent()
{
    stopTimer();
    deviceManager.removeChangeListener(this);
    // The look is a member and is destroyed before the Component base, so the base must let go of
    // it here.
    setLookAndFeel(nullptr);
    // The box may outlive this page in another holder's hands; its caption goes with the page.
    midiChannelCaption.attachToComponent(nullptr, false);
    removeChildComponent(midiChannelBox.get());
}

void TK_AudioDeviceSelectorComponent::setItemHeight(int newItemHeight)
{
    itemHeight = newItemHeight;
    resized();
}

void TK_AudioDeviceSelectorComponent::resized()
{
    // The height of 3000 is only room to cut rows from; the real height is set at the end. With an
    // item height of 24, space is 6, and a type box moves the top from 15 to 15 + 24 + 18 = 57.
    juce::Rectangle<int> r(proportionOfWidth(columnStart), 15, proportionOfWidth(columnWidth), 3000);
    const int space = itemHeight / 4;

    if (deviceTypeBox != nullptr)
    {
        deviceTypeBox->setBounds(r.removeFromTop(itemHeight));
        r.removeFromTop(space * 3);
    }

    if (deviceSettingsPanel != nullptr)
    {
        // The panel lays itself out first because its height is read on the next line. It then
        // spans the full page width, not just the column.
        deviceSettingsPanel->resized();
        deviceSettingsPanel->setBounds(
            r.removeFromTop(deviceSettingsPanel->getHeight()).withX(0).withWidth(getWidth()));
        r.removeFromTop(space);
    }

    midiInputsList->setRowHeight(juce::jlimit(1, 22, itemHeight));
    // The list gets at most eight item heights (192 at 24), or less when the page's current height
    // leaves less room for it and the channel box.
    midiInputsList->setBounds(r.removeFromTop(midiInputsList->getBestHeight(
        juce::jmin(itemHeight * 8, getHeight() - r.getY() - space - itemHeight))));
    r.removeFromTop(space);

    midiChannelBox->setBounds(r.removeFromTop(itemHeight));

    r.removeFromTop(itemHeight);
    // A changed size calls resized() again from within this call; the repetition ends when a pass
    // arrives at the height the page already has.
    setSize(getWidth(), r.getY());
}

void TK_AudioDeviceSelectorComponent::updateDeviceType()
{
    // With nothing selected the index is -1, for which the array returns null, so nothing happens.
    if (auto* type = deviceManager.getAvailableDeviceTypes()[deviceTypeBox->getSelectedId() - 1])
    {
        // Dropped before the switch, the panel of the old type is gone when the type changes, and
        // its absence makes updateAllControls() build a new one even if the type's name stays the
        // same.
        deviceSettingsPanel.reset();
        deviceManager.setCurrentAudioDeviceType(type->getTypeName(), true);
        updateAllControls(); // the type may be the same, which sends no change message
    }
}

void TK_AudioDeviceSelectorComponent::changeListenerCallback(juce::ChangeBroadcaster*)
{
    updateAllControls();
}

void TK_AudioDeviceSelectorComponent::timerCallback()
{
    if (describeDevices() == devicesShown)
        return;
    // What the device manager's change message reaches: this page and its device settings.
    updateAllControls();
    if (deviceSettingsPanel != nullptr)
        deviceSettingsPanel->updateAllControls();
}

juce::StringArray TK_AudioDeviceSelectorComponent::describeDevices() const
{
    juce::StringArray devices;
    for (const auto& input : juce::MidiInput::getAvailableDevices())
        devices.add("MIDI in: " + input.identifier + " " + input.name);
    if (auto* type = deviceManager.getCurrentDeviceTypeObject())
    {
        devices.add("Type: " + type->getTypeName());
        for (const auto& name : type->getDeviceNames(false))
            devices.add("Out: " + name);
        for (const auto& name : type->getDeviceNames(true))
            devices.add("In: " + name);
    }
    // The channel sets are written as binary digits, so the first two channels active read "11"
    // and switching one off changes the text.
    if (auto* device = deviceManager.getCurrentAudioDevice())
        devices.add("In use: " + device->getName() + ", " + juce::String(device->getCurrentSampleRate()) +
                    " Hz, " + juce::String(device->getCurrentBufferSizeSamples()) + " samples, outputs " +
                    device->getActiveOutputChannels().toString(2) + ", inputs " +
                    device->getActiveInputChannels().toString(2));
    return devices;
}

void TK_AudioDeviceSelectorComponent::updateAllControls()
{
    // Stored before the controls are filled, so a device change during the refresh still shows up
    // as a difference at the next timer tick.
    devicesShown = describeDevices();
    // Setting the text also selects the item with that name, which the index below relies on.
    // Sending no notification keeps this from calling updateDeviceType(), which would come back
    // here.
    if (deviceTypeBox != nullptr)
        deviceTypeBox->setText(deviceManager.getCurrentAudioDeviceType(), juce::dontSendNotification);

    if (deviceSettingsPanel == nullptr ||
        deviceSettingsPanelType != deviceManager.getCurrentAudioDeviceType())
    {
        deviceSettingsPanelType = deviceManager.getCurrentAudioDeviceType();
        deviceSettingsPanel.reset();

        // Without a box there is at most one type, at index 0.
        const int typeIndex = deviceTypeBox == nullptr ? 0 : deviceTypeBox->getSelectedId() - 1;
        if (auto* type = deviceManager.getAvailableDeviceTypes()[typeIndex])
        {
            TK_AudioDeviceSetupDetails details;
            details.manager = &deviceManager;
            details.minNumInputChannels = minInputChannels;
            details.maxNumInputChannels = maxInputChannels;
            details.minNumOutputChannels = minOutputChannels;
            details.maxNumOutputChannels = maxOutputChannels;
            details.useStereoPairs = showChannelsAsStereoPairs;

            deviceSettingsPanel = std::make_unique<TK_AudioDeviceSettingsPanel>(
                *this, *type, details, hideAdvancedOptionsWithButton);
            addAndMakeVisible(deviceSettingsPanel.get());
            deviceSettingsPanel->updateAllControls();
        }
    }

    midiInputsList->updateDevices();
    resized();
}
