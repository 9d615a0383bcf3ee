/*
 * Builds the controls for one audio device type and keeps them in step with the device manager. A
 * user's choice runs from a box's onChange through updateConfig() into the manager's setup; the
 * manager's change message later comes back through changeListenerCallback() to
 * updateAllControls(), which refills the boxes from the device that is really open. Refills are
 * silent, so they never start another device change. The constructor builds no device controls:
 * they appear with the first updateAllControls(). Layout runs from the top down in resized(),
 * which ends by setting the panel's own height.
 */
#include "gui/editor/TK_AudioDeviceSettingsPanel.h"

#include "gui/editor/TK_AudioDeviceSelectorComponent.h"
#include "gui/editor/TK_InputLevelMeter.h"

namespace
{
// Text of the item with ID -1. updateConfig() goes by that ID, so this text is not passed to the
// manager as a device name.
juce::String deviceSettingsNoDeviceText()
{
    return "<< " + TRANS("none") + " >>";
}

// Selects the item with this ID, or nothing when the box has no such item (the framework's box would keep
// the unknown ID as its selection and show no text).
void deviceSettingsSelectIdOrNothing(juce::ComboBox& box, int itemId)
{
    // ID 0 is the framework's "nothing selected".
    box.setSelectedId(box.indexOfItemId(itemId) >= 0 ? itemId : 0, juce::dontSendNotification);
}

// A box with its caption attached to its left.
void deviceSettingsMakeBox(juce::Component& owner, std::unique_ptr<juce::ComboBox>& box,
                           std::unique_ptr<juce::Label>& label, const juce::String& caption)
{
    // The caller's pointers own both components; adding them as children does not. The caption
    // joins the box's parent by itself and follows the box's position and visibility, so hiding a
    // box in resized() hides its caption too.
    box = std::make_unique<juce::ComboBox>();
    owner.addAndMakeVisible(box.get());
    label = std::make_unique<juce::Label>(juce::String(), caption);
    label->attachToComponent(box.get(), true);
}
} // namespace

// The owner, the device type and the manager are used for the panel's whole life, so they must
// outlive it.
TK_AudioDeviceSettingsPanel::TK_AudioDeviceSettingsPanel(TK_AudioDeviceSelectorComponent& owner,
                                                         juce::AudioIODeviceType& deviceType,
                                                         const TK_AudioDeviceSetupDetails& setupDetails,
                                                         bool hideAdvancedOptionsWithButton)
    : selector(owner)
    , type(deviceType)
    , setup(setupDetails)
{
    // Without this button resized() takes the advanced rows as always shown.
    if (hideAdvancedOptionsWithButton)
    {
        showAdvancedSettingsButton = std::make_unique<juce::TextButton>(TRANS("Show advanced settings..."));
        addAndMakeVisible(showAdvancedSettingsButton.get());
        // The toggle state is the only record of whether the advanced rows are open. A click flips
        // it before onClick runs, so toggleAdvancedSettings() already reads the new state.
        showAdvancedSettingsButton->setClickingTogglesState(true);
        showAdvancedSettingsButton->onClick = [this] { toggleAdvancedSettings(); };
    }

    // A device type can give names and indexes only after a scan, and the box-filling methods ask
    // for both.
    type.scanForDevices();
    setup.manager->addChangeListener(this);
}

TK_AudioDeviceSettingsPanel::~TK_AudioDeviceSettingsPanel()
{
    // The manager keeps a plain pointer to its listeners, so a later change message would
    // otherwise reach a destroyed panel.
    setup.manager->removeChangeListener(this);
}

