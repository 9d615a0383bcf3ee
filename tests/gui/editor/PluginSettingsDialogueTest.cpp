#include "FakeAudioDevice.h"
#include "gui/editor/EditorFixture.h"
#include "gui/editor/TK_PluginSettingsDialogue.h"

#include <gtest/gtest.h>

namespace
{
using P = Zorvan3AudioProcessor;

std::shared_ptr<juce::ValueTree> settingsDialogueDefaults()
{
    return P::createDefaultUserSettings();
}
} // namespace

TEST(PluginSettingsDialogue, TitleNamesTheFormatAndTheRowsWriteTheirIndices)
{
    auto settings = settingsDialogueDefaults();
    const struct
    {
        juce::AudioProcessor::WrapperType type;
        const char* name;
    } formats[] = {{juce::AudioProcessor::wrapperType_VST, "VST"},
                   {juce::AudioProcessor::wrapperType_VST3, "VST3"},
                   {juce::AudioProcessor::wrapperType_AAX, "AAX"},
                   {juce::AudioProcessor::wrapperType_Standalone, "Standalone"}};
    for (const auto& format : formats)
        EXPECT_EQ(TK_PluginSettingsDialogue::formatName(format.type), format.name);

    test::ProcessorFolders folders;
    Zorvan3AudioProcessor processor;
    // Made outside a plug-in wrapper, the processor's format is "Undefined".
    TK_PluginSettingsDialogue dialogue(settings, &processor);
    EXPECT_EQ(dialogue.getTitleLabel().getText(), "Zorvan3 (Undefined) - v1.0.1");
    EXPECT_EQ(dialogue.getManualButton().getButtonText(), "Manual");

    auto& list = dialogue.getBody().getList();
    const struct
    {
        const juce::Identifier& property;
        const char* caption;
        int items;
        const char* lastItem;
    } rows[] = {{P::EditorSkin, "Skin:", 3, "MKIII"},
                {P::allowTailOffOnTransportStop, "Allow tail-off on host transport stop:", 2, "On"},
                {P::subBlockProcessingSize, "Maximum internal buffer size:", 4, "64 (Better performance)"},
                {P::upbFontSize, "Patch browser font scale:", 6, "150%"},
                {P::modWheelSensitivity, "Mod wheel PPC sensitivity:", 3, "High"},
                {P::parameterDisplayTimerLength, "Parameter display timer (seconds):", 14, "15"},
                {P::macroAmountAdjustmentModifier, "Macro amount adjustment modifier:", 3, "Alt"},
                {P::steppedVcoTuneModifier, "Stepped VCO tune adjustment modifier:", 3, "Alt"}};
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        auto* row = list.getRows()[i];
        EXPECT_EQ(row->getProperty(), rows[i].property);
        EXPECT_EQ(row->getCaption().getText(), rows[i].caption);
        ASSERT_EQ(row->getNumItems(), rows[i].items);
        EXPECT_EQ(row->getItemText(rows[i].items - 1), rows[i].lastItem);
    }
    // Defaults show as stored indices: "32" for buffer size 2.
    EXPECT_EQ(list.findRow(P::subBlockProcessingSize)->getText(), "32");
    list.findRow(P::subBlockProcessingSize)->choose(3);
    EXPECT_EQ(static_cast<int>((*settings)[P::subBlockProcessingSize]), 3);
    list.findRow(P::parameterDisplayTimerLength)->choose(13);
    EXPECT_EQ(static_cast<int>((*settings)[P::parameterDisplayTimerLength]), 13);
}

TEST(PluginSettingsDialogue, TheTwoModifiersSwapAreRepairedWhenEqualAndRowsFollowOutsideWrites)
{
    auto settings = settingsDialogueDefaults();
    {
        TK_PluginSettingsComponent list(settings);
        auto* macro = list.findRow(P::macroAmountAdjustmentModifier);
        auto* stepped = list.findRow(P::steppedVcoTuneModifier);

        stepped->choose(1); // "Right-click", which the macro row holds
        EXPECT_EQ(static_cast<int>((*settings)[P::steppedVcoTuneModifier]), 1);
        EXPECT_EQ(static_cast<int>((*settings)[P::macroAmountAdjustmentModifier]), 0);
        EXPECT_EQ(macro->getSelectedItemIndex(), 0);

        macro->choose(2); // "Alt", free
        EXPECT_EQ(static_cast<int>((*settings)[P::macroAmountAdjustmentModifier]), 2);
        EXPECT_EQ(static_cast<int>((*settings)[P::steppedVcoTuneModifier]), 1);

        // Writes from elsewhere ("Set skin" from the keyboard) show at once.
        settings->setProperty(P::EditorSkin, 0, nullptr);
        EXPECT_EQ(list.findRow(P::EditorSkin)->getText(), "MKI");
        settings->setProperty(P::steppedVcoTuneModifier, 2, nullptr);
        EXPECT_EQ(stepped->getText(), "Alt");
        EXPECT_EQ(static_cast<int>((*settings)[P::macroAmountAdjustmentModifier]), 1);
    }

    // Equal values in the settings file are put back to the defaults.
    settings->setProperty(P::macroAmountAdjustmentModifier, 2, nullptr);
    settings->setProperty(P::steppedVcoTuneModifier, 2, nullptr);
    TK_PluginSettingsComponent list(settings);
    EXPECT_EQ(static_cast<int>((*settings)[P::macroAmountAdjustmentModifier]), 1);
    EXPECT_EQ(static_cast<int>((*settings)[P::steppedVcoTuneModifier]), 0);
    EXPECT_EQ(list.findRow(P::steppedVcoTuneModifier)->getText(), "Cmd/Ctrl");
}

