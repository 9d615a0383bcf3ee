/*
 * Checks the X-mod panel as a whole: binding its controls to the selected parameter, the shape
 * switches, copy, paste and clear with their undo steps, the lock cover, skins and the rate
 * slider's scale. Most edits are judged by comparing snapshots of the processor's parameters taken
 * before and after, so a stray change elsewhere shows up too. Tests of undo first flush their
 * preparation into the tree with copyState() or read it beforehand, then begin a new transaction,
 * so that one undo() reverses just the action tested. Button clicks are posted to the message loop
 * and need pumpUntil(); direct calls such as clearButtonClicked() act at once.
 */
#include "TestHelpers.h"
#include "XModFixture.h"
#include "parameters/ModulatorParameters.h"
#include "parameters/ParameterIDs.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
class XModPanelTest : public ::testing::Test, protected test::XModPanelHost
{
protected:
    XModPanelTest()
    {
        // The fixture's base has already sized the editor to 2607 by 2052, so the panel is laid
        // out over that whole area.
        editor.addAndMakeVisible(xmodPanel);
        xmodPanel.setBounds(editor.getLocalBounds());
    }

    // The six LFO controls come first, then the seven of the envelope; the tests index into this
    // order. The shape has switches instead of a slider, so these are 13 of a parameter's 14 X-mod
    // settings.
    std::vector<TK_XModComponentWrapper*> allControls()
    {
        auto list = xmodPanel.getXLfoPanel().getControls();
        for (auto* c : xmodPanel.getXAdsrPanel().getControls())
            list.push_back(c);
        return list;
    }

    // Every X-mod setting of the parameter set away from its default.
    void scramble(const juce::String& id, float seed)
    {
        // The value depends on the suffix's length and is wrapped into the normalised range. With
        // seed 0.2, "LfoDepth" (8 letters) gives 0.2 + 2.96 = 3.16, so 0.16, and "EnvAmp" (6
        // letters) gives 0.42. Suffixes of equal length get the same value.
        for (const auto& suffix : XModSuffixes::getAll())
        {
            auto& p = parameter(id + suffix);
            p.setValueNotifyingHost(std::fmod(seed + 0.37f * (float)suffix.length(), 1.0f));
        }
        // Recorded now, so that no later transaction takes these changes in.
        tree().copyState();
    }

    static void expectSameValues(const std::map<juce::String, float>& actual,
                                 const std::map<juce::String, float>& expected)
    {
        // The expected side decides what is compared, and at() throws if one of its IDs is absent.
        // The tolerance allows for undo, which brings values back through the tree's plain values
        // and so may round them.
        for (const auto& [id, value] : expected)
            EXPECT_NEAR(actual.at(id), value, 1e-5) << id;
    }

    std::map<juce::String, float> snapshot()
    {
        // Holds normalised values by parameter ID. Parameters that are not ranged have no ID to
        // file them under and are left out.
        std::map<juce::String, float> values;
        for (auto* p : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(p))
                values[ranged->getParameterID()] = ranged->getValue();
        return values;
    }

    std::vector<int> litShapes()
    {
        // Collects every lit switch rather than the first, so one comparison catches no light, a
        // wrong one or several at once.
        std::vector<int> lit;
        for (int i = 0; i < Zorvan_XLFO_Panel::numShapes; ++i)
            if (xmodPanel.getXLfoPanel().getShapeSwitch(i).imageSwitch.getToggleState())
                lit.push_back(i);
        return lit;
    }

    juce::UndoManager& undo() { return *EditHistory::undoManagerOf(tree()); }
};
} // namespace