void TK_AudioDeviceSettingsPanel::resized()
{
    // A strip much taller than needed: each row is cut off its top, and what has been used up is
    // read from r.getY() at the end.
    juce::Rectangle<int> r(proportionOfWidth(TK_AudioDeviceSelectorComponent::columnStart), 0,
                           proportionOfWidth(TK_AudioDeviceSelectorComponent::columnWidth), 3000);
    constexpr int maxListBoxHeight = 100;
    const int h = selector.getItemHeight();
    const int space = h / 4;

    if (outputDeviceBox != nullptr)
    {
        auto row = r.removeFromTop(h);
        if (testButton != nullptr)
        {
            // The width must be fitted first, because the row then gives up exactly that much on
            // its right.
            testButton->changeWidthToFitText(h);
            testButton->setBounds(row.removeFromRight(testButton->getWidth()));
            row.removeFromRight(space);
        }
        outputDeviceBox->setBounds(row);
        r.removeFromTop(space);
    }

    if (inputDeviceBox != nullptr)
    {
        auto row = r.removeFromTop(h);
        // The meter takes the test button's width so that both device boxes end at the same x;
        // with no test button it gets a sixth of the row. It is created together with the input
        // box, so it needs no null check of its own.
        inputLevelMeter->setBounds(
            row.removeFromRight(testButton != nullptr ? testButton->getWidth() : row.getWidth() / 6));
        row.removeFromRight(space);
        inputDeviceBox->setBounds(row);
        r.removeFromTop(space);
    }

    // Outputs come above inputs. A list and its label are created and removed together, so testing
    // the list covers both.
    for (auto [list, label] : {std::pair{outputChannelList.get(), outputChannelLabel.get()},
                               std::pair{inputChannelList.get(), inputChannelLabel.get()}})
    {
        if (list == nullptr)
            continue;
        // The row height has to be set before getBestHeight(), which counts in rows. It follows
        // the item height up to 22: an item height of 18 gives 18, one of 24 gives 22.
        list->setRowHeight(juce::jmin(22, h));
        list->setBounds(r.removeFromTop(list->getBestHeight(maxListBoxHeight)));
        // Placing the list has just moved its attached label, so this must come after it. The
        // label gets one row's height, centred on the list: a list from y 40 to 140 with h = 24
        // puts it at 90 - 12 = 78.
        label->setBounds(0, list->getBounds().getCentreY() - h / 2, r.getX(), h);
        r.removeFromTop(space);
    }

    r.removeFromTop(space * 2);

    // The button gets a row only when both boxes it governs exist, which needs an open device.
    if (showAdvancedSettingsButton != nullptr && sampleRateBox != nullptr && bufferSizeBox != nullptr)
    {
        showAdvancedSettingsButton->setBounds(r.removeFromTop(h));
        r.removeFromTop(space);
        // Fits the width alone, keeping the row height set above.
        showAdvancedSettingsButton->changeWidthToFitText();
    }

    const bool advancedVisible =
        showAdvancedSettingsButton == nullptr || showAdvancedSettingsButton->getToggleState();
    for (auto* box : {sampleRateBox.get(), bufferSizeBox.get()})
    {
        if (box == nullptr)
            continue;
        // A hidden box takes no height, so whatever follows moves up.
        box->setVisible(advancedVisible);
        if (advancedVisible)
        {
            box->setBounds(r.removeFromTop(h));
            r.removeFromTop(space);
        }
    }

    r.removeFromTop(space);

    if (showUIButton != nullptr || resetDeviceButton != nullptr)
    {
        auto buttons = r.removeFromTop(h);
        if (showUIButton != nullptr)
        {
            showUIButton->setVisible(advancedVisible);
            showUIButton->changeWidthToFitText(h);
            showUIButton->setBounds(buttons.removeFromLeft(showUIButton->getWidth()));
            buttons.removeFromLeft(space);
        }
        if (resetDeviceButton != nullptr)
        {
            resetDeviceButton->setVisible(advancedVisible);
            resetDeviceButton->changeWidthToFitText(h);
            resetDeviceButton->setBounds(buttons.removeFromLeft(resetDeviceButton->getWidth()));
        }
        r.removeFromTop(space);
    }

    // A changed height calls resized() once more. That ends after one round, because the layout
    // does not depend on the height: the second pass arrives at the same value and setSize() then
    // does nothing.
    setSize(getWidth(), r.getY());
}

