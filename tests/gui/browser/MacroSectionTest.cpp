/*
 * Checks the four macro knobs and their captions: the text follows the patch selected in the
 * database, a knob drives a parameter only if its ID exists, and the layout scales from the
 * section's width. Knobs and captions share a zero-based index. Only the caption test needs a
 * database; the others pass null.
 */
#include "gui/browser/TKJuce_UPB_MacroSection.h"
#include "processor/ParameterLayoutTestHost.h"

#include <gtest/gtest.h>

namespace
{
juce::StringArray macroSectionCaptions(TKJuce_UPB_MacroSection& section)
{
    juce::StringArray texts;
    for (int i = 0; i < TKJuce_UPB_MacroSection::numMacros; ++i)
        texts.add(section.getCaption(i).getText());
    return texts;
}
} // namespace

TEST(UPBMacroSection, CaptionsFollowTheSelectedEntry)
{
    TKJuce_UPB_MDL_Manager database({}, nullptr);
    TKJuce_UPB_MacroSection section(&database);
    EXPECT_EQ(macroSectionCaptions(section), (juce::StringArray{"MACRO 1", "MACRO 2", "MACRO 3", "MACRO 4"}));
    // The index counts from 0 but the name and component ID count from 1.
    EXPECT_EQ(section.getKnob(1).getName(), "Macro2");
    EXPECT_EQ(section.getKnob(1).getComponentID(), "2");

    // Label 2 has text, label 3 is empty, and 1 and 4 are missing: the empty and the missing ones
    // both fall back to "Macro N".
    juce::ValueTree cutoff("Patch", {{"name", "A"}, {"macro_label2", "Cutoff"}, {"macro_label3", ""}});
    database.libraryTree.appendChild(cutoff, nullptr);
    juce::ValueTree bare("Patch", {{"name", "B"}});
    database.libraryTree.appendChild(bare, nullptr);

    database.selectPatch("A", true);
    EXPECT_EQ(macroSectionCaptions(section), (juce::StringArray{"Macro 1", "Cutoff", "Macro 3", "Macro 4"}));
    // B has no labels, so "Cutoff" must give way to "Macro 2" and not linger from A.
    database.selectPatch("B", true);
    EXPECT_EQ(macroSectionCaptions(section), (juce::StringArray{"Macro 1", "Macro 2", "Macro 3", "Macro 4"}));

    // An entry that is not the selected one changes nothing.
    juce::ValueTree unselected("Patch", {{"macro_label1", "Wobble"}, {"selected", false}});
    section.selectedPatchChanged(unselected);
    EXPECT_EQ(section.getCaption(0).getText(), "Macro 1");
}

TEST(UPBMacroSection, AttachesOnlyTheKnobsWhoseParameterExists)
{
    test::ParameterLayoutHost host;
    TKJuce_UPB_MacroSection section(nullptr);
    section.attachToParameters(*host.tree, {"macro1", "noSuchMacro", "macro3", "macro4"});
    EXPECT_TRUE(section.isAttached(0));
    EXPECT_FALSE(section.isAttached(1));
    EXPECT_TRUE(section.isAttached(2));
    EXPECT_TRUE(section.isAttached(3));
    // The synchronous notification reaches the parameter before the call returns, so its value can
    // be read without pumping messages.
    section.getKnob(3).setValue(0.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(host.parameter("macro4").getValue(), 0.5f);
}

TEST(UPBMacroSection, KnobsAndCaptionsAtOneThreeFiveAndSevenEighths)
{
    TKJuce_UPB_MacroSection section(nullptr);
    section.setSize(810, 100);
    // Odd multiples of 810 / 8 rounded down to 101. Multiplying before dividing would put the last
    // two at 506 and 708.
    const int centres[] = {101, 303, 505, 707};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(section.getKnob(i).getBounds().getCentre(), juce::Point<int>(centres[i], 40)) << i;
        EXPECT_EQ(section.getKnob(i).getWidth(), 80);
        EXPECT_EQ(section.getCaption(i).getBounds().getCentre(), juce::Point<int>(centres[i], 87)) << i;
        EXPECT_EQ(section.getCaption(i).getHeight(), 20);
    }
}
