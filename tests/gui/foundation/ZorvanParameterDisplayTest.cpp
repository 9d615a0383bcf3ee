/*
 * Drives a parameter display through a real processor and checks the texts in its name and value
 * labels. Changes come in as parameter notifications, settings, patch loads, slider presses or
 * typed text, and the tests read the labels back. Timers are not waited for: the tests check the
 * interval and then call the timer callback themselves. Values reach the undo history with a
 * delay, so the undo tests flush the tree before they clear the history or undo a step.
 */
#include "FakeMouse.h"
#include "TestHelpers.h"
#include "gui/foundation/TKJuce_Slider.h"
#include "gui/foundation/Zorvan_Parameter_Display.h"
#include "parameters/MacroTreeIDs.h"
#include "parameters/TK_MacroProcessorParameter.h"
#include "processor/ProcessorFolders.h"
#include "processor/Zorvan3AudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
class ZorvanParameterDisplayTest : public ::testing::Test
{
protected:
    ZorvanParameterDisplayTest()
    {
        startHistory();
        settings.addListener(&display);
        display.setSize(400, 40);
    }
    // The tree keeps a raw pointer to its listener and outlives the display, which is declared
    // later and so destroyed first. The listener must be gone before that.
    ~ZorvanParameterDisplayTest() override { settings.removeListener(&display); }

    // Parameter values reach the tree, and so the undo history, on the tree's timer; copying the state
    // takes them there at once.
    void flushToTree() { processor.getParameterTree().copyState(); }
    // The flush comes first: a value still waiting for the tree would otherwise enter the history
    // after the clear and count as an extra undo step.
    void startHistory()
    {
        flushToTree();
        processor.getUndoManager().clearUndoHistory();
    }

    // The id must belong to an existing parameter, because the pointer found is dereferenced
    // without a check.
    juce::RangedAudioParameter& parameter(const juce::String& id)
    {
        return *processor.getParameterTree().getParameter(id);
    }
    juce::String patchName() { return processor.getZorvanPatchManager().getCurrentPatchName(); }
    juce::String name() { return display.getNameLabel().getText(); }
    juce::String value() { return display.getValueLabel().getText(); }
    bool valueShown() { return display.getValueLabel().isVisible(); }

    // Plays the part of a user's edit. The text is set silently, so the edit is reported once, by
    // the explicit call.
    void type(const juce::String& text)
    {
        display.getValueLabel().setText(text, juce::dontSendNotification);
        display.getValueLabel().textWasEdited();
    }

    test::ProcessorFolders folders;
    Zorvan3AudioProcessor processor;
    juce::ValueTree settings{"user"};
    // Declared last because it is built from the processor and its tree, which must exist first
    // and be destroyed later.
    Zorvan_Parameter_Display display{processor.getParameterTree(), processor};
};
} // namespace

TEST_F(ZorvanParameterDisplayTest, ShowsTheChangedParameterUntilItsTimerReturnsToThePatchName)
{
    // With an empty patch name, the comparisons below would also pass on a blank label.
    ASSERT_TRUE(patchName().isNotEmpty());
    EXPECT_EQ(name(), patchName());
    EXPECT_EQ(display.getNameLabel().getJustificationType(), juce::Justification::centredLeft);

    // The item is a stored choice, not a duration: item 2 gives 4000 ms and item 13 gives 15000
    // ms. The frequencies differ so that a value text left from the previous row is noticed.
    const struct
    {
        int item;
        int milliseconds;
        float hertz;
    } timers[] = {{0, 2000, 1000.0f}, {13, 15000, 2000.0f}, {2, 4000, 3000.0f}};
    auto& cutoff = parameter("VCFFreq");
    for (const auto& t : timers)
    {
        // Set before the parameter changes, because that change starts the timer whose interval is
        // checked.
        settings.setProperty(Zorvan3AudioProcessor::parameterDisplayTimerLength, t.item, nullptr);
        cutoff.setValueNotifyingHost(cutoff.convertTo0to1(t.hertz));
        EXPECT_EQ(name(), "VCF Cutoff: ");
        EXPECT_EQ(value(), cutoff.getText(cutoff.convertTo0to1(t.hertz), 5) + " Hz");
        EXPECT_EQ(display.getTimerInterval(), t.milliseconds) << t.item;

        display.timerCallback();
        EXPECT_EQ(name(), patchName());
        EXPECT_FALSE(valueShown());
        EXPECT_FALSE(display.isTimerRunning());
    }

    // The X-mod settings are not shown here.
    auto& rate = parameter("VCFFreqLfoRate");
    // The label is back on the patch name here, so an ignored change leaves it as it is.
    rate.setValueNotifyingHost(0.3f);
    EXPECT_EQ(name(), patchName());

    // A macro is shown by its label.
    parameter("macro2").setValueNotifyingHost(0.5f);
    auto* macro2 = dynamic_cast<TK_MacroProcessorParameter*>(&parameter("macro2"));
    EXPECT_EQ(name(), macro2->getMappings().getProperty(MacroTreeIDs::name).toString() + ": ");
}