// Starts from the manager's present setup, changes only what the given box stands for and hands
// the whole setup back. An empty error string means success.
void TK_AudioDeviceSettingsPanel::updateConfig(Change change)
{
    auto config = setup.manager->getAudioDeviceSetup();
    juce::String error;

    if (change == Change::outputDevice || change == Change::inputDevice)
    {
        // Both names are taken from their boxes whichever one changed, so the other side keeps its
        // shown choice. The "none" item has ID -1 and gives an empty name, which means no device
        // on that side.
        if (outputDeviceBox != nullptr)
            config.outputDeviceName =
                outputDeviceBox->getSelectedId() < 0 ? juce::String() : outputDeviceBox->getText();
        if (inputDeviceBox != nullptr)
            config.inputDeviceName =
                inputDeviceBox->getSelectedId() < 0 ? juce::String() : inputDeviceBox->getText();
        // With a single device list there is no input box, and the one name has to serve both
        // directions.
        if (!type.hasSeparateInputsAndOutputs())
            config.inputDeviceName = config.outputDeviceName;

        // The old channel selection belongs to the previous device, so the side that changed
        // starts with the new device's default channels. TK_DeviceChannelList::flipRow() turns
        // this off again once the user picks channels.
        if (change == Change::inputDevice)
            config.useDefaultInputChannels = true;
        else
            config.useDefaultOutputChannels = true;

        // The true marks this as the user's own choice, which the manager then includes in the
        // state it saves.
        error = setup.manager->setAudioDeviceSetup(config, true);

        // If opening failed, the boxes still show what was asked for; this puts them back to the
        // device that is open, without waiting for the change message.
        showCorrectDeviceName(inputDeviceBox.get(), true);
        showCorrectDeviceName(outputDeviceBox.get(), false);
        updateControlPanelButton();
        resized();
    }
    else
    {
        // Reached only from the onChange of the box in question, so that box exists.
        auto& box = change == Change::sampleRate ? *sampleRateBox : *bufferSizeBox;
        // Item IDs are the values themselves: the 48000 Hz item has ID 48000. ID 0 means nothing
        // is selected and leaves the setup alone.
        if (box.getSelectedId() > 0)
        {
            if (change == Change::sampleRate)
                config.sampleRate = box.getSelectedId();
            else
                config.bufferSize = box.getSelectedId();
            error = setup.manager->setAudioDeviceSetup(config, true);
        }
    }

    // The message box is asynchronous, so the box's callback returns at once instead of waiting
    // for the user.
    if (error.isNotEmpty())
        juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon,
                                               TRANS("Error when trying to open audio device!"), error);
}

// The text names what the next click will do: once the rows are open it reads "Hide advanced
// settings...". resized() then shows or hides the rows and fits the height.
void TK_AudioDeviceSettingsPanel::toggleAdvancedSettings()
{
    showAdvancedSettingsButton->setButtonText(
        (showAdvancedSettingsButton->getToggleState() ? "Hide " : "Show ") +
        juce::String("advanced settings..."));
    resized();
}

void TK_AudioDeviceSettingsPanel::showDeviceUIPanel()
{
    auto* device = setup.manager->getCurrentAudioDevice();
    if (device == nullptr)
        return;

    bool changed = false;
    {
        // The device's own panel is modal on some systems: ours stays out of reach meanwhile.
        juce::Component modalWindow;
        modalWindow.setOpaque(true);
        modalWindow.addToDesktop(0);
        modalWindow.enterModalState();
        // Blocks until the device's panel is closed; true means the device has to be restarted for
        // its new settings to count.
        changed = device->showControlPanel();
    }
    if (changed)
    {
        // The block above has ended, so the modal window is gone by now. Closing deletes the
        // device, so the pointer must not be used from here on.
        resetDevice();
        getTopLevelComponent()->toFront(true);
    }
}

void TK_AudioDeviceSettingsPanel::resetDevice()
{
    // The restart acts only when no device is open, hence the close first. It reopens the device
    // from the last setup.
    setup.manager->closeAudioDevice();
    setup.manager->restartLastAudioDevice();
}

void TK_AudioDeviceSettingsPanel::updateAllControls()
{
    // The device boxes are filled whether or not a device is open, so that the user can still
    // choose one. The remaining controls describe an open device and come after them.
    updateOutputsBox();
    updateInputsBox();
    updateControlPanelButton();
    updateResetButton();

    if (auto* device = setup.manager->getCurrentAudioDevice())
    {
        updateChannelList(outputChannelList, outputChannelLabel, TK_DeviceChannelList::Direction::output,
                          *device);
        updateChannelList(inputChannelList, inputChannelLabel, TK_DeviceChannelList::Direction::input,
                          *device);
        updateSampleRateBox(*device);
        updateBufferSizeBox(*device);
    }
    else
    {
        // With nothing open these have no content. Once null, they are skipped by resized() and
        // reported as absent by the getters.
        inputChannelLabel.reset();
        outputChannelLabel.reset();
        sampleRateLabel.reset();
        bufferSizeLabel.reset();
        inputChannelList.reset();
        outputChannelList.reset();
        sampleRateBox.reset();
        bufferSizeBox.reset();

        // Selects the "none" item silently, so updateConfig() does not run.
        if (outputDeviceBox != nullptr)
            outputDeviceBox->setSelectedId(-1, juce::dontSendNotification);
        if (inputDeviceBox != nullptr)
            inputDeviceBox->setSelectedId(-1, juce::dontSendNotification);
    }

    sendLookAndFeelChange();
    resized();
    setSize(getWidth(), getLowestY() + 4);
}

