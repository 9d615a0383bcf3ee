/*
 * Tests the picture switch alone, in its attached holders and in a group of valued switches.
 * Painting is checked by the centre pixel of a snapshot, once without and once with a look that
 * draws toggle buttons. The holder test reads its pictures through the shared archive handle,
 * which is pointed at the built archive for that time. The remaining tests use a parameter rig: a
 * double-click removes a MIDI mapping only in learn mode, and a click in the group must reach the
 * parameter as a single gesture that undo can take back.
 */
#include "FakeMouse.h"
#include "TestHelpers.h"
#include "gui/foundation/AttachedImageSwitch.h"
#include "gui/foundation/DataArchive.h"
#include "gui/foundation/ValuedSwitchGroup.h"
#include "parameters/ParameterRig.h"
#include "processor/MidiCCManager.h"
#include "processor/SettingsFile.h"

#include <gtest/gtest.h>

namespace
{
juce::Image imageSwitchTestPicture(juce::Colour colour)
{
    // The memory starts uncleared, which is fine because the next line fills every pixel.
    juce::Image image(juce::Image::ARGB, 8, 12, false);
    image.clear(image.getBounds(), colour);
    return image;
}

juce::Colour centreOf(juce::Component& c)
{
    return c.createComponentSnapshot(c.getLocalBounds(), false, 1.0f)
        .getPixelAt(c.getWidth() / 2, c.getHeight() / 2);
}

// A switch look, as the panels give their switches.
struct ImageSwitchTestLook : juce::LookAndFeel_V4
{
    void drawToggleButton(juce::Graphics& g, juce::ToggleButton&, bool, bool) override
    {
        g.fillAll(juce::Colours::green);
    }
};

// The instrument's archive for the shared handle while a test runs; the handle looks where it did before
// afterwards.
struct BuiltArchiveForSwitches
{
    BuiltArchiveForSwitches() { DataArchive::shared().reopen(juce::File(ZORVAN_BUILT_ARCHIVE)); }
    ~BuiltArchiveForSwitches() { DataArchive::shared().reopen(DataArchive::getDataArchiveFile()); }
};
} // namespace

TEST(ImageSwitch, IsDrawnByItsLookNotByItsOwnPictures)
{
    // The first picture is the one for on, the second for off.
    TKJuce_ImageSwitch imageSwitch(imageSwitchTestPicture(juce::Colours::red),
                                   imageSwitchTestPicture(juce::Colours::blue));
    imageSwitch.setBounds(0, 0, 40, 60);
    // Without a switch look neither of its own pictures appears, in either state.
    for (const bool on : {false, true})
    {
        imageSwitch.setToggleState(on, juce::dontSendNotification);
        EXPECT_NE(centreOf(imageSwitch), juce::Colours::blue) << on;
        EXPECT_NE(centreOf(imageSwitch), juce::Colours::red) << on;
    }
    // The pictures stay with the switch.
    EXPECT_EQ(imageSwitch.getOnImage().getPixelAt(0, 0), juce::Colours::red);
    EXPECT_EQ(imageSwitch.getOffImage().getPixelAt(0, 0), juce::Colours::blue);

    ImageSwitchTestLook look;
    imageSwitch.setLookAndFeel(&look);
    EXPECT_EQ(centreOf(imageSwitch), juce::Colours::green);
    // The look was declared after the switch and is destroyed first, so it has to be detached
    // here.
    imageSwitch.setLookAndFeel(nullptr);
}

TEST(ImageSwitch, HoldersCarryTheRockerAndLampPictures)
{
    const BuiltArchiveForSwitches archive;
    AttachedImageSwitch rocker;
    AttachedOnOffSwitch lamp;
    // A failed ASSERT leaves only this lambda, so the other pictures are still compared.
    const auto expect = [](const juce::Image& image, const char* name)
    {
        const auto reference = DataArchive::shared().getImage(name);
        ASSERT_TRUE(reference.isValid()) << name;
        EXPECT_EQ(image.getBounds(), reference.getBounds()) << name;
        // (20, 30) is the centre of a 41 x 61 picture.
        EXPECT_EQ(image.getPixelAt(20, 30), reference.getPixelAt(20, 30)) << name;
    };
    expect(rocker.imageSwitch.getOnImage(), "Grey switch BLACK-DWN.png");
    expect(rocker.imageSwitch.getOffImage(), "Grey switch BLACK-UP.png");
    expect(lamp.imageSwitch.getOnImage(), "Grey switch-on-41x61.png");
    expect(lamp.imageSwitch.getOffImage(), "Grey switch-off-41x61.png");
}

