#include "PanelFixture.h"
#include "XModFixture.h"
#include "patches/PatchIdentifiers.h"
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

// A turn of a knob as the user makes it: one action of the user's, one gesture.
void turn(juce::Slider& knob, double value)
{
    const EditHistory::UserAction action;
    const juce::Slider::ScopedDragNotification gesture(knob);
    knob.setValue(value, juce::sendNotificationSync);
}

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
    for (juce::Component* panel : std::initializer_list<juce::Component*>{&delay, &reverb, &distortion})
    {
        paneltest::expectEveryControlBoundToItsParameterAlone(*panel, tree());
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
    turn(delay.leftTimeKnob.slider, delay.leftTimeKnob.slider.getMaximum());
    EXPECT_EQ(normalised("DelayTimeR"), normalised("DelayTimeL"));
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

TEST_F(EffectPanelsTest, TheTimeLinkTurnsBothTimesFromEitherKnobAsOneStepOnlyWhileItIsOn)
{
    const auto setTime = [&](const juce::String& id, float beats)
    { parameter(id).setValueNotifyingHost(parameter(id).convertTo0to1(beats)); };
    const auto beats = [&](const juce::String& id) { return parameter(id).convertFrom0to1(normalised(id)); };
    setTime("DelayTimeL", 0.25f);
    setTime("DelayTimeR", 0.5f);
    setNormalised("DelayTimeSync", 1.0f);

    // Opened with the link on: it holds at once, and opening copies nothing.
    Zorvan_Delay_Panel delay(tree(), reference, xmodPanel, data());
    place(delay);
    test::pumpMessages(10);
    EXPECT_TRUE(delay.isTimeLinkOn());
    EXPECT_NEAR(beats("DelayTimeL"), 0.25f, 1e-5f);
    EXPECT_NEAR(beats("DelayTimeR"), 0.5f, 1e-5f);

    auto& left = delay.leftTimeKnob.slider;
    auto& right = delay.rightTimeKnob.slider;
    test::AllParameterRecorder recorder(processor);
    EditHistory::undoManagerOf(tree())->clearUndoHistory();
    turn(left, 1.0);
    EXPECT_NEAR(beats("DelayTimeL"), 1.0f, 1e-5f);
    EXPECT_NEAR(beats("DelayTimeR"), 1.0f, 1e-5f);
    EXPECT_NEAR(right.getValue(), 1.0, 1e-5);
    // A gesture on each time, both inside it.
    EXPECT_EQ(recorder.begins, 2);
    EXPECT_EQ(recorder.ends, 2);
    EXPECT_EQ(recorder.changesOutsideGestures, 0);
    tree().copyState();
    turn(right, 0.125);
    EXPECT_NEAR(beats("DelayTimeL"), 0.125f, 1e-5f);
    EXPECT_NEAR(left.getValue(), 0.125, 1e-5);
    // One turn is one undo step for both times.
    tree().copyState();
    ASSERT_TRUE(EditHistory::undoManagerOf(tree())->undo());
    EXPECT_NEAR(beats("DelayTimeL"), 1.0f, 1e-5f);
    EXPECT_NEAR(beats("DelayTimeR"), 1.0f, 1e-5f);

    // Automation of one time moves that time and its own knob only; each knob shows its own channel.
    setTime("DelayTimeR", 1.5f);
    test::pumpMessages(5);
    EXPECT_NEAR(beats("DelayTimeL"), 1.0f, 1e-5f);
    EXPECT_NEAR(left.getValue(), 1.0, 1e-5);
    EXPECT_NEAR(right.getValue(), 1.5, 1e-5);

    // Link off: a turn moves its own time alone.
    setNormalised("DelayTimeSync", 0.0f);
    test::pumpMessages(5);
    EXPECT_FALSE(delay.isTimeLinkOn());
    turn(left, 0.75);
    EXPECT_NEAR(beats("DelayTimeL"), 0.75f, 1e-5f);
    EXPECT_NEAR(beats("DelayTimeR"), 1.5f, 1e-5f);
}

// A host that writes automation while a parameter is touched would overwrite the other time's lane if a
// turn touched it with the link off.
TEST_F(EffectPanelsTest, ATurnTouchesTheOtherTimeAtTheHostOnlyWhileTheLinkIsOn)
{
    for (const auto& [id, beats] : {std::pair{"DelayTimeL", 0.25f}, {"DelayTimeR", 0.5f}})
        setNormalised(id, parameter(id).convertTo0to1(beats));
    Zorvan_Delay_Panel delay(tree(), reference, xmodPanel, data());
    place(delay);
    auto& left = delay.leftTimeKnob.slider;
    const auto sorted = [](juce::StringArray ids)
    {
        ids.sort(false);
        return ids;
    };
    const juce::StringArray leftOnly{"DelayTimeL"}, both{"DelayTimeL", "DelayTimeR"};
    for (const auto& [linked, beats] : {std::pair{false, 0.75}, {true, 1.5}, {false, 0.375}})
    {
        setNormalised("DelayTimeSync", linked ? 1.0f : 0.0f);
        test::pumpMessages(5);
        ASSERT_EQ(delay.isTimeLinkOn(), linked);
        test::AllParameterRecorder host(processor);
        turn(left, beats);
        EXPECT_EQ(sorted(host.touched), linked ? both : leftOnly) << linked;
        EXPECT_EQ(sorted(host.changed), linked ? both : leftOnly) << linked;
        EXPECT_EQ(host.begins, host.ends) << linked;
        EXPECT_EQ(host.changesOutsideGestures, 0) << linked;
    }

    // A turn that began linked closes both gestures when the link goes off under it.
    setNormalised("DelayTimeSync", 1.0f);
    test::pumpMessages(5);
    test::AllParameterRecorder host(processor);
    {
        const juce::Slider::ScopedDragNotification gesture(left);
        setNormalised("DelayTimeSync", 0.0f);
        test::pumpMessages(5);
        left.setValue(2.0, juce::sendNotificationSync);
    }
    EXPECT_EQ(sorted(host.touched), both);
    EXPECT_EQ(host.begins, 2);
    EXPECT_EQ(host.ends, 2);
}

TEST_F(EffectPanelsTest, APatchLoadKeepsItsOwnTwoTimesAndTheLinkHoldsAfterIt)
{
    const auto beats = [&](const juce::String& id) { return parameter(id).convertFrom0to1(normalised(id)); };
    setNormalised("DelayTimeSync", 1.0f);
    Zorvan_Delay_Panel delay(tree(), reference, xmodPanel, data());
    place(delay);
    test::pumpMessages(5);
    ASSERT_TRUE(delay.isTimeLinkOn());

    // A patch with the link on and two times of its own, loaded in the browser and restored by a host.
    const auto patchWith = [&](float left, float right)
    {
        auto patch = TKJuce_UniversalPatchManager::createEmptyPatchTree();
        auto parameters = patch.getOrCreateChildWithName(PatchIds::parameter_data, nullptr);
        for (auto [id, value] :
             {std::pair{"DelayTimeSync", 1.0f}, {"DelayTimeL", left}, {"DelayTimeR", right}})
            parameters.appendChild(
                juce::ValueTree("PARAM",
                                {{PatchIds::id, id}, {PatchIds::value, parameter(id).convertTo0to1(value)}}),
                nullptr);
        return patch;
    };
    auto& manager = processor.getZorvanPatchManager();
    auto patch = patchWith(0.25f, 0.75f);
    manager.applyPatch(patch);
    test::pumpMessages(10);
    EXPECT_NEAR(beats("DelayTimeL"), 0.25f, 1e-5f);
    EXPECT_NEAR(beats("DelayTimeR"), 0.75f, 1e-5f);
    EXPECT_NEAR(delay.leftTimeKnob.slider.getValue(), 0.25, 1e-5);
    EXPECT_NEAR(delay.rightTimeKnob.slider.getValue(), 0.75, 1e-5);
    EXPECT_TRUE(delay.isTimeLinkOn());

    auto restored = patchWith(0.5f, 1.5f);
    std::thread host([&] { manager.applyPatch(restored); });
    host.join();
    test::pumpMessages(20);
    EXPECT_NEAR(beats("DelayTimeL"), 0.5f, 1e-5f);
    EXPECT_NEAR(beats("DelayTimeR"), 1.5f, 1e-5f);
    EXPECT_NEAR(delay.rightTimeKnob.slider.getValue(), 1.5, 1e-5);
    EXPECT_TRUE(delay.isTimeLinkOn());

    // The link holds after the load.
    turn(delay.leftTimeKnob.slider, 2.0);
    EXPECT_NEAR(beats("DelayTimeR"), 2.0f, 1e-5f);
}

// Host automation of a time on the audio thread, with the link on and the editor open: nothing but that
// time changes, and nothing is written on the audio thread.
TEST_F(EffectPanelsTest, AutomationOnTheAudioThreadWritesNoOtherTime)
{
    setNormalised("DelayTimeSync", 1.0f);
    Zorvan_Delay_Panel delay(tree(), reference, xmodPanel, data());
    place(delay);
    test::pumpMessages(5);
    const auto before = paneltest::snapshot(tree());
    test::AllParameterRecorder recorder(processor);
    std::thread automation(
        [&]
        {
            for (int i = 0; i < 50; ++i)
                parameter("DelayTimeL").setValueNotifyingHost(static_cast<float>(i) / 50.0f);
        });
    automation.join();
    test::pumpMessages(20);
    for (const auto& [id, value] : paneltest::snapshot(tree()))
    {
        if (id != "DelayTimeL")
        {
            EXPECT_EQ(value, before.at(id)) << id;
        }
    }
    EXPECT_EQ(recorder.changed, juce::StringArray{"DelayTimeL"});
    EXPECT_NEAR(delay.leftTimeKnob.slider.getValue(), parameter("DelayTimeL").convertFrom0to1(49.0f / 50.0f),
                1e-5);
}

TEST_F(EffectPanelsTest, ReverbPresetIsStoredAsOneUndoStepAndFollowsUndoAndARestoredProject)
{
    data().removeProperty(Zorvan3AudioProcessor::ReverbPreset, nullptr);
    Zorvan_Reverb_Panel reverb(tree(), reference, xmodPanel, data());
    place(reverb);
    EXPECT_EQ(reverb.presetDisplay.getValue(), 1.0); // "1 (Slapback)"

    auto& undo = *EditHistory::undoManagerOf(tree());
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

    // The menu's items are 50 design units high at every editor size.
    reverb.setEditorTransform(juce::AffineTransform::scale(0.1f));
    EXPECT_FLOAT_EQ(reverb.presetDisplay.itemHeight, 5.0f);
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