void TK_AudioDeviceSettingsPanel::changeListenerCallback(juce::ChangeBroadcaster*)
{
    // The message does not say what changed, so everything is read again.
    updateAllControls();
}

// Serves both directions: the caller passes the members to fill, and this creates, refreshes or
// removes them.
void TK_AudioDeviceSettingsPanel::updateChannelList(std::unique_ptr<TK_DeviceChannelList>& list,
                                                    std::unique_ptr<juce::Label>& label,
                                                    TK_DeviceChannelList::Direction direction,
                                                    juce::AudioIODevice& device)
{
    const bool input = direction == TK_DeviceChannelList::Direction::input;
    const int minChannels = input ? setup.minNumInputChannels : setup.minNumOutputChannels;
    const int maxChannels = input ? setup.maxNumInputChannels : setup.maxNumOutputChannels;
    const int available = (input ? device.getInputChannelNames() : device.getOutputChannelNames()).size();

    // No list when the instrument takes no channels this way or needs at least all the device has,
    // as there is nothing to choose. A minimum of 2 on a two-channel device removes the list; a
    // minimum of 0 on an eight-channel device shows it.
    if (maxChannels <= 0 || minChannels >= available)
    {
        label.reset();
        list.reset();
        return;
    }

    if (list == nullptr)
    {
        list = std::make_unique<TK_DeviceChannelList>(setup, direction,
                                                      input ? TRANS("(no audio input channels found)")
                                                            : TRANS("(no audio output channels found)"));
        addAndMakeVisible(list.get());
        label = std::make_unique<juce::Label>(juce::String(), input ? TRANS("Active input channels:")
                                                                    : TRANS("Active output channels:"));
        label->setJustificationType(juce::Justification::centredRight);
        label->attachToComponent(list.get(), true);
    }
    // A list kept from before still has the previous device's names until this call.
    list->refresh();
}

// Drops the button and builds a new one only if the current device has a panel, so a null pointer
// tells resized() to leave it out.
void TK_AudioDeviceSettingsPanel::updateControlPanelButton()
{
    auto* device = setup.manager->getCurrentAudioDevice();
    showUIButton.reset();
    if (device != nullptr && device->hasControlPanel())
    {
        showUIButton = std::make_unique<juce::TextButton>(TRANS("Control Panel"),
                                                          TRANS("Opens the device's own control panel"));
        addAndMakeVisible(showUIButton.get());
        showUIButton->onClick = [this] { showDeviceUIPanel(); };
    }
    resized();
}

// Unlike the control panel button, this one is kept while it still applies, and the layout runs
// only when it is new. After a removal the layout is left to the caller: updateAllControls() ends
// with it.
void TK_AudioDeviceSettingsPanel::updateResetButton()
{
    auto* device = setup.manager->getCurrentAudioDevice();
    if (device == nullptr || !device->hasControlPanel())
    {
        resetDeviceButton.reset();
        return;
    }
    if (resetDeviceButton == nullptr)
    {
        resetDeviceButton = std::make_unique<juce::TextButton>(
            TRANS("Reset Device"), TRANS("Resets the audio interface - sometimes needed after changing a "
                                         "device's properties in its custom "
                                         "control panel"));
        addAndMakeVisible(resetDeviceButton.get());
        resetDeviceButton->onClick = [this] { resetDevice(); };
        resized();
    }
}

void TK_AudioDeviceSettingsPanel::updateOutputsBox()
{
    // With a single device list this box stands for inputs as well, so it is needed even when the
    // instrument has no outputs; its caption is then "Device:".
    if (setup.maxNumOutputChannels > 0 || !type.hasSeparateInputsAndOutputs())
    {
        // Box, handler and test button are made once; later calls only refill the names, which is
        // silent, so the handler can stay in place.
        if (outputDeviceBox == nullptr)
        {
            deviceSettingsMakeBox(*this, outputDeviceBox, outputDeviceLabel,
                                  type.hasSeparateInputsAndOutputs() ? TRANS("Output:") : TRANS("Device:"));
            outputDeviceBox->onChange = [this] { updateConfig(Change::outputDevice); };
            if (setup.maxNumOutputChannels > 0)
            {
                testButton = std::make_unique<juce::TextButton>(TRANS("Test"), TRANS("Plays a test tone"));
                addAndMakeVisible(testButton.get());
                testButton->onClick = [this] { setup.manager->playTestSound(); };
            }
        }
        addNamesToDeviceBox(*outputDeviceBox, false);
    }
    // Filling leaves "none" selected, so the open device has to be selected afterwards. A box that
    // was never made is ignored.
    showCorrectDeviceName(outputDeviceBox.get(), false);
}

