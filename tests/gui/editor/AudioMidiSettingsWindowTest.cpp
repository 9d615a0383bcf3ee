#include "FakeAudioDevice.h"
#include "TestHelpers.h"
#include "PostedMessages.h"
#include "gui/editor/TK_AudioDeviceSettingsPanel.h"
#include "gui/editor/TK_AudioMidiSettingsWindow.h"
#include "gui/foundation/TKDialogLF.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

// The stand-alone audio and MIDI settings page over a device manager that knows only fake device types.
namespace
{
using SettingsItemList = std::vector<std::pair<juce::String, int>>;

SettingsItemList settingsItemsOf(const juce::ComboBox& box)
{
    SettingsItemList items;
    for (int i = 0; i < box.getNumItems(); ++i)
        items.emplace_back(box.getItemText(i), box.getItemId(i));
    return items;
}

juce::ValueTree settingsTreeWithChannel(const juce::var& channel)
{
    juce::ValueTree user("user");
    user.setProperty("activeMidiChannel", channel, nullptr);
    return user;
}

class AudioMidiSettingsPage : public ::testing::Test
{
protected:
    void open(double rate, int bufferSize, bool feedbackLoop = false, juce::StringArray types = {"Fake"})
    {
        test::openFakeDevice(manager, rate, bufferSize, types);
        TK_AudioMidiSettingsWindow::Holder holder;
        holder.muteInput.referTo(muteInput);
        holder.hasPotentialFeedbackLoop = feedbackLoop;
        page = std::make_unique<TK_AudioMidiSettingsWindow>(holder, manager, 0, 2);
        page->setSize(600, 400);
        page->setToRecommendedSize();
    }

    TK_AudioDeviceSettingsPanel& panel() { return *page->getSelector().getDeviceSettingsPanel(); }
    juce::ComboBox& channelBox() { return *page->getSelector().getMidiChannelBox(); }

    juce::AudioDeviceManager manager;
    juce::Value muteInput{true};
    std::unique_ptr<TK_AudioMidiSettingsWindow> page;
};
} // namespace

TEST_F(AudioMidiSettingsPage, OffersRatesInWholeHertzAndBuffersOf64SamplesAndMore)
{
    open(44100.0, 128);
    ASSERT_NE(page->getSelector().getDeviceSettingsPanel(), nullptr);
    auto& rates = *panel().getSampleRateBox();
    auto& buffers = *panel().getBufferSizeBox();

    EXPECT_EQ(settingsItemsOf(rates), (SettingsItemList{{"44100 Hz", 44100}, {"48000 Hz", 48000}}));
    EXPECT_EQ(rates.getSelectedId(), 44100);
    // 32 samples are not offered.
    EXPECT_EQ(settingsItemsOf(buffers),
              (SettingsItemList{{"64 samples (1.5 ms)", 64}, {"128 samples (2.9 ms)", 128}}));
    EXPECT_EQ(buffers.getSelectedId(), 128);

    // A new rate chosen in the box opens the device at that rate; the device manager's change message
    // brings the boxes up to date, with the buffer lengths at the new rate.
    rates.setSelectedId(48000, juce::sendNotificationSync);
    EXPECT_EQ(manager.getCurrentAudioDevice()->getCurrentSampleRate(), 48000.0);
    ASSERT_TRUE(
        test::pumpUntil([&] { return panel().getBufferSizeBox()->getItemText(0) == "64 samples (1.3 ms)"; }));
    EXPECT_EQ(settingsItemsOf(*panel().getBufferSizeBox()),
              (SettingsItemList{{"64 samples (1.3 ms)", 64}, {"128 samples (2.7 ms)", 128}}));
    EXPECT_EQ(panel().getSampleRateBox()->getSelectedId(), 48000);

    panel().getBufferSizeBox()->setSelectedId(64, juce::sendNotificationSync);
    EXPECT_EQ(manager.getCurrentAudioDevice()->getCurrentBufferSizeSamples(), 64);
}

