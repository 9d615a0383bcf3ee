#include "PanelFixture.h"
#include "XModFixture.h"
#include "gui/foundation/FakeMouse.h"
#include "gui/editor/Zorvan_Env_Panel.h"
#include "gui/editor/Zorvan_GUI.h"
#include "gui/editor/Zorvan_Main_Section.h"
#include "gui/editor/Zorvan_Mixer_Filter_Panel.h"
#include "gui/editor/Zorvan_SampleHold_LFO_Panel.h"
#include "parameters/TK_MacroProcessorParameter.h"

namespace
{
class LfoMixerEnvelopePanelsTest : public paneltest::PanelFixture
{
protected:
    juce::AudioProcessorValueTreeState& tree() { return processor.getParameterTree(); }
    juce::UndoManager& undo() { return *EditHistory::undoManagerOf(tree()); }
    void setPlain(const juce::String& id, float value)
    {
        parameter(id).setValueNotifyingHost(parameter(id).convertTo0to1(value));
    }
    float plain(const juce::String& id) { return parameter(id).convertFrom0to1(normalised(id)); }
    // The parameter tree copies parameter values into its state, for undo, on a timer of its own.
    bool stateHolds(const juce::String& id, float value)
    {
        return test::pumpUntil(
            [&]
            {
                const auto v = tree().state.getChildWithProperty("id", id);
                return std::abs(static_cast<float>(v["value"]) - value) < 1.0e-4f;
            });
    }
    TK_MacroProcessorParameter& macro(int number)
    {
        return *dynamic_cast<TK_MacroProcessorParameter*>(
            tree().getParameter("macro" + juce::String(number)));
    }
    static juce::Image drawn(juce::Component& c) { return c.createComponentSnapshot(c.getLocalBounds()); }
    static bool samePixels(const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return false;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                    return false;
        return true;
    }

    TKJuce_UPB_AlertManager alerts{reference};
    Zorvan_XMod_Panel xmodPanel{tree(), reference, processor, processor.getXModClipboard(), alerts};
};
} // namespace

TEST_F(LfoMixerEnvelopePanelsTest, EveryControlOfTheThreePanelsMovesOnlyItsParameterAndIsHitAtItsCentre)
{
    Zorvan_SampleHold_LFO_Panel sampleHold(tree(), reference, xmodPanel);
    Zorvan_Mixer_Filter_Panel mixer(tree(), reference, xmodPanel);
    Zorvan_Env_Panel envelopes(tree(), reference, xmodPanel);
    for (auto* panel : std::initializer_list<juce::Component*>{&sampleHold, &mixer, &envelopes})
    {
        place(*panel);
        paneltest::expectEveryControlBoundToItsParameterAlone(*panel, tree());
        paneltest::expectHitTestsFindEachControl(reference, *panel, tree());
    }
    // 9 + 21 + 13 controls, each under the name of its parameter.
    EXPECT_EQ(paneltest::boundControls(sampleHold, tree()).size(), 9u);
    EXPECT_EQ(paneltest::boundControls(mixer, tree()).size(), 21u);
    EXPECT_EQ(paneltest::boundControls(envelopes, tree()).size(), 13u);

    // The gains read in decibels, the LFO rate ignores the wheel.
    EXPECT_EQ(sampleHold.shLevel1.slider.getTextFromValue(1.0), "+0.00 dB");
    EXPECT_EQ(mixer.sliderFor("VCAModAmount").slider.getTextFromValue(1.0), "+0.00 dB");
    EXPECT_EQ(envelopes.adsr.sustain.slider.getTextFromValue(0.0), "-INF dB");
    EXPECT_FALSE(sampleHold.lfoRate.slider.isScrollWheelEnabled());

    // A drag on a slider makes its parameter the X-mod target.
    mixer.sliderFor("VCFResonance").slider.onDragStart();
    EXPECT_EQ(xmodPanel.getSelectedParameter(), "VCFResonance");
}

