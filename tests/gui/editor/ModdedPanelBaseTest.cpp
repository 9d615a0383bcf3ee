/*
 * Checks that a panel binds sliders and knobs to parameters by name, that dragging one makes its
 * parameter the X-mod target, and that its modulation depth follows that parameter's own settings.
 * Each test initialises a local wrapper through the shared panel, then drags it with a fake mouse.
 */
#include "XModFixture.h"
#include "gui/editor/Zorvan_Panel_With_Modded_Params.h"
#include "gui/foundation/FakeMouse.h"

#include <gtest/gtest.h>

namespace
{
class ModdedPanelBaseTest : public ::testing::Test, protected test::XModPanelHost
{
protected:
    Zorvan_Panel_With_Modded_Params panel{tree(), editor, xmodPanel};
};
} // namespace

TEST_F(ModdedPanelBaseTest, DraggingASliderSelectsItsParameterAndItsRingFollowsTheXModSettings)
{
    // Local to the test, so it is destroyed before the fixture's panel, whose look and feel it
    // uses.
    TK_ModdedComponentWrapper wrapper;
    panel.initialiseSlider(wrapper, "VCO1PulseWidth");
    wrapper.slider.setBounds(0, 0, 73, 298);

    EXPECT_EQ(wrapper.slider.getName(), "VCO1PulseWidth");
    EXPECT_EQ(&wrapper.slider.getLookAndFeel(), &panel.sliderLookAndFeel);
    EXPECT_TRUE(wrapper.slider.isXModulated);
    // Initialising alone selects nothing, so the change of target below comes from the drag.
    EXPECT_EQ(xmodPanel.getSelectedParameter(), "VCFFreq");

    test::dragThrough(wrapper.slider, {36, 150}, {{36, 100}});
    EXPECT_EQ(xmodPanel.getSelectedParameter(), "VCO1PulseWidth");
    EXPECT_EQ(processor.getXModClipboard().currentParameter, &parameter("VCO1PulseWidth"));

    // The ring adds the LFO depth and the size of the envelope amount, which may be negative.
    setPlain("VCO1PulseWidthLfoDepth", 0.25f);
    EXPECT_NEAR(wrapper.slider.getModulationDepth(), 0.25f, 1e-4);
    setPlain("VCO1PulseWidthEnvAmp", -0.5f);
    // 0.25 + |-0.5| = 0.75; a signed sum would give -0.25.
    EXPECT_NEAR(wrapper.slider.getModulationDepth(), 0.75f, 1e-4);
    // Another parameter's settings do not reach it.
    setPlain("VCFFreqLfoDepth", 1.0f);
    EXPECT_NEAR(wrapper.slider.getModulationDepth(), 0.75f, 1e-4);
}

TEST_F(ModdedPanelBaseTest, AKnobDragsVerticallyWithTheSmallKnobLookAndSelectsItsParameter)
{
    TK_ModdedComponentWrapper knob;
    panel.initialiseModulatableKnob(knob, "VCFResonance");
    knob.slider.setBounds(0, 0, 91, 91);

    EXPECT_EQ(knob.slider.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    EXPECT_EQ(&knob.slider.getLookAndFeel(), &panel.smallKnobLookAndFeel);
    ASSERT_EQ(panel.getRegisteredSliders().size(), 1u);

    // Counts from before the press, so that the gesture's begin is seen.
    test::GestureCounter gestures(parameter("VCFResonance"));
    // Only y changes, from 45 up to 20, as the vertical drag style needs.
    test::dragThrough(knob.slider, {45, 45}, {{45, 20}});
    EXPECT_EQ(xmodPanel.getSelectedParameter(), "VCFResonance");
    EXPECT_EQ(gestures.begins, 1);
    EXPECT_EQ(gestures.ends, 1);
    EXPECT_GT(gestures.changes, 0);

    setPlain("VCFResonanceEnvAmp", 0.5f);
    EXPECT_NEAR(knob.slider.getModulationDepth(), 0.5f, 1e-4);
}