TEST_F(ZorvanParameterDisplayTest, MessagesForQuickSaveAndMacroDrops)
{
    display.currentPatchOverwritten(processor.getZorvanPatchManager());
    EXPECT_EQ(name(), "Patch Quick Saved");
    EXPECT_EQ(display.getTimerInterval(), 4000);
    display.timerCallback();
    EXPECT_EQ(name(), patchName());

    // Settings 2 and 7 share the Alt text, so the setting is not a plain index into a list of
    // different messages.
    const struct
    {
        int setting;
        const char* text;
    } modifiers[] = {{0, "Cmd/Ctrl-Click and drag to adjust macro amount"},
                     {2, "Alt-Click and drag to adjust macro amount"},
                     {7, "Alt-Click and drag to adjust macro amount"},
                     {1, "Right-Click and drag to adjust macro amount"}};
    for (const auto& m : modifiers)
    {
        settings.setProperty(Zorvan3AudioProcessor::macroAmountAdjustmentModifier, m.setting, nullptr);
        // No slider is needed: the message follows from the modifier setting.
        display.sliderMacroAssigned(nullptr);
        EXPECT_EQ(name(), m.text);
        EXPECT_EQ(display.getTimerInterval(), 5000);
    }
}

TEST_F(ZorvanParameterDisplayTest, TypedValueIsOneGestureAndOneUndoStep)
{
    auto& cutoff = parameter("VCFFreq");
    test::GestureCounter gestures(cutoff);
    // Setting a value this way opens no gesture, so the counter is still at zero when typing
    // starts.
    cutoff.setValueNotifyingHost(cutoff.convertTo0to1(500.0f));
    // Makes 500 Hz the starting point that the later undo has to return to.
    startHistory();
    const auto shown = value();

    // Refused: nothing is set and the shown value returns.
    for (const auto* text : {"abc", "", "1,5", "20 %"})
    {
        // "20 %" is refused although it starts with a number, while "1200abc" further down is
        // accepted.
        type(text);
        EXPECT_NEAR(cutoff.convertFrom0to1(cutoff.getValue()), 500.0f, 0.5f) << text;
        EXPECT_EQ(value(), shown) << text;
    }
    EXPECT_EQ(gestures.begins, 0);

    // Exponents are read, so this means 1000 Hz and not 1.
    type("1e3");
    EXPECT_NEAR(cutoff.convertFrom0to1(cutoff.getValue()), 1000.0f, 0.5f);
    EXPECT_EQ(gestures.begins, 1);
    EXPECT_EQ(gestures.ends, 1);
    EXPECT_EQ(value(), cutoff.getText(cutoff.getValue(), 5) + " Hz");

    auto& undo = processor.getUndoManager();
    // Brings the typed value into the tree, and so into the history, before the undo is asked for.
    flushToTree();
    ASSERT_TRUE(undo.canUndo());
    undo.undo();
    EXPECT_NEAR(cutoff.convertFrom0to1(cutoff.getValue()), 500.0f, 0.5f);

    // Letters after the number are dropped and the number is set.
    type("1200abc");
    EXPECT_NEAR(cutoff.convertFrom0to1(cutoff.getValue()), 1200.0f, 0.5f);
    // The count rises from 1 to 2, so the undo in between opened no gesture of its own.
    EXPECT_EQ(gestures.begins, 2);
    EXPECT_EQ(value(), cutoff.getText(cutoff.getValue(), 5) + " Hz");
}