TEST_F(AudioMidiSettingsPage, ADeviceChangedUntoldShowsAtTheNextCheckAndAChoiceOnItsWayIsKept)
{
    open(44100.0, 128);
    auto& selector = page->getSelector();

    // A rate picked from the box's list: the box tells its change a message later. A check in between
    // finds the device as it was last shown and leaves the choice alone, so the device opens at it.
    panel().getSampleRateBox()->setSelectedId(48000, juce::sendNotificationAsync);
    selector.timerCallback();
    ASSERT_TRUE(
        test::pumpUntil([&] { return manager.getCurrentAudioDevice()->getCurrentSampleRate() == 48000.0; }));
    EXPECT_EQ(panel().getSampleRateBox()->getSelectedId(), 48000);

    // The device moved to another rate and buffer size without a word: the next check shows it.
    auto* device = dynamic_cast<test::FakeAudioDevice*>(manager.getCurrentAudioDevice());
    ASSERT_NE(device, nullptr);
    device->changeUntold(44100.0, 64);
    selector.timerCallback();
    EXPECT_EQ(panel().getSampleRateBox()->getSelectedId(), 44100);
    EXPECT_EQ(panel().getBufferSizeBox()->getSelectedId(), 64);
    EXPECT_EQ(panel().getBufferSizeBox()->getItemText(0), "64 samples (1.5 ms)");
}

TEST_F(AudioMidiSettingsPage, ACurrentBufferTooShortToOfferShowsNoSelection)
{
    open(48000.0, 32);
    EXPECT_EQ(manager.getCurrentAudioDevice()->getCurrentBufferSizeSamples(), 32);
    auto& buffers = *panel().getBufferSizeBox();
    EXPECT_EQ(buffers.getNumItems(), 2);
    EXPECT_EQ(buffers.getSelectedItemIndex(), -1);
    EXPECT_EQ(buffers.getText(), "");
}

TEST_F(AudioMidiSettingsPage, MidiChannelBoxOffersAllAndTheSixteenChannelsAndWritesTheSetting)
{
    open(44100.0, 128);
    SettingsItemList expected{{"ALL", 1}};
    for (int channel = 1; channel <= 16; ++channel)
        expected.emplace_back(juce::String(channel), channel + 1);
    EXPECT_EQ(settingsItemsOf(channelBox()), expected);
    EXPECT_EQ(channelBox().getText(), "ALL");
    EXPECT_EQ(page->getSelector().getMidiChannelCaption().getText(), "Active MIDI channel");

    auto settings = std::make_shared<juce::ValueTree>(settingsTreeWithChannel(5));
    page->followActiveMidiChannel(settings);
    // A stored 5 selects "5"; the notification that follows writes back what is stored.
    EXPECT_EQ(channelBox().getText(), "5");
    test::pumpPostedMessages();
    EXPECT_EQ(settings->getProperty("activeMidiChannel"), juce::var(5));

    const struct
    {
        const char* choice;
        int stored;
    } choices[] = {{"ALL", 0}, {"16", 16}, {"1", 1}};
    for (const auto& c : choices)
    {
        const int index = channelBox().indexOfItemId(expected[static_cast<size_t>(c.stored)].second);
        ASSERT_EQ(channelBox().getItemText(index), c.choice);
        channelBox().setSelectedItemIndex(index, juce::sendNotificationSync);
        EXPECT_EQ(static_cast<int>(settings->getProperty("activeMidiChannel")), c.stored) << c.choice;
    }
}

TEST_F(AudioMidiSettingsPage, MidiChannelBoxFollowsTheSettingChangedElsewhere)
{
    open(44100.0, 128);
    auto settings = std::make_shared<juce::ValueTree>(settingsTreeWithChannel(0));
    page->followActiveMidiChannel(settings);
    test::pumpPostedMessages();

    const struct
    {
        juce::var stored;
        const char* shown;
    } cases[] = {{5, "5"}, {16, "16"}, {0, "ALL"}, {17, ""}, {-1, ""}, {1.0e12, ""}, {"junk", "ALL"}};
    for (const auto& c : cases)
    {
        settings->setProperty("activeMidiChannel", c.stored, nullptr);
        EXPECT_EQ(channelBox().getText(), c.shown) << c.stored.toString();
        test::pumpPostedMessages();
        // Showing a stored value never writes it over.
        EXPECT_EQ(settings->getProperty("activeMidiChannel"), c.stored);
    }
}