TEST_F(LfoMixerEnvelopePanelsTest, LfoSyncPutsTheRateOnTheNearestNoteValueOnlyWhenTheUserSwitchesItOn)
{
    setPlain("LFOSync", 1.0f);
    setPlain("LFOFreq", 0.9f);

    // Opening with sync on moves nothing: the rate between two note values is what plays and what shows.
    Zorvan_SampleHold_LFO_Panel panel(tree(), reference, xmodPanel);
    place(panel);
    auto& rate = panel.lfoRate.slider;
    EXPECT_TRUE(rate.getFollowsHostTempo());
    EXPECT_NEAR(rate.getValue(), 0.9, 1e-5);
    EXPECT_NEAR(plain("LFOFreq"), 0.9f, 1e-5f);
    EXPECT_FALSE(rate.isScrollWheelEnabled());

    // Sync off leaves the rate where it is and lets it move freely.
    setPlain("LFOSync", 0.0f);
    test::pumpMessages(10);
    setPlain("LFOFreq", 2.6f);
    test::pumpMessages(10);
    EXPECT_NEAR(rate.getValue(), 2.6, 1e-5);
    EXPECT_NEAR(plain("LFOFreq"), 2.6f, 1e-5f);

    // The user's switching sync on puts the rate on its note value, in the switch's own undo step:
    // undoing it gives back the user's rate with sync off, redoing it the note value with sync on.
    ASSERT_TRUE(stateHolds("LFOSync", 0.0f));
    ASSERT_TRUE(stateHolds("LFOFreq", 2.6f));
    undo().clearUndoHistory();
    panel.lfoSync.imageSwitch.triggerClick();
    test::pumpMessages(10);
    EXPECT_EQ(plain("LFOSync"), 1.0f);
    EXPECT_NEAR(plain("LFOFreq"), 3.0f, 1e-5f);
    EXPECT_NEAR(rate.getValue(), 3.0, 1e-5);
    ASSERT_TRUE(stateHolds("LFOSync", 1.0f));
    ASSERT_TRUE(stateHolds("LFOFreq", 3.0f));
    undo().undo();
    test::pumpMessages(10);
    EXPECT_EQ(plain("LFOSync"), 0.0f);
    EXPECT_NEAR(plain("LFOFreq"), 2.6f, 1e-5f);
    EXPECT_NEAR(rate.getValue(), 2.6, 1e-5);
    EXPECT_FALSE(undo().canUndo());
    undo().redo();
    test::pumpMessages(10);
    EXPECT_EQ(plain("LFOSync"), 1.0f);
    EXPECT_NEAR(plain("LFOFreq"), 3.0f, 1e-5f);
    undo().undo();
    test::pumpMessages(10);

    // Automation switching sync on moves no value; the drags snap from then on.
    setPlain("LFOFreq", 0.3f);
    setPlain("LFOSync", 1.0f);
    test::pumpMessages(10);
    EXPECT_NEAR(plain("LFOFreq"), 0.3f, 1e-5f);
    EXPECT_TRUE(rate.getFollowsHostTempo());
}

TEST_F(LfoMixerEnvelopePanelsTest, RockersShowTheirPrintedPositionsAndTheLeverFollowsTheSkin)
{
    Zorvan_Mixer_Filter_Panel panel(tree(), reference, xmodPanel);
    place(panel);
    auto& vcaSource = panel.rockerFor("VCAModSource").imageSwitch;
    auto& filterSource = panel.rockerFor("VCFEnvModSource").imageSwitch;
    setPlain("VCFEnvModSource", 1.0f);
    setPlain("VCAModSource", 0.0f);
    test::pumpMessages(10);
    // "ADSR" is 1 on both, printed up on the filter's rocker and down on the VCA's.
    const auto filterAdsr = drawn(filterSource);
    const auto vcaAr = drawn(vcaSource);
    EXPECT_TRUE(samePixels(filterAdsr, vcaAr)) << "both should be drawn up";
    setPlain("VCAModSource", 1.0f);
    test::pumpMessages(10);
    EXPECT_FALSE(samePixels(drawn(vcaSource), vcaAr));

    const auto& images = panel.filterTypeSwitch.getPositionImages();
    auto& archive = DataArchive::shared();
    panel.setSkin(StyleSheet2::blackGold);
    EXPECT_EQ(images[0].getBounds(), juce::Rectangle<int>(41, 147));
    EXPECT_TRUE(samePixels(images[2], archive.getImage("FilterTypeSwitch-bot-41x147.png")));
    panel.setSkin(StyleSheet2::orange);
    EXPECT_TRUE(samePixels(images[2], archive.getImage("WHITE-Filter Type Switch-bottom.png")));
}