TEST(ImageSwitch, DoubleClickWhileLearningRemovesItsMapping)
{
    test::ParameterRig rig;
    MidiCCManager manager(*rig.tree, SettingsFile(juce::File()));
    // The mapping is in the tree before the switch is given the manager, so the switch has to pick
    // up controller 9 from what already exists.
    juce::ValueTree mapping(MidiCCManager::MAPPING);
    mapping.setProperty(MidiCCManager::id, "state", nullptr).setProperty(MidiCCManager::cc, 9, nullptr);
    manager.getTree().appendChild(mapping, nullptr);

    // Declared after the rig and the manager, so the holder and its attachment are destroyed
    // before the parameter, undo manager and MIDI manager they were given.
    AttachedImageSwitch holder;
    holder.attachment =
        std::make_unique<ButtonAttachment>(&rig.param("state"), holder.imageSwitch, &rig.undoManager, false);
    holder.imageSwitch.setMidiCCManager(manager);
    EXPECT_EQ(holder.imageSwitch.getMidiCC(), 9);

    // Learn mode is still off, so this double-click must leave the mapping alone.
    holder.imageSwitch.mouseDoubleClick(test::mouseEventAt(holder.imageSwitch, {}, {}, {}, 2));
    EXPECT_EQ(manager.findMappedCC("state"), 9);
    manager.getTree().setProperty(MidiCCManager::learn, true, nullptr);
    // In learn mode, gaining focus makes this switch's parameter the one being learned.
    holder.imageSwitch.focusGained(juce::Component::focusChangedByMouseClick);
    EXPECT_EQ(manager.getTree()[MidiCCManager::param], juce::var("state"));
    holder.imageSwitch.mouseDoubleClick(test::mouseEventAt(holder.imageSwitch, {}, {}, {}, 2));
    EXPECT_EQ(manager.findMappedCC("state"), -1);
    EXPECT_EQ(holder.imageSwitch.getMidiCC(), -1);
}

TEST(ImageSwitch, GroupClickIsOneGestureAndOneUndoStepAndFollowsItsParameter)
{
    test::ParameterRig rig;
    std::array<ValuedOnOffSwitch, 3> switches;
    for (int i = 0; i < 3; ++i)
        switches[static_cast<size_t>(i)].value = i - 2; // -2, -1, 0 of "coarse"
    ValuedSwitchGroup group;
    group.attach(rig.param("coarse"), {&switches[0], &switches[1], &switches[2]}, &rig.undoManager);
    // One digit for each switch in the order -2, -1, 0, so "001" means that the parameter is at 0.
    const auto states = [&switches]
    {
        juce::String s;
        for (auto& sw : switches)
            s << (sw.imageSwitch.getToggleState() ? "1" : "0");
        return s;
    };
    EXPECT_EQ(states(), "001");

    test::GestureCounter gestures(rig.param("coarse"));
    // getValue gives the normalised 0 to 1 value; converting it back allows comparison with the
    // switches' own values.
    const auto coarse = [&rig]
    { return rig.param("coarse").convertFrom0to1(rig.param("coarse").getValue()); };
    const auto click = [](ValuedOnOffSwitch& sw)
    {
        // triggerClick only posts a message, so the queue has to run before the click has any
        // effect.
        sw.imageSwitch.triggerClick();
        test::pumpMessages(10);
    };

    click(switches[0]);
    EXPECT_FLOAT_EQ(coarse(), -2.0f);
    EXPECT_EQ(states(), "100");
    EXPECT_EQ(gestures.begins, 1);
    EXPECT_EQ(gestures.ends, 1);
    // Brings the tree's state up to date with the parameter after each click, so that the two
    // changes are there to be counted as separate undo steps below.
    rig.tree->copyState();
    click(switches[1]);
    rig.tree->copyState();
    EXPECT_EQ(states(), "010");
    EXPECT_EQ(rig.undoManager.getUndoDescriptions().size(), 2);

    // Undoing the second click goes back to -2, not to the starting 0, and the switches must
    // follow without being clicked.
    ASSERT_TRUE(rig.undoManager.undo());
    EXPECT_FLOAT_EQ(coarse(), -2.0f);
    EXPECT_EQ(states(), "100");

    // A locked parameter keeps its value, and the switches keep showing it.
    rig.lockable("coarse").locked = true;
    click(switches[2]);
    EXPECT_EQ(states(), "100");
}