TEST_F(XModPanelTest, SelectingAParameterRebindsEveryControlAndAMoveChangesOnlyItsOwnSetting)
{
    EXPECT_EQ(xmodPanel.getSelectedParameter(), "VCFFreq");
    ASSERT_EQ(allControls().size(), 13u);

    xmodPanel.setSelectedParameter("VCO1PulseWidth");
    const juce::StringArray expected{"LfoDepth",  "LfoRate",    "LfoFadeIn", "LfoSnH",    "LfoSmooth",
                                     "LfoResync", "EnvAmp",     "EnvVelo",   "EnvAttack", "EnvDecay",
                                     "EnvSusLvl", "EnvSusTime", "EnvRelease"};
    const auto controls = allControls();
    for (size_t i = 0; i < controls.size(); ++i)
    {
        const auto id = "VCO1PulseWidth" + expected[(int)i];
        EXPECT_EQ(controls[i]->slider.getName(), id);
        ASSERT_NE(controls[i]->attachment, nullptr);
        EXPECT_EQ(&controls[i]->attachment->getParameter(), &parameter(id));
    }

    for (auto* control : controls)
    {
        const auto before = snapshot();
        auto& s = control->slider;
        // Goes to 70 percent of the value range, not of the slider's travel. For the rate, which
        // runs from 1/64 to 256, that is about 179.2.
        s.setValue(s.getMinimum() + 0.7 * (s.getMaximum() - s.getMinimum()), juce::sendNotificationSync);
        const auto after = snapshot();
        for (const auto& [id, value] : after)
        {
            // Compared exactly, with no tolerance, because an untouched parameter must not even be
            // rewritten with a rounded value.
            if (id != s.getName())
            {
                EXPECT_EQ(value, before.at(id)) << id << " moved with " << s.getName();
            }
        }
        EXPECT_NE(after.at(s.getName()), before.at(s.getName())) << s.getName();
    }
}

TEST_F(XModPanelTest, ShapeSwitchesLightExactlyTheShapeAndKeepTheNameOfTheFirstSelection)
{
    xmodPanel.setSelectedParameter("VCO1PulseWidth");
    EXPECT_EQ(litShapes(), std::vector<int>{0});

    // Second row, right column: shape 5, one undo step.
    auto& lfo = xmodPanel.getXLfoPanel();
    lfo.getShapeSwitch(5).imageSwitch.triggerClick();
    // The click is only posted by triggerClick(), so the setting changes once the message loop has
    // run.
    ASSERT_TRUE(test::pumpUntil([&] { return plain("VCO1PulseWidthLfoShape") == 5.0f; }));
    EXPECT_EQ(litShapes(), std::vector<int>{5});
    EXPECT_EQ(plain("VCFFreqLfoShape"), 0.0f);

    // Sets the parameter directly, as automation would, and on the message thread the switches
    // follow before the call returns.
    setPlain("VCO1PulseWidthLfoShape", 2.0f);
    EXPECT_EQ(litShapes(), std::vector<int>{2});
    lfo.resized();
    // Shape 2 sits in the fourth row, left column.
    EXPECT_EQ(lfo.getShapeSwitch(2).imageSwitch.getBounds().getCentre(),
              lfo.getLocalAreaFromReference(96 - 29, 274 - 19, 59, 39).getCentre());

    // The sliders are named after the settings they now set; the switches keep the name they were given
    // once, the parameter selected when the panel was built.
    for (auto* child : lfo.getChildren())
    {
        if (dynamic_cast<TKJuce_Slider*>(child) != nullptr)
        {
            EXPECT_TRUE(child->getName().startsWith("VCO1PulseWidthLfo")) << child->getName();
        }
    }
    for (int shape = 0; shape < 10; ++shape)
        EXPECT_EQ(lfo.getShapeSwitch(shape).imageSwitch.getName(), "VCFFreq") << shape;

    // The previous selection's shape no longer reaches the switches.
    setPlain("VCFFreqLfoShape", 7.0f);
    EXPECT_EQ(litShapes(), std::vector<int>{2});
}