TEST(PluginSettingsDialogue, OpensInsideTheEditorOnceWithRoomForEveryRow)
{
    test::EditorFixture f;
    auto& editor = f.open();
    auto& main = f.main();
    test::EditorFixture::click(main.getCogButton());
    auto* first = main.getSettingsWindow();
    ASSERT_NE(first, nullptr);
    test::EditorFixture::click(main.getCogButton());
    auto* window = main.getSettingsWindow();
    ASSERT_NE(window, nullptr);

    int windows = 0;
    for (auto* child : editor.getChildren())
        windows += dynamic_cast<juce::DialogWindow*>(child) != nullptr ? 1 : 0;
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(window->getParentComponent(), &editor);
    EXPECT_EQ(window->getName(), "Settings");

    auto* dialogue = dynamic_cast<TK_PluginSettingsDialogue*>(window->getContentComponent());
    ASSERT_NE(dialogue, nullptr);
    EXPECT_EQ(dialogue->getWidth(), 600);
    for (auto* row : dialogue->getBody().getList().getRows())
    {
        EXPECT_EQ(row->getHeight(), 24) << row->getProperty().toString();
        EXPECT_LE(row->getBottom(), dialogue->getBody().getList().getHeight());
    }
    // The whole window is in view.
    const auto shown = editor.getLocalArea(window, window->getLocalBounds());
    EXPECT_TRUE(editor.getLocalBounds().contains(shown)) << shown.toString();

    // With ZORVAN_LOOK_SAMPLES set to a folder, the editor with its settings window is written there.
    const auto samples = juce::SystemStats::getEnvironmentVariable("ZORVAN_LOOK_SAMPLES", {});
    if (samples.isNotEmpty())
    {
        const auto file = juce::File(samples).getChildFile("editor-settings-window.png");
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::FileOutputStream out(file);
        juce::PNGImageFormat().writeImageToStream(editor.createComponentSnapshot(editor.getLocalBounds()),
                                                  out);
    }

    // Closing hides it; the editor's close destroys it.
    window->closeButtonPressed();
    EXPECT_FALSE(window->isVisible());
    f.editor.reset();
}

TEST(PluginSettingsDialogue, TheStandalonesAudioAndMidiPageSitsAboveTheRowsInAScrollingBody)
{
    auto settings = settingsDialogueDefaults();
    test::ProcessorFolders folders;
    Zorvan3AudioProcessor processor;
    juce::AudioDeviceManager manager;
    test::openFakeDevice(manager, 48000.0, 256);
    auto page =
        std::make_unique<TK_AudioMidiSettingsWindow>(TK_AudioMidiSettingsWindow::Holder{}, manager, 0, 2);
    auto* shownPage = page.get();
    TK_PluginSettingsDialogue dialogue(settings, &processor, std::move(page));
    dialogue.setSize(TK_PluginSettingsDialogue::defaultWidth, TK_PluginSettingsDialogue::standaloneHeight);

    auto& body = dialogue.getBody();
    auto& viewport = dialogue.getViewport();
    auto& list = body.getList();
    ASSERT_EQ(body.getAudioMidiPage(), shownPage);
    EXPECT_EQ(viewport.getViewedComponent(), &body);
    EXPECT_EQ(viewport.getBounds(), juce::Rectangle<int>(24, 134, 552, 542));
    EXPECT_EQ(shownPage->getY(), 0);
    EXPECT_GT(shownPage->getHeight(), 50);
    EXPECT_EQ(list.getY(), shownPage->getBottom() + 24);
    EXPECT_EQ(body.getHeight(), list.getBottom());
    for (auto* row : list.getRows())
        EXPECT_LE(row->getBottom(), list.getHeight()) << row->getProperty().toString();
    EXPECT_EQ(viewport.getVerticalScrollBar().isVisible(), body.getHeight() > viewport.getHeight());
    EXPECT_FALSE(viewport.getHorizontalScrollBar().isVisible());

    // The page's channel box and the setting follow each other.
    auto& box = *shownPage->getSelector().getMidiChannelBox();
    settings->setProperty(P::activeMidiChannel, 5, nullptr);
    EXPECT_EQ(box.getText(), "5");
    box.setSelectedItemIndex(16, juce::sendNotificationSync);
    EXPECT_EQ(static_cast<int>((*settings)[P::activeMidiChannel]), 16);

    // A page that grows (another device) pushes the rows down and the body grows with it.
    shownPage->setSize(shownPage->getWidth(), shownPage->getHeight() + 40);
    EXPECT_EQ(list.getY(), shownPage->getBottom() + 24);
    EXPECT_EQ(body.getHeight(), list.getBottom());

    // Outside the stand-alone application there is no page and no viewport.
    TK_PluginSettingsDialogue plugin(settings, &processor);
    EXPECT_EQ(plugin.getBody().getAudioMidiPage(), nullptr);
    EXPECT_EQ(plugin.getBody().getParentComponent(), &plugin);
}
