/*
 * Builds one macro knob on a test parameter host and checks that its film strip, drag handle and
 * mapping display serve the same macro. Parameter changes are made on the host and then read back
 * from the knob's parts. The strip's pictures come from the shared archive, which has to be open
 * first.
 */
#include "TestHelpers.h"
#include "gui/foundation/DataArchive.h"
#include "gui/foundation/MacroKnob.h"
#include "parameters/TK_MacroProcessorParameter.h"
#include "processor/ParameterLayoutTestHost.h"

#include <gtest/gtest.h>

namespace
{
// Declared first in the test, so the pictures are there before the knob is built, and the usual
// archive returns after the knob is gone, even when an assertion ends the test early.
struct BuiltArchiveForMacroKnobs
{
    BuiltArchiveForMacroKnobs() { DataArchive::shared().reopen(juce::File(ZORVAN_BUILT_ARCHIVE)); }
    ~BuiltArchiveForMacroKnobs() { DataArchive::shared().reopen(DataArchive::getDataArchiveFile()); }
};
} // namespace

TEST(MacroKnob, KnobHandleAndDisplayServeTheMacroOfItsIndex)
{
    const BuiltArchiveForMacroKnobs archive;
    test::ParameterLayoutHost host;
    juce::ValueTree state("MacroGUIState");
    MacroKnob knob(*host.tree, &state, 1);
    knob.dragHandle.setMacroID("macro2");
    knob.attachment = std::make_unique<SliderAttachment>(&host.parameter("macro2"), knob.filmStrip,
                                                         &host.undoManager, false, true);

    // The strip is the effects knob: 127 frames of 91 x 91, one under another.
    EXPECT_EQ(knob.filmStrip.getFrameWidth(), 91);
    EXPECT_EQ(knob.filmStrip.getFrameHeight(), 91);
    host.parameter("macro2").setValueNotifyingHost(1.0f);
    // Frames count from 0, so the full value 1.0 shows the last of 127, number 126.
    EXPECT_EQ(knob.filmStrip.getFrameIndex(), 126);

    auto& macro = dynamic_cast<TK_MacroProcessorParameter&>(host.parameter("macro2"));
    macro.addMapping("VCFFreq");
    macro.addMapping("VCFRes");
    EXPECT_EQ(knob.display.getDestinationCount(), 2);
    EXPECT_EQ(knob.dragHandle.getDragDescription(), juce::var("macro2"));
}
