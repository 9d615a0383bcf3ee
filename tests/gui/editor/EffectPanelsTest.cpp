#include "PanelFixture.h"
#include "gui/browser/TKJuce_UPB_AlertManager.h"
#include "gui/editor/Zorvan_Delay_Panel.h"
#include "gui/editor/Zorvan_Distortion_Panel.h"
#include "gui/editor/Zorvan_Reverb_Panel.h"
#include "gui/editor/Zorvan_XMod_Panel.h"

#include <thread>

namespace
{
// The three effect panels on a real processor, with the editor's X-mod panel they select targets in.
class EffectPanelsTest : public paneltest::PanelFixture
{
protected:
    juce::AudioProcessorValueTreeState& tree() { return processor.getParameterTree(); }
    juce::ValueTree& data() { return processor.getProcessorData(); }

    TKJuce_UPB_AlertManager alerts{reference};
    Zorvan_XMod_Panel xmodPanel{tree(), reference, processor, processor.getXModClipboard(), alerts};
};

// A drag on the knob selects its parameter in the X-mod panel or leaves the selection alone.
void expectDragSelects(Zorvan_XMod_Panel& xmod, TK_ModdedComponentWrapper& knob, bool selects)
{
    xmod.setSelectedParameter("VCO1FreqCoarse");
    if (knob.slider.onDragStart)
        knob.slider.onDragStart();
    EXPECT_EQ(xmod.getSelectedParameter(), selects ? knob.slider.getName() : juce::String("VCO1FreqCoarse"))
        << knob.slider.getName();
}
} // namespace

TEST_F(EffectPanelsTest, EveryControlMovesItsParameterAloneAndIsFoundAtItsCentre)
{
    Zorvan_Delay_Panel delay(tree(), reference, xmodPanel, data());
    Zorvan_Reverb_Panel reverb(tree(), reference, xmodPanel, data());
    Zorvan_Distortion_Panel distortion(tree(), reference, xmodPanel, data());
    for (juce::Component* panel : std::initializer_list<juce::Component*>{&delay, &reverb, &distortion})
    {
        place(*panel);
        panel->setInterceptsMouseClicks(false, true);
    }
    // Through the processor's link, the times move each other while "DelayTimeSync" is on.
    const std::map<juce::String, std::vector<juce::String>> linked{
        {"DelayTimeL", {"DelayTimeR"}}, {"DelayTimeR", {"DelayTimeL"}}, {"DelayTimeSync", {"DelayTimeR"}}};
    for (juce::Component* panel : std::initializer_list<juce::Component*>{&delay, &reverb, &distortion})
    {
        paneltest::expectEveryControlBoundToItsParameterAlone(*panel, tree(), {}, linked);
        paneltest::expectHitTestsFindEachControl(reference, *panel, tree());
    }
    EXPECT_EQ(paneltest::boundControls(delay, tree()).size(), 7u);
    EXPECT_EQ(paneltest::boundControls(reverb, tree()).size(), 8u);
    EXPECT_EQ(paneltest::boundControls(distortion, tree()).size(), 3u);
    // Placed from the layout table: a 91 x 91 knob around its centre.
    EXPECT_EQ(delay.feedbackKnob.slider.getBounds().getCentre(), juce::Point<int>(1824, 124));
}

TEST_F(EffectPanelsTest, DelayTimeKnobsMoveTogetherWhileLinkedAndLockCoversThePanel)
{
    Zorvan_Delay_Panel delay(tree(), reference, xmodPanel, data());
    place(delay);
    delay.timeLinkSwitch.imageSwitch.setToggleState(true, juce::sendNotificationSync);
    EXPECT_GE(normalised("DelayTimeSync"), 0.5f);
    delay.leftTimeKnob.slider.setValue(delay.leftTimeKnob.slider.getMaximum(), juce::sendNotificationSync);
    ASSERT_TRUE(test::pumpUntil([&] { return normalised("DelayTimeR") == normalised("DelayTimeL"); }));
    test::pumpMessages(30);
    EXPECT_DOUBLE_EQ(delay.rightTimeKnob.slider.getValue(), delay.leftTimeKnob.slider.getValue());

    for (auto* knob : {&delay.amountKnob, &delay.feedbackKnob, &delay.leftTimeKnob, &delay.rightTimeKnob})
        expectDragSelects(xmodPanel, *knob, true);

    data().setProperty(Zorvan3AudioProcessor::DelayLock, true, nullptr);
    EXPECT_TRUE(delay.cover.isVisible());
    EXPECT_EQ(delay.cover.getBounds(), juce::Rectangle<int>(1592, 29, 319, 349));
    auto* above = reference.getComponentAt(delay.lockSwitch.imageSwitch.getBounds().getCentre());
    EXPECT_EQ(above, &delay.lockSwitch.imageSwitch);
    EXPECT_EQ(reference.getComponentAt(delay.amountKnob.slider.getBounds().getCentre()), &delay.cover);
    for (auto [skin, corner] :
         {std::pair{StyleSheet2::white, 0.0f}, {StyleSheet2::blackGold, 33.0f}, {StyleSheet2::orange, 0.0f}})
    {
        delay.setSkin(skin);
        EXPECT_EQ(delay.cover.cornerSize, corner) << skin;
    }
}

