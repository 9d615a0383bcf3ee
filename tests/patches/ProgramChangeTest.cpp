/*
 * Checks how MIDI program changes turn into patch loads. A buffer goes to handleProgramChanges on
 * a second thread, which loads nothing itself; the load happens once the test pumps the message
 * loop, so what is asserted before and after pumping differs. Program p addresses child p of
 * progChangeSlots, which is slot p + 1. The fixture tests join the second thread before looking at
 * results, while the last test keeps a sender running during slot edits. The slots, the library's
 * selection and the current patch all belong to the rig's manager.
 */
#include "patches/PatchManagerRig.h"
#include "patches/ProgramChangeSender.h"

#include "patches/CompressedTreeFile.h"
#include "patches/LibrarySettingsIds.h"
#include "PostedMessages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
using pmtest::ProgramChangeSender;

// A library of four patches in the user folder; slots 3, 6 and 8 ("Slot3" ...) hold patches, slot 4 a
// name the library does not know, every other slot "Empty".
class ProgramChanges : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The patches have to be on disk before the rig starts, because no rescan follows here.
        for (const auto* name : {"Current", "Bright Lead", "Warm Keys", "Deep Bass"})
            pmtest::writePatch(rig.user(), {name});
        auto& manager = rig.start();
        assign(3, "Warm Keys");
        assign(4, "Not In The Library");
        assign(6, "Bright Lead");
        assign(8, "Deep Bass");

        // No slot names "Current", so a load triggered by a program change shows up as a different
        // patch name.
        manager.libraryDatabase.selectPatch("Current", true);
        ASSERT_EQ(manager.getCurrentPatchName(), "Current");
    }

    void assign(int slotNumber, const juce::String& name)
    {
        // Slot numbers count from 1 and children from 0: assign(6, ...) writes child 5, the one
        // program 5 refers to.
        rig.manager->progChangeSlots.getChild(slotNumber - 1)
            .setProperty(PatchIds::assigned_patch, name, nullptr);
    }

    // The block function's call, made on a thread of its own as the audio thread would.
    void processBlockMidi(juce::MidiBuffer& midi)
    {
        std::thread audio([&] { rig.manager->handleProgramChanges(midi); });
        // Joining keeps the borrowed buffer alive for the whole call and leaves the load, if there
        // is one, still waiting for the message loop.
        audio.join();
    }

    static juce::MidiBuffer programChanges(const std::vector<std::pair<int, int>>& channelAndProgram)
    {
        juce::MidiBuffer midi;
        int sample = 0;
        // Rising sample positions keep the events in the order of the list, which matters where
        // the last one decides.
        for (const auto& [channel, program] : channelAndProgram)
            midi.addEvent(juce::MidiMessage::programChange(channel, program), sample++);
        return midi;
    }

    juce::String selectedName() const
    {
        // The marked entry is read apart from the current patch name, so a test can tell whether
        // selection and loaded patch agree.
        return rig.manager->libraryDatabase.markedEntry()[PatchIds::name].toString();
    }

    pmtest::PatchManagerRig rig;
};

TEST_F(ProgramChanges, ProgramFiveOnAnyChannelLoadsSlotSixOnceTheMessageLoopRuns)
{
    for (const int channel : {1, 16})
    {
        // The second pass starts with "Bright Lead" loaded. Going back to "Current" before the
        // listener exists keeps that load out of the recorded events.
        rig.manager->libraryDatabase.selectPatch("Current", true);
        pmtest::ScopedPatchListener listener(*rig.manager);

        auto midi = programChanges({{channel, 5}});
        processBlockMidi(midi);
        EXPECT_EQ(midi.getNumEvents(), 1) << "the block's MIDI stays as it was";
        EXPECT_EQ(rig.manager->getCurrentPatchName(), "Current") << "nothing is loaded on the audio thread";

        ASSERT_TRUE(test::pumpUntil([&] { return rig.manager->getCurrentPatchName() == "Bright Lead"; }))
            << "channel " << channel;
        EXPECT_EQ(listener.events(), (pmtest::Events{"starting", "changed"}));
        EXPECT_EQ(selectedName(), "Bright Lead");
    }
}

TEST_F(ProgramChanges, TheLastProgramChangeBeforeTheMessageLoopDecides)
{
    pmtest::ScopedPatchListener listener(*rig.manager);
    // Programs 2 and 7 mean slots 3 and 8, "Warm Keys" and "Deep Bass".
    auto midi = programChanges({{1, 2}, {1, 7}});
    processBlockMidi(midi);

    ASSERT_TRUE(test::pumpUntil([&] { return rig.manager->getCurrentPatchName() == "Deep Bass"; }));
    // Pumping once more gives a second load the chance to appear; a single "starting" then shows
    // that "Warm Keys" was never begun.
    test::pumpPostedMessages();
    EXPECT_EQ(listener.count("starting"), 1u);
}