void TK_AudioDeviceSettingsPanel::updateInputsBox()
{
    // With a single device list the output box already chooses the input device.
    if (setup.maxNumInputChannels > 0 && type.hasSeparateInputsAndOutputs())
    {
        if (inputDeviceBox == nullptr)
        {
            deviceSettingsMakeBox(*this, inputDeviceBox, inputDeviceLabel, TRANS("Input:"));
            inputDeviceBox->onChange = [this] { updateConfig(Change::inputDevice); };
            // Created along with the box, which resized() relies on.
            inputLevelMeter = std::make_unique<TK_InputLevelMeter>(*setup.manager);
            addAndMakeVisible(inputLevelMeter.get());
        }
        addNamesToDeviceBox(*inputDeviceBox, true);
    }
    showCorrectDeviceName(inputDeviceBox.get(), true);
}

void TK_AudioDeviceSettingsPanel::updateSampleRateBox(juce::AudioIODevice& device)
{
    if (sampleRateBox == nullptr)
        deviceSettingsMakeBox(*this, sampleRateBox, sampleRateLabel, TRANS("Sample rate:"));
    // The handler is off while the items are replaced and comes back once the current rate is
    // selected.
    sampleRateBox->onChange = nullptr;
    sampleRateBox->clear(juce::dontSendNotification);

    // Each rate by its whole number of hertz, which is also its item ID.
    for (const auto rate : device.getAvailableSampleRates())
    {
        const int hz = juce::roundToInt(rate);
        sampleRateBox->addItem(juce::String(hz) + " Hz", hz);
    }
    // Rounded in the same way as the item IDs, so that the current rate finds its item.
    deviceSettingsSelectIdOrNothing(*sampleRateBox, juce::roundToInt(device.getCurrentSampleRate()));
    sampleRateBox->onChange = [this] { updateConfig(Change::sampleRate); };
}

void TK_AudioDeviceSettingsPanel::updateBufferSizeBox(juce::AudioIODevice& device)
{
    if (bufferSizeBox == nullptr)
        deviceSettingsMakeBox(*this, bufferSizeBox, bufferSizeLabel, TRANS("Audio buffer size:"));
    bufferSizeBox->onChange = nullptr;
    bufferSizeBox->clear(juce::dontSendNotification);

    // A device that reports no rate would cause a division by zero in the millisecond text. At
    // 48000 Hz a size of 512 reads "512 samples (10.7 ms)".
    double rate = device.getCurrentSampleRate();
    if (rate == 0.0)
        rate = 48000.0;

    for (const int size : device.getAvailableBufferSizes())
        if (size >= minimumBufferSize)
            bufferSizeBox->addItem(
                juce::String(size) + " samples (" + juce::String(size * 1000.0 / rate, 1) + " ms)", size);
    // A device running below the minimum, at 32 samples for instance, has no item here and the box
    // shows nothing selected.
    deviceSettingsSelectIdOrNothing(*bufferSizeBox, device.getCurrentBufferSizeSamples());
    bufferSizeBox->onChange = [this] { updateConfig(Change::bufferSize); };
}

void TK_AudioDeviceSettingsPanel::showCorrectDeviceName(juce::ComboBox* box, bool isInput)
{
    if (box == nullptr)
        return;
    const int index = type.getIndexOfDevice(setup.manager->getCurrentAudioDevice(), isInput);
    // Device index 0 has item ID 1, index 1 has ID 2; a negative index, -1, selects the "none"
    // item.
    box->setSelectedId(index < 0 ? index : index + 1, juce::dontSendNotification);
    // Only the output side decides whether a test tone can be heard.
    if (testButton != nullptr && !isInput)
        testButton->setEnabled(index >= 0);
}

void TK_AudioDeviceSettingsPanel::addNamesToDeviceBox(juce::ComboBox& box, bool isInput)
{
    const auto names = type.getDeviceNames(isInput);
    box.clear(juce::dontSendNotification);
    // IDs start at 1 because the framework reserves 0 for "nothing selected".
    // showCorrectDeviceName() relies on this shift.
    for (int i = 0; i < names.size(); ++i)
        box.addItem(names[i], i + 1);
    box.addItem(deviceSettingsNoDeviceText(), -1);
    box.setSelectedId(-1, juce::dontSendNotification);
}

// Counts hidden children too, and gives 0 when there are none.
int TK_AudioDeviceSettingsPanel::getLowestY() const
{
    int y = 0;
    for (auto* child : getChildren())
        y = juce::jmax(y, child->getBottom());
    return y;
}