TEST_F(EffectPanelsTest, ReverbPresetIsStoredAsOneUndoStepAndFollowsUndoAndARestoredProject)
{
    data().removeProperty(Zorvan3AudioProcessor::ReverbPreset, nullptr);
    Zorvan_Reverb_Panel reverb(tree(), reference, xmodPanel, data());
    place(reverb);
    EXPECT_EQ(reverb.presetDisplay.getValue(), 1.0); // "1 (Slapback)"

    auto& undo = *tree().undoManager;
    data().setProperty(Zorvan3AudioProcessor::ReverbPreset, 1.0, nullptr);
    EXPECT_EQ(reverb.presetDisplay.getValue(), 2.0);
    reverb.presetDisplay.applyMenuChoice(4); // "4 (Large)"
    EXPECT_EQ(static_cast<double>(data()[Zorvan3AudioProcessor::ReverbPreset]), 3.0);
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(reverb.presetDisplay.getValue(), 2.0);
    EXPECT_EQ(static_cast<double>(data()[Zorvan3AudioProcessor::ReverbPreset]), 1.0);
    EXPECT_TRUE(undo.canRedo()); // following the undo wrote nothing

    // A project restored on the host's thread replaces the tree: the display follows on the message thread.
    data().setProperty(Zorvan3AudioProcessor::ReverbPreset, 4.0, nullptr);
    juce::MemoryBlock project;
    processor.getStateInformation(project);
    data().setProperty(Zorvan3AudioProcessor::ReverbPreset, 0.0, nullptr);
    EXPECT_EQ(reverb.presetDisplay.getValue(), 1.0);
    std::thread host(
        [&] { processor.setStateInformation(project.getData(), static_cast<int>(project.getSize())); });
    host.join();
    EXPECT_TRUE(test::pumpUntil([&] { return reverb.presetDisplay.getValue() == 5.0; }));

    // Size and pre-delay are no X-mod targets; the other five are.
    for (auto* knob : {&reverb.sizeKnob, &reverb.preDelayKnob})
        expectDragSelects(xmodPanel, *knob, false);
    for (auto* knob : {&reverb.dampingKnob, &reverb.decayKnob, &reverb.modDepthKnob, &reverb.modFrequencyKnob,
                       &reverb.mixKnob})
        expectDragSelects(xmodPanel, *knob, true);

    // The menu's items stay readable when the editor is small.
    reverb.setEditorTransform(juce::AffineTransform::scale(0.1f));
    EXPECT_EQ(reverb.presetDisplay.itemHeight, Zorvan_Reverb_Panel::minimumPopupItemHeight);
    reverb.setEditorTransform(juce::AffineTransform::scale(1.0f));
    EXPECT_EQ(reverb.presetDisplay.itemHeight, 50.0f);

    data().setProperty(Zorvan3AudioProcessor::ReverbLock, true, nullptr);
    EXPECT_TRUE(reverb.cover.getBounds().contains(reverb.presetDisplay.getBounds()));
    EXPECT_EQ(reference.getComponentAt(reverb.presetDisplay.getBounds().getCentre()), &reverb.cover);
}

TEST_F(EffectPanelsTest, DistortionKnobsAreXModTargetsAndTheLockCoversThem)
{
    Zorvan_Distortion_Panel distortion(tree(), reference, xmodPanel, data());
    place(distortion);
    expectDragSelects(xmodPanel, distortion.gainKnob, true);
    expectDragSelects(xmodPanel, distortion.toneKnob, true);
    data().setProperty(Zorvan3AudioProcessor::DistortionLock, true, nullptr);
    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &distortion.gainKnob.slider, &distortion.toneKnob.slider, &distortion.onOffSwitch.imageSwitch})
        EXPECT_EQ(reference.getComponentAt(c->getBounds().getCentre()), &distortion.cover) << c->getName();
    EXPECT_EQ(reference.getComponentAt(distortion.lockSwitch.imageSwitch.getBounds().getCentre()),
              &distortion.lockSwitch.imageSwitch);
}