TEST_F(ProgramChanges, ProgramChangesThatNameNoLoadablePatchKeepTheCurrentPatchAndSelection)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<int, int>> events;
    };
    // In the second case program 9 reaches slot 10, which is Empty. It still overrides the earlier
    // program 5, so "Bright Lead" must not load.
    const Case cases[] = {
        {"an Empty slot", {{1, 0}}},
        {"an assigned slot, then an Empty one", {{1, 5}, {1, 9}}},
        {"a name the library lacks", {{1, 3}}},
        {"the current patch", {{1, 5}}},
    };

    for (const auto& c : cases)
    {
        // The case is recognised by its text, so both strings have to change together. It stays
        // last because it reassigns slot 6, which the second case needs to hold "Bright Lead".
        const bool currentIsAssigned = std::string(c.what) == "the current patch";
        if (currentIsAssigned)
            assign(6, "Current");

        pmtest::ScopedPatchListener listener(*rig.manager);
        auto midi = programChanges(c.events);
        processBlockMidi(midi);
        // There is no condition to wait for when nothing should happen, so the loop runs for a
        // fixed time instead.
        test::pumpMessages(50);

        EXPECT_TRUE(listener.events().empty()) << c.what;
        EXPECT_EQ(rig.manager->getCurrentPatchName(), "Current") << c.what;
        EXPECT_EQ(selectedName(), "Current") << c.what;
    }
}

TEST_F(ProgramChanges, ProgramNumbersBeyondAShortStoredSlotListSelectNothing)
{
    juce::ValueTree slots{LibrarySettingsIds::ProgChangeSlots};
    for (int k = 1; k <= 10; ++k)
        slots.appendChild(juce::ValueTree{juce::Identifier("Slot" + juce::String(k)),
                                          {{PatchIds::assigned_patch, "Bright Lead"}, {PatchIds::path, ""}}},
                          nullptr);
    juce::ValueTree props{PatchIds::UPB_Props};
    props.appendChild(slots, nullptr);
    juce::ValueTree root{"props"};
    root.appendChild(props, nullptr);
    ASSERT_TRUE(saveValueTreeToCompressedFile(root, getPropsFile()));

    // The ten-slot list must be saved before this start, which reads it in place of the slots
    // assigned in SetUp.
    auto& manager = rig.start();
    manager.libraryDatabase.selectPatch("Current", true);
    ASSERT_EQ(manager.progChangeSlots.getNumChildren(), 10);

    // With ten children the valid indices are 0 to 9: program 20 finds no slot, while program 9
    // below reaches the last one.
    auto beyond = programChanges({{1, 20}});
    processBlockMidi(beyond);
    test::pumpMessages(50);
    EXPECT_EQ(manager.getCurrentPatchName(), "Current");

    auto within = programChanges({{1, 9}});
    processBlockMidi(within);
    EXPECT_TRUE(test::pumpUntil([&] { return manager.getCurrentPatchName() == "Bright Lead"; }));
}

TEST_F(ProgramChanges, APatchNamedEmptyLoadsAndASlotWhosePatchIsGoneLoadsNothing)
{
    pmtest::writePatch(rig.user(), {"Empty"});
    rig.manager->rescanLibrary(nullptr);
    auto slot = rig.manager->progChangeSlots.getChild(9);
    slot.setProperty(PatchIds::assigned_patch, "Empty", nullptr);
    // Unlike assign(), which sets only the name, this slot also carries the path of the patch's
    // file.
    slot.setProperty(PatchIds::path, rig.user().getChildFile("Empty.xml").getFullPathName(), nullptr);

    auto midi = programChanges({{1, 9}});
    processBlockMidi(midi);
    ASSERT_TRUE(test::pumpUntil([&] { return rig.manager->getCurrentPatchName() == "Empty"; }));

    // The patch of slot 6 leaves the library: the slot still names it, and program 5 loads nothing.
    rig.user().getChildFile("Bright Lead.xml").deleteFile();
    rig.manager->rescanLibrary(nullptr);
    auto again = programChanges({{1, 5}});
    processBlockMidi(again);
    test::pumpMessages(50);
    EXPECT_EQ(rig.manager->getCurrentPatchName(), "Empty");
    EXPECT_EQ(rig.manager->progChangeSlots.getChild(5)[PatchIds::assigned_patch].toString(), "Bright Lead");
}

// The audio thread sends program changes without pause while the message thread edits the slots the
// changes refer to and delivers the resulting loads. Run under ThreadSanitizer to check the hand-over.
TEST(ProgramChangeConcurrency, SlotsEditedWhileProgramChangesArrive)
{
    pmtest::PatchManagerRig rig;
    const juce::StringArray names{"Bright Lead", "Warm Keys", "Deep Bass"};
    for (const auto& name : names)
        pmtest::writePatch(rig.user(), {name});
    auto& manager = rig.start();

    ProgramChangeSender sender(manager, 8);

    // The fixed seed repeats the same edits on each run, though their timing against the sender
    // still varies.
    juce::Random random(11);
    for (int edit = 0; edit < 400; ++edit)
    {
        const auto slot = random.nextInt(8);
        // The range is 0 to 3 for three names; 3 stands for "Empty", so slots also lose their
        // patch while changes arrive.
        const auto choice = random.nextInt(names.size() + 1);
        manager.progChangeSlots.getChild(slot).setProperty(
            PatchIds::assigned_patch, choice == names.size() ? juce::String("Empty") : names[choice],
            nullptr);
        if (edit % 20 == 0)
            manager.progChangeSlots.getChild(slot).setProperty(PatchIds::path, juce::String(edit), nullptr);
        test::pumpMessages(1);
    }

    // The sender stops first, so the last pump delivers what is still waiting without new changes
    // coming in.
    sender.stop();
    test::pumpMessages(20);

    EXPECT_GT(sender.blocks.load(), 0);
    // Which load comes last depends on timing, so only membership is checked. The name may be
    // empty because this test selects no patch at the start.
    const auto current = manager.getCurrentPatchName();
    EXPECT_TRUE(current.isEmpty() || names.contains(current)) << current;
}
} // namespace
