#include "ExpectedFrameworkAssertions.h"
#include "PanelFixture.h"
#include "gui/foundation/FakeMouse.h"
#include "gui/browser/TKJuce_UPB_Alert.h"
#include "gui/browser/TKJuce_UPB_AlertManager.h"
#include "gui/editor/PanelLayouts.h"
#include "gui/editor/Zorvan_Global_Effect_Panel.h"
#include "gui/editor/Zorvan_Keyboard_Panel.h"
#include "gui/editor/Zorvan_Macros_Panel.h"
#include "gui/editor/Zorvan_XMod_Panel.h"
#include "processor/MidiCCManager.h"

namespace
{
using paneltest::PanelFixture;

class GlobalPanelsTest : public PanelFixture
{
protected:
    juce::ValueTree& processorData() { return processor.getProcessorData(); }
    juce::UndoManager& undo() { return processor.getUndoManager(); }

    TKJuce_UPB_AlertManager xmodAlerts{reference};
    Zorvan_XMod_Panel xmodPanel{processor.getParameterTree(), reference, processor,
                                processor.getXModClipboard(), xmodAlerts};
};

juce::Point<int> designCentre(const PanelLayout::Panel& p, const char* key)
{
    return {p[key].x, p[key].y};
}
} // namespace

TEST_F(GlobalPanelsTest, KeyboardOffersThreeOctavesAndPlaysIntoTheProcessor)
{
    Zorvan_Keyboard_Panel panel(processor.getParameterTree(), reference, processor.getKeyboardNotes(),
                                xmodPanel);
    place(panel);
    // The keyboard plays only where it really shows: in a window. Without a display (every run of this
    // test) the framework complains of the window it cannot make, shows, moves and destroys, and keeps the
    // component on the desktop all the same, which is all this test needs of it.
    const test::ExpectedFrameworkAssertions noWindowSystem;
    struct OnDesktop
    {
        explicit OnDesktop(juce::Component& c)
            : component(c)
        {
            component.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        }
        ~OnDesktop() { component.removeFromDesktop(); }
        juce::Component& component;
    } const onDesktop(reference);
    auto& keyboard = panel.getKeyboard();
    EXPECT_EQ(keyboard.getRangeStart(), 48);
    EXPECT_EQ(keyboard.getRangeEnd(), 84);
    EXPECT_EQ(keyboard.getLowestVisibleKey(), 48);

    // A click on middle C's key gives a note-on in the processor's keyboard state, which the processor
    // plays and passes on.
    // Low on the key, under the black keys.
    const auto lowOn = [&](int note)
    {
        return juce::Point<int>(keyboard.getRectangleForKey(note).getCentre().toInt().x,
                                keyboard.getHeight() * 4 / 5);
    };
    const auto c4 = lowOn(60);
    ASSERT_EQ(keyboard.getNoteAndVelocityAtPosition(c4.toFloat()).note, 60);
    const auto click =
        test::mouseEventAt(keyboard, c4.toFloat(), juce::ModifierKeys::leftButtonModifier, c4.toFloat());
    keyboard.mouseDown(click);
    EXPECT_TRUE(processor.getKeyboardState().isNoteOn(1, 60));
    processor.prepareToPlay(48000.0, 64);
    juce::AudioBuffer<float> buffer(2, 64);
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);
    ASSERT_FALSE(midi.isEmpty());
    EXPECT_TRUE((*midi.begin()).getMessage().isNoteOn());
    EXPECT_EQ((*midi.begin()).getMessage().getNoteNumber(), 60);
    keyboard.mouseUp(click);
    EXPECT_FALSE(processor.getKeyboardState().isNoteOn(1, 60));

    // A host note 60 (and 30, outside the keys) is drawn down: the key's picture changes.
    const auto up = keyboard.createComponentSnapshot(keyboard.getLocalBounds());
    midi.clear();
    midi.addEvent(juce::MidiMessage::noteOn(2, 60, 1.0f), 0);
    midi.addEvent(juce::MidiMessage::noteOn(2, 30, 1.0f), 0);
    processor.processBlock(buffer, midi);
    panel.showHeldNotes();
    const auto down = keyboard.createComponentSnapshot(keyboard.getLocalBounds());
    EXPECT_NE(up.getPixelAt(c4.x, c4.y), down.getPixelAt(c4.x, c4.y));
    // Showing it does not play it again.
    midi.clear();
    processor.processBlock(buffer, midi);
    EXPECT_TRUE(midi.isEmpty());
    processor.releaseResources();
    reference.removeFromDesktop();
}