TEST_F(XModPanelTest, CopyThenPasteOnAnotherParameterIsOneUndoStepWithGestures)
{
    scramble("VCFFreq", 0.11f);
    xmodPanel.getCopyButton().triggerClick();
    // The clipboard belongs to the processor, not the panel, so the test can read it there and it
    // does not depend on the panel's selection.
    ASSERT_TRUE(test::pumpUntil([&] { return processor.getXModClipboard().hasData; }));

    // Entries in the order of the controls, the shape after the LFO's.
    const juce::StringArray order{"LfoDepth",  "LfoRate",   "LfoFadeIn",  "LfoSnH",    "LfoSmooth",
                                  "LfoResync", "LfoShape",  "EnvAmp",     "EnvVelo",   "EnvAttack",
                                  "EnvDecay",  "EnvSusLvl", "EnvSusTime", "EnvRelease"};
    for (int i = 0; i < 14; ++i)
    {
        // Entries hold the suffix without the parameter's name, which is what lets them be pasted
        // onto another parameter. The values are normalised and must match exactly.
        const auto& [suffix, value] = processor.getXModClipboard().entries[(size_t)i];
        EXPECT_EQ(suffix, order[i]);
        EXPECT_EQ(value, parameter("VCFFreq" + suffix).getValue()) << suffix;
    }

    xmodPanel.setSelectedParameter("VCO2PulseWidth");
    undo().beginNewTransaction();
    const auto before = snapshot();
    // Created after the scrambling and the new selection, so it records the paste alone.
    test::AllParameterRecorder recorder(processor);
    xmodPanel.pasteSettings();
    for (const auto& suffix : XModSuffixes::getAll())
        EXPECT_EQ(parameter("VCO2PulseWidth" + suffix).getValue(), parameter("VCFFreq" + suffix).getValue())
            << suffix;
    EXPECT_EQ(recorder.changesOutsideGestures, 0);
    EXPECT_EQ(recorder.begins, recorder.ends);
    EXPECT_GE(recorder.begins, 1);

    // The test does not call copyState() after the paste, so a single undo() can bring all the
    // settings back only if the paste recorded them itself, in one transaction.
    ASSERT_TRUE(undo().undo());
    for (const auto& suffix : XModSuffixes::getAll())
        EXPECT_NEAR(parameter("VCO2PulseWidth" + suffix).getValue(), before.at("VCO2PulseWidth" + suffix),
                    1e-5)
            << suffix;
}

TEST_F(XModPanelTest, ClearResetsOnlyTheSelectedParametersFourteenSettingsAsOneStep)
{
    xmodPanel.setSelectedParameter("VCO1PulseWidth");
    scramble("VCO1PulseWidth", 0.2f);
    // A second parameter is moved off its defaults as well, so that a clear reaching beyond the
    // selection would show.
    scramble("VCFFreq", 0.3f);
    const auto scrambled = snapshot();
    undo().beginNewTransaction();

    test::AllParameterRecorder recorder(processor);
    // The panel asks this function for the keys held, so the test does not depend on the real
    // keyboard. No modifier means that just the selected parameter is cleared, without a question.
    xmodPanel.setModifierSource([] { return juce::ModifierKeys(); });
    xmodPanel.clearButtonClicked();

    // The recorder lists an ID once however often it changes, so 14 means fourteen different
    // settings: the 13 sliders' and the shape.
    EXPECT_EQ(recorder.changed.size(), 14) << recorder.changed.joinIntoString(", ");
    for (const auto& suffix : XModSuffixes::getAll())
    {
        auto& setting = parameter("VCO1PulseWidth" + suffix);
        EXPECT_TRUE(recorder.changed.contains(setting.getParameterID()));
        EXPECT_EQ(setting.getValue(), setting.getDefaultValue()) << suffix;
    }
    EXPECT_EQ(recorder.changesOutsideGestures, 0);
    // With fourteen settings changed and none outside a gesture, 14 begins in total leave exactly
    // one gesture for each.
    EXPECT_EQ(recorder.begins, 14);
    EXPECT_EQ(recorder.ends, 14);

    ASSERT_TRUE(undo().undo());
    expectSameValues(snapshot(), scrambled);
}

