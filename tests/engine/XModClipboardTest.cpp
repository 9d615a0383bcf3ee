/*
 * Exercises copying one parameter's modulation settings and pasting them onto another, on a
 * parameter tree with an undo manager. The tests clear the undo history first, then copy, choose a
 * target and paste. Results are read back as normalised host values, and the undo manager tells
 * whether a paste recorded anything.
 */
#include "engine/XModClipboard.h"
#include "parameters/ParameterIDs.h"
#include "processor/ParameterLayoutTestHost.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using namespace ParamIDs;

struct ClipboardRig
{
    ClipboardRig()
        : clipboard(*host.tree, VCFFreq)
    {
    }

    float value(const juce::String& id) const { return host.parameter(id).getValue(); }

    // Keyed by suffix rather than full ID, so the settings of two different parameters compare
    // directly.
    std::map<juce::String, float> settingsOf(const juce::String& id) const
    {
        std::map<juce::String, float> values;
        for (const auto& suffix : XModSuffixes::getAll())
            values[suffix] = value(id + suffix);
        return values;
    }

    /** Lets the tree record every change so far, then starts the history afresh. */
    void forgetHistory()
    {
        // Must come before the clearing: changes still unrecorded would otherwise enter the fresh
        // history later and make canUndo() true.
        host.tree->copyState();
        host.undoManager.clearUndoHistory();
    }

    // Declared before the clipboard, whose constructor needs the tree.
    test::ParameterLayoutHost host;
    XModClipboard clipboard;
};
} // namespace

TEST(XModClipboard, CopiesOneParametersSettingsAndPastesThemOntoAnotherAsOneUndoStep)
{
    ClipboardRig rig;
    const auto suffixes = XModSuffixes::getAll();
    ASSERT_EQ(suffixes.size(), XModClipboard::numSettings);
    // A different value per setting exposes one pasted under the wrong suffix. Fourteen settings
    // run from 0.05 to 0.83, within the normalised range.
    for (int i = 0; i < suffixes.size(); ++i)
        rig.host.parameter(VCFFreq + suffixes[i])
            .setValueNotifyingHost(0.05f + 0.06f * static_cast<float>(i));
    rig.forgetHistory();

    const auto source = rig.settingsOf(VCFFreq);
    ASSERT_TRUE(rig.clipboard.copyFrom(VCFFreq));
    const auto before = rig.settingsOf(ReverbMix);

    for (const auto* target : {&ReverbMix, &DelayFeedback})
    {
        SCOPED_TRACE(*target);
        rig.clipboard.setCurrentParameter(*target);
        rig.clipboard.paste();
        for (const auto& [suffix, v] : source)
            EXPECT_NEAR(rig.value(*target + suffix), v, 1.0e-6) << suffix;
    }

    // Undoing the last paste restores the second target; one more step restores the first one whole.
    ASSERT_TRUE(rig.host.undoManager.undo());
    EXPECT_NE(rig.settingsOf(DelayFeedback), source);
    ASSERT_TRUE(rig.host.undoManager.undo());
    for (const auto& [suffix, v] : before)
        EXPECT_NEAR(rig.value(ReverbMix + suffix), v, 1.0e-6) << suffix;
    // The history was empty before the first paste, so two undos using it up show that each paste
    // was one step.
    EXPECT_FALSE(rig.host.undoManager.canUndo());
    // The copy itself is unchanged.
    EXPECT_EQ(rig.settingsOf(VCFFreq), source);
}

TEST(XModClipboard, PastingWithoutACopyOrATargetChangesNothing)
{
    ClipboardRig rig;
    rig.forgetHistory();
    const auto before = rig.settingsOf(VCFFreq);

    rig.clipboard.paste(); // nothing copied yet
    EXPECT_EQ(rig.settingsOf(VCFFreq), before);
    EXPECT_FALSE(rig.host.undoManager.canUndo());

    ASSERT_TRUE(rig.clipboard.copyFrom(ReverbMix));
    rig.clipboard.setCurrentParameter("NoSuchParameter");
    EXPECT_EQ(rig.clipboard.currentParameter, nullptr);
    rig.clipboard.paste(); // no target
    EXPECT_FALSE(rig.host.undoManager.canUndo());

    // A failed copy must keep the earlier one from ReverbMix available.
    EXPECT_FALSE(rig.clipboard.copyFrom("NoSuchParameter"));
    EXPECT_TRUE(rig.clipboard.hasData);
}