TEST_F(GlobalPanelsTest, GlobalPanelControlsAreBoundAndPlacedFromTheLayout)
{
    Zorvan_Global_Effect_Panel panel(processor.getParameterTree(), reference, xmodPanel, processorData(),
                                     false);
    place(panel);
    paneltest::expectEveryControlBoundToItsParameterAlone(panel, processor.getParameterTree(),
                                                          {"KeyboardMode"});
    paneltest::expectHitTestsFindEachControl(reference, panel, processor.getParameterTree());
    // 41 x 61 areas have their corner at the centre less (20, 30).
    EXPECT_EQ(panel.holdSwitch.imageSwitch.getPosition(),
              designCentre(PanelLayout::global, "Hold") - juce::Point<int>(20, 30));
}

TEST_F(GlobalPanelsTest, KeyboardModeSwitchesFromLeftToRightAreThreeZeroTwoOne)
{
    Zorvan_Global_Effect_Panel panel(processor.getParameterTree(), reference, xmodPanel, processorData(),
                                     false);
    place(panel);
    std::vector<TKJuce_ImageSwitch*> byPosition;
    for (auto& s : panel.keyboardModeSwitches)
        byPosition.push_back(&s->button);
    std::sort(byPosition.begin(), byPosition.end(), [](auto* a, auto* b) { return a->getX() < b->getX(); });

    const int expected[] = {3, 0, 2, 1};
    for (size_t i = 0; i < 4; ++i)
    {
        byPosition[i]->onClick();
        EXPECT_EQ(parameter("KeyboardMode").convertFrom0to1(normalised("KeyboardMode")), expected[i]);
        for (size_t j = 0; j < 4; ++j)
            EXPECT_EQ(byPosition[j]->getToggleState(), i == j);
    }
    // Automation sets the switches too, and a click is one undo step.
    setNormalised("KeyboardMode", parameter("KeyboardMode").convertTo0to1(2.0f));
    test::pumpMessages(20);
    EXPECT_TRUE(byPosition[2]->getToggleState());
    EXPECT_FALSE(byPosition[3]->getToggleState());
    // The parameter tree records its values for undo on its own timer.
    auto recorded = [&](float mode)
    {
        return test::pumpUntil(
            [&]
            {
                const auto v = processor.getParameterTree().state.getChildWithProperty("id", "KeyboardMode");
                return static_cast<float>(v["value"]) == mode;
            });
    };
    ASSERT_TRUE(recorded(2.0f));
    byPosition[1]->onClick();
    ASSERT_TRUE(recorded(0.0f));
    panel.undoButton.onClick();
    EXPECT_EQ(parameter("KeyboardMode").convertFrom0to1(normalised("KeyboardMode")), 2.0f);
    panel.redoButton.onClick();
    EXPECT_EQ(parameter("KeyboardMode").convertFrom0to1(normalised("KeyboardMode")), 0.0f);
}