TEST_F(XModPanelTest, CtrlClearAsksFirstAndOpensItsStepWithTheAnswer)
{
    scramble("VCO1PulseWidth", 0.2f);
    // Neither scrambled parameter is the selected one, VCFFreq, so resetting them shows that the
    // Ctrl clear goes beyond the selection.
    scramble("ReverbMix", 0.4f);
    const auto scrambled = snapshot();
    xmodPanel.setModifierSource([] { return juce::ModifierKeys(juce::ModifierKeys::ctrlModifier); });
    undo().beginNewTransaction();
    xmodPanel.clearButtonClicked();

    ASSERT_EQ(alerts.getAlerts().size(), 1u);
    auto& alert = *alerts.getAlerts().back();
    EXPECT_EQ(alert.getTitle(), "Clear All X-Modulation");
    EXPECT_EQ(alert.getMessage(), Zorvan_XMod_Panel::clearAllMessage);
    // Asking alone must change nothing; the reset waits for the answer.
    EXPECT_EQ(parameter("VCO1PulseWidthLfoDepth").getValue(), scrambled.at("VCO1PulseWidthLfoDepth"));

    // An edit made while the question is open stays a step of its own.
    undo().beginNewTransaction();
    setPlain("VCFResonance", 0.9f);
    // Flushes the resonance into the step just begun. Left pending, it could be recorded together
    // with the clear.
    tree().copyState();
    const auto resonance = parameter("VCFResonance").getValue();

    alert.getButton(0).triggerClick();
    // This cannot be true before the answer is handled: scramble() gave the depth 0.4 + 0.37 * 8 =
    // 3.36, wrapped to 0.36.
    ASSERT_TRUE(test::pumpUntil([&] { return parameter("ReverbMixLfoDepth").getValue() == 0.0f; }));
    for (auto* p : processor.getParameters())
    {
        // The cast picks out the X-mod settings of all parameters; ordinary ones such as
        // VCFResonance are passed over.
        if (auto* setting = dynamic_cast<ModulatorParameterFloat*>(p))
        {
            EXPECT_EQ(setting->getValue(), setting->getDefaultValue()) << setting->getParameterID();
        }
    }

    // Takes back the clear but not the resonance edit made before the answer. Had the clear joined
    // the step that was open when the question was asked, the resonance would go back too.
    ASSERT_TRUE(undo().undo());
    auto expected = scrambled;
    expected["VCFResonance"] = resonance;
    expectSameValues(snapshot(), expected);
}

TEST_F(XModPanelTest, CtrlClearCancelledChangesNothing)
{
    scramble("VCO1PulseWidth", 0.2f);
    const auto scrambled = snapshot();
    xmodPanel.setModifierSource([] { return juce::ModifierKeys(juce::ModifierKeys::ctrlModifier); });
    xmodPanel.clearButtonClicked();
    ASSERT_EQ(alerts.getAlerts().size(), 1u);
    // Button 1 declines, where button 0 in the test above accepts.
    alerts.getAlerts().back()->getButton(1).triggerClick();
    // Waits for the alert to go, so the comparison is made after the answer was handled and not
    // while it is still on its way.
    ASSERT_TRUE(test::pumpUntil([&] { return alerts.getAlerts().empty(); }));
    expectSameValues(snapshot(), scrambled);
}

