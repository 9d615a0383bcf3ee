#include "FakeAudioDevice.h"
#include "TestDisplay.h"
#include "gui/editor/EditorFixture.h"
#include "gui/editor/TK_PluginSettingsDialogue.h"
#include "gui/foundation/TK_ValueTreeListener.h"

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

TEST(PluginSettingsDialogue, RowsShowTheSettingsAsOpenedAndOnlyAModifierTakenByTheOtherMoves)
{
    auto settings = settingsDialogueDefaults();
    // Equal modifiers and a value that is no number, as a damaged or hand-edited settings file may hold.
    settings->setProperty(P::macroAmountAdjustmentModifier, 2, nullptr);
    settings->setProperty(P::steppedVcoTuneModifier, 2, nullptr);
    settings->setProperty(P::upbFontSize, "junk", nullptr);
    const auto stored = settings->createCopy();
    const auto opened = settings;
    int writes = 0;
    TK_ValueTreeListener counter(*opened);
    counter.onPropertyChanged = [&](juce::ValueTree&, const juce::Identifier&) { ++writes; };
    {
        TK_PluginSettingsComponent list(settings);
        test::pumpMessages(20);
        // Opening writes nothing: the rows show what is stored, the damaged value as no choice.
        EXPECT_EQ(writes, 0);
        EXPECT_TRUE(settings->isEquivalentTo(stored));
        EXPECT_EQ(list.findRow(P::macroAmountAdjustmentModifier)->getText(), "Alt");
        EXPECT_EQ(list.findRow(P::steppedVcoTuneModifier)->getText(), "Alt");
        EXPECT_EQ(list.findRow(P::upbFontSize)->getSelectedItemIndex(), -1);
        // Choosing an item repairs the value.
        list.findRow(P::upbFontSize)->choose(3);
        EXPECT_EQ((*settings)[P::upbFontSize], juce::var(3));
    }

    counter.onPropertyChanged = nullptr;
    settings = settingsDialogueDefaults();
    TK_PluginSettingsComponent list(settings);
    auto* macro = list.findRow(P::macroAmountAdjustmentModifier);
    auto* stepped = list.findRow(P::steppedVcoTuneModifier);
    const auto macroValue = [&] { return static_cast<int>((*settings)[P::macroAmountAdjustmentModifier]); };
    const auto steppedValue = [&] { return static_cast<int>((*settings)[P::steppedVcoTuneModifier]); };

    // "Right-click" for the stepped tune, which the macro row holds: the macro row takes the stepped row's
    // previous "Cmd/Ctrl", once the message loop runs.
    stepped->choose(1);
    EXPECT_EQ(steppedValue(), 1);
    ASSERT_TRUE(test::pumpUntil([&] { return macroValue() == 0; }));
    EXPECT_EQ(macro->getText(), "Cmd/Ctrl");
    EXPECT_EQ(stepped->getText(), "Right-click");
    test::pumpMessages(20);
    EXPECT_EQ(steppedValue(), 1);

    // "Alt" for the macro row, which the other row does not hold, changes nothing else.
    macro->choose(2);
    test::pumpMessages(20);
    EXPECT_EQ(macroValue(), 2);
    EXPECT_EQ(steppedValue(), 1);
    EXPECT_EQ(stepped->getText(), "Right-click");

    // Writes made elsewhere (the "Set skin" keys, another dialogue) move no row.
    settings->setProperty(P::EditorSkin, 0, nullptr);
    settings->setProperty(P::subBlockProcessingSize, 0, nullptr);
    test::pumpMessages(20);
    EXPECT_EQ(list.findRow(P::EditorSkin)->getText(), "MKIII");
    EXPECT_EQ(list.findRow(P::subBlockProcessingSize)->getText(), "32");
    // One that gives a modifier the key the other row last wrote still keeps the two apart: that row takes
    // the written row's last choice, as if the user had chosen it here, and the written row, whose key that
    // now is, answers with the macro row's previous one, which the settings already hold.
    settings->setProperty(P::steppedVcoTuneModifier, 2, nullptr);
    ASSERT_TRUE(test::pumpUntil([&] { return macroValue() == 1; }));
    test::pumpMessages(20);
    EXPECT_EQ(macro->getText(), "Right-click");
    EXPECT_EQ(stepped->getText(), "Alt");
    EXPECT_EQ(macroValue(), 1);
    EXPECT_EQ(steppedValue(), 2);
}