TEST_F(AudioMidiSettingsPage, FeedbackLoopToggleOnlyWhenTheProcessorCanFeedBack)
{
    for (const bool feedbackLoop : {false, true})
    {
        SCOPED_TRACE(feedbackLoop);
        page.reset();
        juce::AudioDeviceManager ownManager;
        test::openFakeDevice(ownManager, 44100.0, 128);
        TK_AudioMidiSettingsWindow::Holder holder;
        holder.muteInput.referTo(muteInput);
        holder.hasPotentialFeedbackLoop = feedbackLoop;
        TK_AudioMidiSettingsWindow feedbackPage(holder, ownManager, 0, 2);
        feedbackPage.setSize(600, 400);
        feedbackPage.setToRecommendedSize();

        auto& toggle = feedbackPage.getMuteInputToggle();
        const auto& selector = feedbackPage.getSelector();
        EXPECT_EQ(toggle.isVisible(), feedbackLoop);
        EXPECT_EQ(feedbackPage.getFeedbackLoopCaption().isVisible(), feedbackLoop);
        EXPECT_EQ(toggle.getButtonText(), "Mute audio input");
        EXPECT_EQ(feedbackPage.getFeedbackLoopCaption().getText(), "Feedback Loop:");
        // The selector starts at the top, or below the toggle's row and half a row.
        EXPECT_EQ(selector.getY(), feedbackLoop ? 36 : 0);
        EXPECT_EQ(feedbackPage.getHeight(), selector.getHeight() + (feedbackLoop ? 36 : 0));
        if (feedbackLoop)
        {
            EXPECT_EQ(toggle.getBounds(), juce::Rectangle<int>(210, 12, 360, 24));
            EXPECT_TRUE(toggle.getToggleState());
            toggle.triggerClick();
            ASSERT_TRUE(test::pumpUntil([&] { return !static_cast<bool>(muteInput.getValue()); }));
        }
    }
}

TEST_F(AudioMidiSettingsPage, LayoutPutsTheBoxesInTheRightColumnAndTheChannelBoxBelowTheMidiInputs)
{
    open(44100.0, 128);
    const auto& selector = page->getSelector();
    EXPECT_EQ(selector.getDeviceTypeBox(), nullptr); // one device type
    const auto& rates = *panel().getSampleRateBox();
    EXPECT_EQ(rates.getX(), 300);
    EXPECT_EQ(rates.getWidth(), 270);

    const auto& list = *selector.getMidiInputSelectorListBox();
    const auto& box = channelBox();
    EXPECT_EQ(list.getX(), 300);
    EXPECT_EQ(box.getBounds(), juce::Rectangle<int>(300, list.getBottom() + 6, 270, 24));
    EXPECT_LE(selector.getMidiChannelCaption().getRight(), box.getX());
    EXPECT_EQ(selector.getHeight(), box.getBottom() + 24);
    EXPECT_EQ(page->getHeight(), selector.getHeight());

    // The selector draws with the settings dialogue's look: dark boxes.
    EXPECT_NE(dynamic_cast<TKDialogLF*>(&selector.getLookAndFeel()), nullptr);
    const auto channelBoxImage = channelBox().createComponentSnapshot(box.getLocalBounds(), true, 1.0f);
    EXPECT_EQ(channelBoxImage.getPixelAt(box.getWidth() / 2, box.getHeight() / 2), juce::Colour(0xff1f201f));

    // The page's dark face, with a light line along the selector's bottom edge.
    const auto image = page->createComponentSnapshot(page->getLocalBounds(), true, 1.0f);
    EXPECT_EQ(image.getPixelAt(5, 5), juce::Colour(0xff1f201f));
    EXPECT_EQ(image.getPixelAt(100, selector.getBottom() - 1), juce::Colour(0xff828382));

    // Without MIDI inputs (a machine without sound hardware) the list says so in grey, over its rows.
    if (page->getSelector().getMidiInputList().getItems().isEmpty())
    {
        int greyPixels = 0;
        const auto area = list.getBounds().withHeight(list.getHeight() / 2);
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = image.getPixelAt(x, y);
                greyPixels += c.getRed() > 90 && std::abs(c.getRed() - c.getGreen()) < 10 &&
                                      std::abs(c.getRed() - c.getBlue()) < 10
                                  ? 1
                                  : 0;
            }
        EXPECT_GT(greyPixels, 30);
    }
}