TEST_F(LfoMixerEnvelopePanelsTest, DestinationsRebindTheAmountSlidersWithTheirRingsAndCoronas)
{
    setPlain("ATDestination", 5.0f);
    Zorvan_Env_Panel panel(tree(), reference, xmodPanel);
    place(panel);
    auto& aftertouch = panel.aftertouchDestination.display;
    EXPECT_EQ(panel.aftertouchAmount.slider.getName(), "LFOATAmount");
    EXPECT_EQ(aftertouch.shownTexts[static_cast<int>(aftertouch.getValue())], "LFOR");

    // "MACRO 3" from the velocity menu.
    panel.velocityDestination.display.applyMenuChoice(6);
    test::pumpMessages(10);
    EXPECT_EQ(plain("VelocityDestination"), 5.0f);
    auto& amount = panel.velocityAmount.slider;
    ASSERT_EQ(amount.getName(), "Macro3Velocity");
    EXPECT_NEAR(amount.proportionOfLengthToValue(0.5), 0.25, 1e-9);

    const auto before = paneltest::snapshot(tree());
    amount.setValue(0.8, juce::sendNotificationSync);
    for (const auto& [id, value] : paneltest::snapshot(tree()))
        EXPECT_EQ(value != before.at(id), id == "Macro3Velocity") << id;

    // Its modulation ring, macro coronas and X-mod target are the new parameter's, not the first one's.
    setPlain("Macro3VelocityLfoDepth", 0.5f);
    setPlain("VCFVelocityLfoDepth", 1.0f);
    test::pumpMessages(10);
    EXPECT_NEAR(amount.getModulationDepth(), 0.5f, 1e-4);
    macro(3).addMapping("Macro3Velocity");
    macro(1).addMapping("VCFVelocity");
    EXPECT_TRUE(test::pumpUntil([&] { return amount.isMacroAssigned(2); }));
    test::pumpMessages(10);
    EXPECT_FALSE(amount.isMacroAssigned(0));
    amount.onDragStart();
    EXPECT_EQ(xmodPanel.getSelectedParameter(), "Macro3Velocity");

    // The menus' rows are 50 design units high at every editor size.
    panel.setEditorTransform(juce::AffineTransform::scale(0.8f));
    EXPECT_FLOAT_EQ(aftertouch.itemHeight, 40.0f);
    panel.setEditorTransform(juce::AffineTransform::scale(0.16f));
    EXPECT_FLOAT_EQ(panel.velocityDestination.display.itemHeight, 8.0f);
}

// A patch load or the host's automation tells the destination again while the user drags its amount: the
// binding stays, so the drag stays one host gesture and one undo step. A new binding in mid-drag would end
// the gesture at the re-binding and end it once more, unmatched, at the release.
TEST_F(LfoMixerEnvelopePanelsTest, TheSameDestinationToldAgainMidDragKeepsTheDragOneGestureAndOneUndoStep)
{
    Zorvan_Env_Panel panel(tree(), reference, xmodPanel);
    place(panel);
    auto& amount = panel.aftertouchAmount.slider;
    ASSERT_EQ(amount.getName(), "VCFATAmount");
    const auto start = plain("VCFATAmount");
    test::GestureCounter host(parameter("VCFATAmount"));

    // The user's press and drag, with the destination told again between two of its events.
    std::unique_ptr<juce::Slider::ScopedDragNotification> drag;
    EditHistory::UserAction::Id press = 0;
    {
        const EditHistory::UserAction action(&undo());
        press = action.id();
        drag = std::make_unique<juce::Slider::ScopedDragNotification>(amount);
        amount.setValue(0.3, juce::sendNotificationSync);
    }
    setPlain("ATDestination", 0.0f);
    test::pumpMessages(10);
    {
        const EditHistory::UserAction action(&undo(), press);
        amount.setValue(0.6, juce::sendNotificationSync);
        drag.reset();
    }
    EXPECT_EQ(host.begins, 1);
    EXPECT_EQ(host.ends, 1);
    EXPECT_NEAR(plain("VCFATAmount"), 0.6f, 1e-4f);
    ASSERT_TRUE(stateHolds("VCFATAmount", 0.6f));
    undo().undo();
    EXPECT_NEAR(plain("VCFATAmount"), start, 1e-4f);
}