TEST_ON_SCREEN(PluginSettingsDialogue, OnScreenItOpensAsItsOwnWindowWithTheNativeTitleBarAt600x422)
{
    test::EditorFixture f;
    f.open();
    auto& main = f.main();
    const auto settingsWindowsOnDesktop = []
    {
        int windows = 0;
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            windows += desktop.getComponent(i)->getName() == "Settings" ? 1 : 0;
        return windows;
    };

    // Ctrl+comma and the cog open it; the second opening replaces the first window.
    ASSERT_TRUE(f.press(','));
    juce::Component::SafePointer<juce::DialogWindow> first(main.getSettingsWindow());
    ASSERT_NE(first, nullptr);
    test::EditorFixture::click(main.getCogButton());
    auto* window = main.getSettingsWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(settingsWindowsOnDesktop(), 1);

    // A desktop window beside the editor, not modal: the editor stays usable.
    EXPECT_TRUE(window->isOnDesktop());
    EXPECT_EQ(window->getParentComponent(), nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isCurrentlyModal());
    EXPECT_TRUE(window->isUsingNativeTitleBar());
    EXPECT_TRUE(window->isResizable());
    EXPECT_EQ(window->getName(), "Settings");
    // No resize corner of its own: the window manager's frame resizes it.
    for (auto* child : window->getChildren())
        EXPECT_EQ(dynamic_cast<juce::ResizableCornerComponent*>(child), nullptr);

    auto* dialogue = dynamic_cast<TK_PluginSettingsDialogue*>(window->getContentComponent());
    ASSERT_NE(dialogue, nullptr);
    EXPECT_EQ(dialogue->getBounds().getWidth(), 600);
    EXPECT_EQ(dialogue->getBounds().getHeight(), 422);
    EXPECT_EQ(window->getWidth(), 600);
    EXPECT_EQ(window->getHeight(), 422);
    // Seven whole rows and half of the eighth; a taller window gives the last row its full height.
    auto& body = dialogue->getBody();
    EXPECT_EQ(body.getBounds(), juce::Rectangle<int>(24, 134, 552, 264));
    const auto& rows = body.getList().getRows();
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i]->getHeight(), i + 1 < rows.size() ? 24 : 12) << rows[i]->getProperty().toString();
    window->setSize(600, 434);
    EXPECT_EQ(rows.back()->getHeight(), 24);

    // Escape and the close button only hide it; the editor's closing destroys it.
    EXPECT_TRUE(window->escapeKeyPressed());
    EXPECT_FALSE(window->isVisible());
    test::EditorFixture::click(main.getCogButton());
    juce::Component::SafePointer<juce::DialogWindow> second(main.getSettingsWindow());
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isVisible());
    second->closeButtonPressed();
    EXPECT_FALSE(second->isVisible());
    EXPECT_EQ(main.getSettingsWindow(), second.getComponent());
    f.editor.reset();
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(settingsWindowsOnDesktop(), 0);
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
    EXPECT_EQ(body.getWidth(), viewport.getWidth());
    EXPECT_EQ(shownPage->getY(), 0);
    EXPECT_GT(shownPage->getHeight(), 50);
    EXPECT_EQ(list.getY(), shownPage->getBottom() + 24);
    EXPECT_EQ(body.getHeight(), list.getBottom());
    for (auto* row : list.getRows())
    {
        EXPECT_LE(row->getBottom(), list.getHeight()) << row->getProperty().toString();
        // Clear of the scroll bar.
        EXPECT_LE(list.getX() + row->getRight(), viewport.getWidth() - viewport.getScrollBarThickness());
    }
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