TEST_F(XModPanelTest, TheCoverFollowsTheLockOfTheSelectedEffectAndAnythingElseUncoversIt)
{
    auto& overlay = xmodPanel.getLockOverlay();
    auto& data = processor.getProcessorData();
    EXPECT_FALSE(overlay.isVisible());

    xmodPanel.setSelectedParameter("ReverbMix");
    // A lock of an effect other than the selected one does not raise the cover.
    data.setProperty(Zorvan3AudioProcessor::DelayLock, true, nullptr);
    EXPECT_FALSE(overlay.isVisible());
    data.setProperty(Zorvan3AudioProcessor::ReverbLock, true, nullptr);
    EXPECT_TRUE(overlay.isVisible());
    // Another effect's lock leaves it as it is.
    data.setProperty(Zorvan3AudioProcessor::DelayLock, false, nullptr);
    EXPECT_TRUE(overlay.isVisible());

    // The tempo, written at every change of the host's, leaves it alone; a preset change uncovers it
    // although the lock is still on.
    data.setProperty(Zorvan3AudioProcessor::GlobalTempo, 133.0, nullptr);
    EXPECT_TRUE(overlay.isVisible());
    data.setProperty(Zorvan3AudioProcessor::ReverbPreset, 2, nullptr);
    EXPECT_FALSE(overlay.isVisible());
    // The lock is still on here, and a ValueTree reports no change when a property is set to the
    // value it has. It has to go off first for setting it to count as a change.
    data.setProperty(Zorvan3AudioProcessor::ReverbLock, false, nullptr);
    data.setProperty(Zorvan3AudioProcessor::ReverbLock, true, nullptr);
    EXPECT_TRUE(overlay.isVisible());

    // A new selection uncovers the panel, whether or not its effect is locked.
    xmodPanel.setSelectedParameter("VCFFreq");
    EXPECT_FALSE(overlay.isVisible());
    data.setProperty(Zorvan3AudioProcessor::DelayLock, true, nullptr);
    xmodPanel.setSelectedParameter("DelayAmount");
    EXPECT_FALSE(overlay.isVisible());

    // A change from another thread is shown once the message thread has looked at it.
    data.setProperty(Zorvan3AudioProcessor::DelayLock, false, nullptr);
    data.setProperty(Zorvan3AudioProcessor::DelayLock, true, nullptr);
    EXPECT_TRUE(overlay.isVisible());
    std::thread unlocker([&] { data.setProperty(Zorvan3AudioProcessor::DelayLock, false, nullptr); });
    unlocker.join();
    // The property is already false once the thread is joined, yet the cover stays, since the
    // message loop has not run in between. This tells the deferred path from the immediate one
    // used above.
    EXPECT_TRUE(overlay.isVisible());
    EXPECT_TRUE(test::pumpUntil([&] { return !overlay.isVisible(); }));
}

TEST_F(XModPanelTest, TheCoverFollowsAProjectRestoredWhileTheEditorIsOpen)
{
    xmodPanel.setSelectedParameter("ReverbMix");
    auto& data = processor.getProcessorData();
    data.setProperty(Zorvan3AudioProcessor::ReverbLock, true, nullptr);
    juce::MemoryBlock locked;
    // Saves the state with the lock on. The lock is then switched off, so a cover seen after the
    // restore can only come from the restored state.
    processor.getStateInformation(locked);
    data.setProperty(Zorvan3AudioProcessor::ReverbLock, false, nullptr);
    ASSERT_FALSE(xmodPanel.getLockOverlay().isVisible());

    processor.setStateInformation(locked.getData(), (int)locked.getSize());
    EXPECT_TRUE(test::pumpUntil([&] { return xmodPanel.getLockOverlay().isVisible(); }));
}