TEST_F(GlobalPanelsTest, TheTempoReadOutIsBoundToGlobalTempoOnlyInTheStandalone)
{
    processorData().setProperty(Zorvan3AudioProcessor::GlobalTempo, 133.0, nullptr);
    Zorvan_Global_Effect_Panel plugin(processor.getParameterTree(), reference, xmodPanel, processorData(),
                                      false);
    // A plug-in plays at its host's tempo, in beats or in milliseconds: the read-out says so and is no
    // control.
    for (const float milliseconds : {0.0f, 1.0f})
    {
        setNormalised("DontTrackHostTempo", milliseconds);
        test::pumpMessages(10);
        EXPECT_EQ(plugin.tempoDisplay.followsHostTempo, milliseconds == 0.0f);
        EXPECT_EQ(plugin.tempoDisplay.getTempoText(), "HOST");
    }
    bool clicks = true, childClicks = true;
    plugin.tempoDisplay.getInterceptsMouseClicks(clicks, childClicks);
    EXPECT_FALSE(clicks);
    // Not bound: the tree's tempo does not reach it, and it writes none.
    processorData().setProperty(Zorvan3AudioProcessor::GlobalTempo, 90.0, nullptr);
    test::pumpMessages(10);
    EXPECT_NE(plugin.tempoDisplay.getValue(), 90.0);
    plugin.tempoDisplay.setValue(150.0, juce::sendNotificationSync);
    test::pumpMessages(10);
    EXPECT_DOUBLE_EQ(static_cast<double>(processorData()[Zorvan3AudioProcessor::GlobalTempo]), 90.0);

    // The stand-alone program has no host: it shows the tempo and lets the user set it.
    Zorvan_Global_Effect_Panel standalone(processor.getParameterTree(), reference, xmodPanel, processorData(),
                                          true);
    test::pumpMessages(10);
    EXPECT_DOUBLE_EQ(standalone.tempoDisplay.getValue(), 90.0);
    EXPECT_EQ(standalone.tempoDisplay.getTempoText(), "90");
    processorData().setProperty(Zorvan3AudioProcessor::GlobalTempo, 100.0, nullptr);
    test::pumpMessages(10);
    EXPECT_DOUBLE_EQ(standalone.tempoDisplay.getValue(), 100.0);
    standalone.tempoDisplay.setValue(150.0, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ(static_cast<double>(processorData()[Zorvan3AudioProcessor::GlobalTempo]), 150.0);
}

TEST_F(GlobalPanelsTest, MacrosPanelControlsAreBoundAndHitWhereTheLayoutPutsThem)
{
    TKJuce_UPB_AlertManager alerts(reference);
    Zorvan_Macros_Panel panel(processor.getParameterTree(), reference, xmodPanel, alerts);
    place(panel);
    paneltest::expectEveryControlBoundToItsParameterAlone(panel, processor.getParameterTree());
    paneltest::expectHitTestsFindEachControl(reference, panel, processor.getParameterTree());

    // A drag on the output knob makes it the X-mod target; the pan spread knob is none.
    xmodPanel.setSelectedParameter("VCO1FreqCoarse");
    if (panel.panSpreadKnob.slider.onDragStart)
        panel.panSpreadKnob.slider.onDragStart();
    EXPECT_EQ(xmodPanel.getSelectedParameter(), "VCO1FreqCoarse");
    ASSERT_TRUE(panel.outputAmpKnob.slider.onDragStart);
    panel.outputAmpKnob.slider.onDragStart();
    EXPECT_EQ(xmodPanel.getSelectedParameter(), "OutputAmp");
}

TEST_F(GlobalPanelsTest, MacroActivityShowsCoronasForTenSeconds)
{
    TKJuce_UPB_AlertManager alerts(reference);
    Zorvan_Macros_Panel panel(processor.getParameterTree(), reference, xmodPanel, alerts);
    place(panel);
    auto& state = panel.getMacroGUIState();
    EXPECT_EQ(static_cast<int>(state["coronasAreVisible"]), 0);

    setNormalised("macro2", 0.7f);
    test::pumpMessages(20);
    EXPECT_EQ(static_cast<int>(state["coronasAreVisible"]), 2);
    EXPECT_TRUE(panel.isTimerRunning());
    EXPECT_EQ(panel.getTimerInterval(), 10000);
    panel.timerCallback();
    EXPECT_EQ(static_cast<int>(state["coronasAreVisible"]), 0);

    // A click anywhere in macro 3's area.
    const auto area = panel.macroKnobs[2]->hotArea;
    const auto p = area.getTopLeft().toFloat().translated(2.0f, 2.0f);
    panel.mouseDown(test::mouseEventAt(panel, p, juce::ModifierKeys::leftButtonModifier, p));
    EXPECT_EQ(static_cast<int>(state["coronasAreVisible"]), 3);

    panel.patchChanged(*processor.getPatchManager());
    EXPECT_EQ(static_cast<int>(state["coronasAreVisible"]), 5);
}

TEST_F(GlobalPanelsTest, LearnIsAnUndoStepOfItsOwnAndClearingAsksFirst)
{
    auto& map = processor.getMidiCCManager().getTree();
    map.setProperty(MidiCCManager::learn, true, nullptr);
    TKJuce_UPB_AlertManager alerts(reference);
    Zorvan_Macros_Panel panel(processor.getParameterTree(), reference, xmodPanel, alerts);
    place(panel);
    // Opening the editor while learning shows it.
    EXPECT_TRUE(panel.learnSwitch.getToggleState());
    EXPECT_TRUE(panel.clearMappingsButton.isVisible());
    EXPECT_TRUE(panel.clearLabel.isVisible());

    // The switch writes through the parameter tree's undo manager, as a step of its own.
    undo().clearUndoHistory();
    setNormalised("VCFFreq", 0.3f);
    processor.getParameterTree().copyState();
    panel.learnSwitch.onClick();
    EXPECT_FALSE(static_cast<bool>(map[MidiCCManager::learn]));
    EXPECT_FALSE(panel.clearMappingsButton.isVisible());
    ASSERT_TRUE(undo().canUndo());
    undo().undo();
    EXPECT_TRUE(static_cast<bool>(map[MidiCCManager::learn]));
    EXPECT_TRUE(panel.learnSwitch.getToggleState());
    EXPECT_TRUE(panel.clearMappingsButton.isVisible());
    EXPECT_FLOAT_EQ(normalised("VCFFreq"), 0.3f);
    undo().redo();
    EXPECT_FALSE(static_cast<bool>(map[MidiCCManager::learn]));
    panel.learnSwitch.onClick();

    juce::ValueTree mapping("MAPPING");
    mapping.setProperty("id", "VCFFreq", nullptr).setProperty("cc", 20, nullptr);
    map.appendChild(mapping, nullptr);
    panel.clearMappingsButton.onClick();
    ASSERT_EQ(alerts.getAlerts().size(), 1u);
    alerts.getAlerts().back()->getButton(1).triggerClick(); // Cancel
    test::pumpUntil([&] { return alerts.getAlerts().empty(); });
    EXPECT_EQ(map.getNumChildren(), 1);

    panel.clearMappingsButton.onClick();
    alerts.getAlerts().back()->getButton(0).triggerClick(); // Yes
    test::pumpUntil([&] { return map.getNumChildren() == 0; });
    EXPECT_EQ(map.getNumChildren(), 0);
    // Undone alone: learning stays on.
    undo().undo();
    EXPECT_EQ(map.getNumChildren(), 1);
    EXPECT_TRUE(static_cast<bool>(map[MidiCCManager::learn]));
}

TEST_F(GlobalPanelsTest, MacroPopupRowsAreFiftyDesignUnitsHighAtEveryEditorSize)
{
    TKJuce_UPB_AlertManager alerts(reference);
    Zorvan_Macros_Panel panel(processor.getParameterTree(), reference, xmodPanel, alerts);
    panel.setEditorTransform(juce::AffineTransform::scale(0.16f));
    EXPECT_FLOAT_EQ(panel.macroKnobs[0]->display.itemHeight, 8.0f);
    panel.setEditorTransform(juce::AffineTransform::scale(1.0f));
    EXPECT_FLOAT_EQ(panel.macroKnobs[3]->display.itemHeight, 50.0f);
}
