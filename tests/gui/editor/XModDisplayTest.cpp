/*
 * Checks the read-out lines of the LFO and envelope panels: which setting each names, how
 * brightly, and what a typed value does. A moved setting or a hover brings the line to full
 * brightness (alpha 255) and starts a 4000 ms timer, after which it dims to alpha 178. The tests
 * call timerCallback() themselves instead of waiting those four seconds. Changes made on the
 * message thread are read back at once, while one made on another thread needs the message loop to
 * run first.
 */
#include "TestHelpers.h"
#include "XModFixture.h"
#include "gui/foundation/FakeMouse.h"
#include "parameters/ModulatorParameters.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
class XModDisplayTest : public ::testing::Test, protected test::XModPanelHost
{
protected:
    Zorvan_XMod_Parameter_Display& lfoDisplay() { return *xmodPanel.getXLfoPanel().getDisplay(); }
    Zorvan_XMod_Parameter_Display& envDisplay() { return *xmodPanel.getXAdsrPanel().getDisplay(); }

    juce::String parentNameOf(const juce::String& settingID)
    {
        // The cast is to a reference, so an ID whose parameter is not a ModulatorParameterBase
        // throws here instead of giving a null to read from.
        return dynamic_cast<ModulatorParameterBase&>(parameter(settingID)).parentName;
    }
    static int alphaOf(juce::Label& label) { return label.findColour(juce::Label::textColourId).getAlpha(); }
};
} // namespace

TEST_F(XModDisplayTest, AMovedSettingShowsBrightlyThenTheSelectedParameterDimmed)
{
    xmodPanel.setSelectedParameter("VCO1PulseWidth");
    auto& display = lfoDisplay();
    EXPECT_EQ(display.getNameLabel().getText(), parentNameOf("VCO1PulseWidthLfoRate"));
    EXPECT_EQ(alphaOf(display.getNameLabel()), 178);
    EXPECT_FALSE(display.getValueLabel().isVisible());

    auto& rate = xmodPanel.getXLfoPanel().lfoRate.slider;
    rate.setValue(rate.getMaximum(), juce::sendNotificationSync);
    EXPECT_EQ(display.getNameLabel().getText(), "LFO Rate: ");
    EXPECT_TRUE(display.getValueLabel().isVisible());
    auto& setting = parameter("VCO1PulseWidthLfoRate");
    // getText() takes the normalised value, and the 6 is the longest text it is asked for, so the
    // label has to be filled with the same limit.
    EXPECT_EQ(display.getValueLabel().getText(), setting.getText(setting.getValue(), 6));
    EXPECT_EQ(alphaOf(display.getNameLabel()), 255);
    EXPECT_EQ(display.getTimerInterval(), 4000);

    display.timerCallback();
    EXPECT_EQ(display.getNameLabel().getText(), parentNameOf("VCO1PulseWidthLfoRate"));
    EXPECT_EQ(alphaOf(display.getValueLabel()), 178);
    EXPECT_FALSE(display.isTimerRunning());
}

TEST_F(XModDisplayTest, AnotherParametersEnvelopeSettingFromTheAudioThreadShowsOnTheEnvelopeLineOnly)
{
    // The thread is joined before the wait, so the parameter is already changed and only the
    // display's update on the message thread is outstanding.
    std::thread automation([this] { setPlain("VCO2PulseWidthEnvDecay", 1.0f); });
    automation.join();
    ASSERT_TRUE(test::pumpUntil([&] { return envDisplay().getNameLabel().getText() == "Env Decay: "; }));
    EXPECT_EQ(lfoDisplay().getNameLabel().getText(), parentNameOf("VCFFreqLfoDepth"));
    // The panel stays on its selection.
    EXPECT_EQ(xmodPanel.getXAdsrPanel().envDecay.slider.getName(), "VCFFreqEnvDecay");

    // When the timer ends, the line keeps the parameter that was moved, VCO2PulseWidth, rather
    // than going back to the selected VCFFreq.
    envDisplay().timerCallback();
    EXPECT_EQ(envDisplay().getNameLabel().getText(), parentNameOf("VCO2PulseWidthEnvDecay"));

    // A patch change brings back the selected parameter.
    xmodPanel.patchChanged(processor.getZorvanPatchManager());
    EXPECT_EQ(envDisplay().getNameLabel().getText(), parentNameOf("VCFFreqEnvDecay"));
}