TEST_F(XModPanelTest, AnEditorOpenedOnALockedSelectionStartsUncovered)
{
    xmodPanel.setSelectedParameter("DelayAmount");
    processor.getProcessorData().setProperty(Zorvan3AudioProcessor::DelayLock, true, nullptr);
    // A second panel on the same processor, as when an editor is opened again. It takes up the
    // selection made through the first one, so the selection is kept outside the panel.
    Zorvan_XMod_Panel reopened(tree(), editor, processor, processor.getXModClipboard(), alerts);
    EXPECT_EQ(reopened.getSelectedParameter(), "DelayAmount");
    // The cover answers to changes of a lock, not to the state found when the panel is built.
    EXPECT_FALSE(reopened.getLockOverlay().isVisible());
    // The lock set again covers it.
    processor.getProcessorData().setProperty(Zorvan3AudioProcessor::DelayLock, false, nullptr);
    processor.getProcessorData().setProperty(Zorvan3AudioProcessor::DelayLock, true, nullptr);
    EXPECT_TRUE(reopened.getLockOverlay().isVisible());
}

TEST_F(XModPanelTest, SkinsChangeTheButtonsAndTheCoverCorners)
{
    // Gold comes first because its corners are rounded by 33, so the 0 expected for white has to
    // be an actual change.
    xmodPanel.setSkin(StyleSheet2::blackGold);
    EXPECT_EQ(xmodPanel.getLockOverlay().cornerSize, 33.0f);
    xmodPanel.setSkin(StyleSheet2::white);
    EXPECT_EQ(xmodPanel.getLockOverlay().cornerSize, 0.0f);
    xmodPanel.setSkin(static_cast<StyleSheet2::Skin>(7));
    EXPECT_EQ(xmodPanel.getLockOverlay().cornerSize, 0.0f);

    xmodPanel.setSkin(StyleSheet2::orange);
    // Lays the panel out again under the new skin before the bounds are read. The expected places
    // are given in the editor's design coordinates and converted by the panel.
    xmodPanel.resized();
    EXPECT_EQ(xmodPanel.getCopyButton().getBounds(), xmodPanel.getLocalAreaFromReference(719, 107, 43, 43));
    EXPECT_EQ(xmodPanel.getLockOverlay().getBounds(), xmodPanel.getLocalAreaFromReference(51, 29, 1322, 349));
}

TEST_F(XModPanelTest, TheRateSlidersMiddleIsOneBeatBeforeAndAfterRebinding)
{
    // The second ID repeats the checks once the slider is bound to another setting, as a new
    // binding must not lose the scale.
    for (const juce::String id : {"VCFFreq", "VCO1PulseWidth"})
    {
        SCOPED_TRACE(id);
        xmodPanel.setSelectedParameter(id);
        auto& rate = xmodPanel.getXLfoPanel().lfoRate.slider;
        // The ends are 2 to the power of -6 and of 8, so a purely logarithmic scale would have 2
        // in the middle. The scale therefore has to place 1 there on purpose.
        EXPECT_NEAR(rate.proportionOfLengthToValue(0.5), 1.0, 1e-6);
        EXPECT_NEAR(rate.valueToProportionOfLength(1.0), 0.5, 1e-6);
        EXPECT_NEAR(rate.proportionOfLengthToValue(0.0), 1.0 / 64.0, 1e-9);
        EXPECT_NEAR(rate.proportionOfLengthToValue(1.0), 256.0, 1e-6);
        // Each place must give a larger value than the one 0.05 before it, so that the two halves
        // join without a flat or falling stretch at the points tried.
        for (double t = 0.05; t < 1.0; t += 0.05)
            EXPECT_LT(rate.proportionOfLengthToValue(t - 0.05), rate.proportionOfLengthToValue(t)) << t;

        // A place on the travel reaches the setting as the value the slider shows.
        rate.setValue(rate.proportionOfLengthToValue(0.3), juce::sendNotificationSync);
        auto& setting = parameter(id + "LfoRate");
        // The tolerance is a thousandth of the value, because a fixed one could not suit both ends
        // of a range from 1/64 to 256.
        EXPECT_NEAR(setting.convertFrom0to1(setting.getValue()), rate.getValue(), 1e-3 * rate.getValue());
        // 0.3 lies in the lower half of the travel, so its value must be under the 1 of the
        // middle.
        EXPECT_LT(rate.getValue(), 1.0);
    }
}