TEST_F(AudioMidiSettingsPage, TheMidiInputRowsAreTheItemHeightUpTo22AndNeverLessThanOne)
{
    open(44100.0, 128);
    auto& selector = page->getSelector();
    auto& list = *selector.getMidiInputSelectorListBox();
    for (const auto& [itemHeight, rowHeight] : {std::pair{24, 22}, {15, 15}, {1, 1}, {0, 1}})
    {
        selector.setItemHeight(itemHeight);
        EXPECT_EQ(list.getRowHeight(), rowHeight) << itemHeight;
    }
}

TEST_F(AudioMidiSettingsPage, ChoosingAnotherDeviceTypeOpensItAndShowsItsSettings)
{
    open(44100.0, 128, false, {"Fake", "Other"});
    auto* types = page->getSelector().getDeviceTypeBox();
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(settingsItemsOf(*types), (SettingsItemList{{"Fake", 1}, {"Other", 2}}));
    EXPECT_EQ(types->getText(), "Fake");

    // Closed first: the framework waits a second and a half after closing an open device of another type.
    manager.closeAudioDevice();
    types->setSelectedId(2, juce::sendNotificationSync);
    EXPECT_EQ(manager.getCurrentAudioDeviceType(), "Other");
    ASSERT_NE(page->getSelector().getDeviceSettingsPanel(), nullptr);
    EXPECT_EQ(panel().getOutputDeviceBox()->getText(), "Other Output");
}

TEST_F(AudioMidiSettingsPage, DevicesThatComeAndGoWithoutAChangeMessageShowAtTheNextSecondsCheck)
{
    auto ownedType = std::make_unique<test::FakeAudioDeviceType>();
    auto* type = ownedType.get();
    type->inputDeviceNames = {"Fake In A"};
    manager.addAudioDeviceType(std::move(ownedType));
    juce::AudioDeviceManager::AudioDeviceSetup setup;
    setup.outputDeviceName = "Fake Output";
    setup.sampleRate = 44100.0;
    setup.bufferSize = 128;
    manager.initialise(0, 2, nullptr, false, {}, &setup);
    page = std::make_unique<TK_AudioMidiSettingsWindow>(TK_AudioMidiSettingsWindow::Holder{}, manager, 2, 2);
    page->setSize(600, 400);

    auto& selector = page->getSelector();
    EXPECT_TRUE(selector.isTimerRunning());
    EXPECT_EQ(selector.getTimerInterval(), 1000);
    auto* inputs = panel().getInputDeviceBox();
    ASSERT_NE(inputs, nullptr);
    EXPECT_EQ(settingsItemsOf(*inputs), (SettingsItemList{{"Fake In A", 1}, {"<< none >>", -1}}));

    // Nothing changed: the check leaves every control as it is, here a choice shown but not yet made.
    inputs->setSelectedItemIndex(0, juce::dontSendNotification);
    selector.timerCallback();
    EXPECT_EQ(inputs->getText(), "Fake In A");

    // A device plugged in: the device manager says nothing, the next check lists it and shows the device in
    // use again.
    type->inputDeviceNames.add("Fake In B");
    test::pumpMessages(20);
    EXPECT_EQ(inputs->getNumItems(), 2);
    selector.timerCallback();
    EXPECT_EQ(settingsItemsOf(*panel().getInputDeviceBox()),
              (SettingsItemList{{"Fake In A", 1}, {"Fake In B", 2}, {"<< none >>", -1}}));
    EXPECT_EQ(panel().getInputDeviceBox()->getText(), "<< none >>");

    // One unplugged, another plugged in: the page's own timer shows it within two seconds.
    type->inputDeviceNames = {"Fake In C"};
    ASSERT_TRUE(test::pumpUntil([&] { return panel().getInputDeviceBox()->getItemText(0) == "Fake In C"; }));
    EXPECT_EQ(panel().getInputDeviceBox()->getNumItems(), 2);
}