TEST_F(XModDisplayTest, HoveringBrightensThePanelsLineForAWhile)
{
    auto& panel = xmodPanel.getXAdsrPanel();
    panel.mouseEnter(test::mouseEventAt(panel, {5, 5}));
    EXPECT_EQ(alphaOf(envDisplay().getNameLabel()), 255);
    EXPECT_EQ(envDisplay().getTimerInterval(), 4000);
    envDisplay().timerCallback();
    EXPECT_EQ(alphaOf(envDisplay().getNameLabel()), 178);
}

TEST_F(XModDisplayTest, PressingAControlShowsItsSetting)
{
    auto& knob = xmodPanel.getXAdsrPanel().envAmp.slider;
    // The size puts the press at 45, 45 in the middle of the knob.
    knob.setBounds(0, 0, 91, 91);
    test::dragThrough(knob, {45, 45}, {});
    EXPECT_EQ(envDisplay().getNameLabel().getText(), "Env Amp: ");
}

TEST_F(XModDisplayTest, ATypedValueIsOneGestureAndOneUndoStepAndGarbageRestoresTheText)
{
    auto& display = lfoDisplay();
    auto& depth = xmodPanel.getXLfoPanel().lfoDepth.slider;
    depth.setValue(0.25, juce::sendNotificationSync);
    // copyState() flushes the 0.25 into the tree before the new transaction begins. Left pending,
    // it could be recorded in the same step as the typed value, and undo() would then go back past
    // 0.25.
    tree().copyState();
    EditHistory::undoManagerOf(tree())->beginNewTransaction();
    const auto shown = display.getValueLabel().getText();

    test::GestureCounter gestures(parameter("VCFFreqLfoDepth"));
    display.getValueLabel().setText("0.75", juce::dontSendNotification);
    display.applyTypedValue();
    EXPECT_NEAR(plain("VCFFreqLfoDepth"), 0.75f, 1e-4);
    EXPECT_EQ(gestures.begins, 1);
    EXPECT_EQ(gestures.ends, 1);

    ASSERT_TRUE(EditHistory::undoManagerOf(tree())->undo());
    EXPECT_NEAR(plain("VCFFreqLfoDepth"), 0.25f, 1e-4);

    // Text without a number leaves the setting at 0.25, and the label returns to the text it
    // showed at that value.
    display.getValueLabel().setText("lots", juce::dontSendNotification);
    display.applyTypedValue();
    EXPECT_NEAR(plain("VCFFreqLfoDepth"), 0.25f, 1e-4);
    EXPECT_EQ(display.getValueLabel().getText(), shown);
}

TEST_F(XModDisplayTest, ATypedTimeKeepsItsUnit)
{
    // Times shown in beats: a typed "500 ms" is half a second, not 500 beats.
    processor.getTimeUnit().setMode(qelt::TimeUnit::beatsMode);
    auto& display = envDisplay();
    auto& setting = parameter("VCFFreqEnvAttack");
    setting.setValueNotifyingHost(0.25f);
    const auto halfSecond = setting.getValueForText("500 ms");
    // Guards the test itself: if "500 ms" and "500" gave the same value, the result below could
    // not tell whether the unit was read.
    ASSERT_NE(halfSecond, setting.getValueForText("500"));

    display.getValueLabel().setText("500 ms", juce::dontSendNotification);
    display.applyTypedValue();
    EXPECT_NEAR(setting.getValue(), halfSecond, 1e-4);
}

TEST_F(XModDisplayTest, TheLineKeepsMarginsAndAValueFieldOfTenCapitals)
{
    auto& display = lfoDisplay();
    // With a width of 475 and margins of 25, the value field ends at 450 and the name runs from 25
    // to where the value begins. The field's width is in whole pixels and the text's is not, hence
    // the tolerance of 1.
    display.setSize(475, 60);
    const auto& value = display.getValueLabel().getBounds();
    const auto& name = display.getNameLabel().getBounds();
    EXPECT_EQ(name.getX(), 25);
    EXPECT_EQ(value.getRight(), 475 - 25);
    EXPECT_EQ(name.getRight(), value.getX());
    EXPECT_NEAR(value.getWidth(), display.getValueLabel().getFont().getStringWidthFloat("XXXXXXXXXX"), 1.0);
}