TEST_F(ZorvanParameterDisplayTest, MacroAmountShowsTheDistanceAndTakesTypedUnits)
{
    auto& cutoff = parameter("VCFFreq");
    cutoff.setValueNotifyingHost(cutoff.convertTo0to1(1000.0f));
    auto* macro1 = dynamic_cast<TK_MacroProcessorParameter*>(&parameter("macro1"));
    macro1->addMapping("VCFFreq");
    // Called after the mapping is added, so that the history starts with the mapping in place and
    // holds the amount changes alone.
    startHistory();

    const auto n = cutoff.getValue();
    macro1->setMappingAmount("VCFFreq", 0.1f);
    EXPECT_TRUE(display.isInMacroAmountMode());
    EXPECT_EQ(name(), "VCF Cutoff Macro Amount: ");
    // The amount is a normalised distance. It is added to the position n, converted to hertz, and
    // the 1000 Hz start is taken off, which gives the distance the label shows.
    const auto distance = cutoff.convertFrom0to1(n + macro1->getMappingAmount("VCFFreq")) - 1000.0f;
    EXPECT_NEAR(value().upToFirstOccurrenceOf(" ", false, false).getFloatValue(), distance, 1.0f);
    EXPECT_TRUE(value().endsWith(" Hz"));

    // The macro manager turns the typed units into a mapping amount (limited to the room above the value).
    type("500 Hz");
    EXPECT_NEAR(macro1->getMappingAmount("VCFFreq"), juce::jmin(cutoff.convertTo0to1(500.0f), 1.0f - n),
                1.0e-4f);
    EXPECT_TRUE(processor.getUndoManager().canUndo());
    processor.getUndoManager().undo();
    // One undo goes back to 0.1 and not to no amount at all, so the typed amount is a step of its
    // own.
    EXPECT_NEAR(macro1->getMappingAmount("VCFFreq"), 0.1f, 1.0e-6f);

    // A timer expiry ends the macro mode.
    display.timerCallback();
    EXPECT_FALSE(display.isInMacroAmountMode());
    EXPECT_EQ(name(), patchName());
}

TEST_F(ZorvanParameterDisplayTest, PatchLoadShowsTheNameAndDropsChangesUntilTheUndoWaitEnds)
{
    auto patch = juce::ValueTree("patch");
    auto metadata = juce::ValueTree("metadata");
    metadata.setProperty("name", "Glass Choir", nullptr);
    patch.appendChild(metadata, nullptr);
    processor.getZorvanPatchManager().setCurrentPatch(patch);
    EXPECT_EQ(name(), "Glass Choir");
    EXPECT_TRUE(display.getUndoTimer().isTimerRunning());
    EXPECT_EQ(display.getUndoTimer().getTimerInterval(), 10);

    parameter("VCFFreq").setValueNotifyingHost(0.25f);
    EXPECT_EQ(name(), "Glass Choir");

    // Ends the wait by hand; from here on parameter changes are shown again.
    display.getUndoTimer().timerCallback();
    EXPECT_FALSE(display.getUndoTimer().isTimerRunning());
    parameter("VCFFreq").setValueNotifyingHost(0.5f);
    EXPECT_EQ(name(), "VCF Cutoff: ");
}

TEST_F(ZorvanParameterDisplayTest, PressedSliderIsShownAndOnlyXModulatedOnesBecomeTheTarget)
{
    TKJuce_Slider cutoff, resonance;
    cutoff.setName("VCFFreq");
    cutoff.isXModulated = true;
    resonance.setName("VCFResonance");
    // The range must come before the value, because a slider limits its value to the current range
    // and 800 lies outside the default one.
    cutoff.setRange(16.0, 16000.0);
    cutoff.setValue(800.0, juce::dontSendNotification);

    display.sliderMouseDown(&cutoff);
    EXPECT_EQ(name(), "VCF Cutoff: ");
    EXPECT_TRUE(valueShown());
    EXPECT_TRUE(cutoff.isXModTarget);
    EXPECT_EQ(display.getActiveSlider(), &cutoff);

    display.sliderMouseDown(&resonance);
    EXPECT_EQ(name(), parameter("VCFResonance").getName(50) + ": ");
    EXPECT_FALSE(resonance.isXModTarget);
    // Pressing a slider that is not X-modulated changes the text but leaves the earlier target
    // marked.
    EXPECT_TRUE(cutoff.isXModTarget);

    {
        // The inner scope destroys this slider while it is still the target.
        TKJuce_Slider amp;
        amp.setName("VCO1Amp");
        amp.isXModulated = true;
        display.sliderMouseDown(&amp);
        EXPECT_FALSE(cutoff.isXModTarget);
        EXPECT_TRUE(amp.isXModTarget);
    }
    // The target went away with its panel: the next press marks its own slider only.
    EXPECT_EQ(display.getActiveSlider(), nullptr);
    // The mark was taken off this slider when the other one was pressed, so finding it set again
    // proves that this press did it.
    display.sliderMouseDown(&cutoff);
    EXPECT_TRUE(cutoff.isXModTarget);
}
