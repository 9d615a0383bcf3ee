/*
 * Exercises MIDI learn on two small controls, "cutoff" with controller 74 mapped and "level" with
 * none. The tests change the manager's ValueTree or call the overlay's focus and mouse methods
 * directly, then read the controls, the tree or the painted pixels. Learn mode, the chosen target
 * and the mappings all live in that one tree, so a change there reaches both controls. Removing a
 * mapping goes through the rig's undo manager, which lets a test take it back.
 */
#include "FakeMouse.h"
#include "TestHelpers.h"
#include "gui/foundation/TK_MidiMappable_GUI_Base.h"
#include "parameters/ParameterRig.h"
#include "processor/MidiCCManager.h"
#include "processor/SettingsFile.h"

#include <gtest/gtest.h>

namespace
{
// A learnable control that draws its number the way the look-and-feels do while learning.
struct LearnableControl : juce::Component, TK_MidiMappable_GUI_Base
{
    // The base receives the control as a Component, which is already constructed because it comes
    // first in the list of bases. The parameter ID is handed on as the component's name and
    // nowhere else, so the name has to match the ID used in the mappings.
    explicit LearnableControl(const juce::String& parameterID)
        : TK_MidiMappable_GUI_Base(static_cast<juce::Component&>(*this))
    {
        setName(parameterID);
        setBounds(0, 0, 40, 20);
    }

    void paint(juce::Graphics& g) override
    {
        // The black ground gives the half-transparent veil a known colour to look for.
        g.fillAll(juce::Colours::black);
        if (isMidiLearnActive())
            drawMidiCCOverlay(g, getLocalBounds().toFloat(), 14.0f);
    }
};

// One mapping is one child of the manager's tree, holding the parameter ID and the controller
// number.
juce::ValueTree ccMapping(const juce::String& parameterID, int controller)
{
    juce::ValueTree child(MidiCCManager::MAPPING);
    child.setProperty(MidiCCManager::id, parameterID, nullptr);
    child.setProperty(MidiCCManager::cc, controller, nullptr);
    return child;
}

class MidiLearnOverlayTest : public ::testing::Test
{
protected:
    MidiLearnOverlayTest()
    {
        // Added before the controls meet the manager, so cutoff has to pick up a mapping that
        // already exists, while the tests add others later.
        manager.getTree().appendChild(ccMapping("cutoff", 74), nullptr);
        level.setMidiCCManager(manager);
        cutoff.setMidiCCManager(manager);
    }

    void setLearning(bool on) { manager.getTree().setProperty(MidiCCManager::learn, on, nullptr); }
    juce::var param() { return manager.getTree()[MidiCCManager::param]; }

    // Paints the control afresh at full scale, so the 40 x 20 control yields 800 pixels to test.
    template <typename Predicate> int countPixels(LearnableControl& control, Predicate matches)
    {
        const auto image = control.createComponentSnapshot(control.getLocalBounds(), false, 1.0f);
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                n += matches(image.getPixelAt(x, y)) ? 1 : 0;
        return n;
    }

    // The order matters: the manager is built on the rig's tree, and the controls, declared last,
    // are destroyed while the manager they refer to still exists.
    test::ParameterRig rig;
    MidiCCManager manager{*rig.tree, SettingsFile(juce::File())};
    LearnableControl level{"level"};
    LearnableControl cutoff{"cutoff"};
};
} // namespace

TEST_F(MidiLearnOverlayTest, OverlayCoversTheControlOnlyWhileLearning)
{
    EXPECT_FALSE(level.getOverlay().isVisible());
    setLearning(true);
    EXPECT_TRUE(level.getOverlay().isVisible());
    EXPECT_EQ(level.getOverlay().getBounds(), level.getLocalBounds());

    // A resize while learning has to carry the overlay along.
    level.setSize(60, 30);
    EXPECT_EQ(level.getOverlay().getBounds(), juce::Rectangle<int>(0, 0, 60, 30));

    setLearning(false);
    EXPECT_FALSE(level.getOverlay().isVisible());
}

TEST_F(MidiLearnOverlayTest, ControlsFollowTheirOwnMappingsOnly)
{
    // -1 stands for no mapping.
    EXPECT_EQ(level.getMidiCC(), -1);
    EXPECT_EQ(cutoff.getMidiCC(), 74);

    manager.getTree().appendChild(ccMapping("level", 7), nullptr);
    EXPECT_EQ(level.getMidiCC(), 7);
    EXPECT_EQ(cutoff.getMidiCC(), 74);

    // Changes the number inside an existing mapping, which the tree reports as a property change
    // rather than as an added child.
    manager.getTree()
        .getChildWithProperty(MidiCCManager::id, "cutoff")
        .setProperty(MidiCCManager::cc, 20, nullptr);
    EXPECT_EQ(cutoff.getMidiCC(), 20);
    EXPECT_EQ(level.getMidiCC(), 7);

    manager.getTree().removeChild(manager.getTree().getChildWithProperty(MidiCCManager::id, "level"),
                                  nullptr);
    EXPECT_EQ(level.getMidiCC(), -1);
    EXPECT_EQ(cutoff.getMidiCC(), 20);
}

TEST_F(MidiLearnOverlayTest, ClickingControlsMakesOnlyTheLastTheTarget)
{
    setLearning(true);
    // The focus callback is called directly with its cause, so no window on screen is needed.
    level.getOverlay().focusGained(juce::Component::focusChangedByMouseClick);
    EXPECT_EQ(param(), juce::var("level"));
    EXPECT_TRUE(level.getOverlay().isHighlighted());

    cutoff.getOverlay().focusGained(juce::Component::focusChangedByMouseClick);
    EXPECT_EQ(param(), juce::var("cutoff"));
    EXPECT_TRUE(cutoff.getOverlay().isHighlighted());
    EXPECT_FALSE(level.getOverlay().isHighlighted());

    // Focus from the keyboard chooses nothing.
    level.getOverlay().focusGained(juce::Component::focusChangedByTabKey);
    EXPECT_EQ(param(), juce::var("cutoff"));

    // The highlight survives learning off and on.
    setLearning(false);
    setLearning(true);
    EXPECT_TRUE(cutoff.getOverlay().isHighlighted());
}

TEST_F(MidiLearnOverlayTest, DoubleClickRemovesAMappingOnlyWhileLearningAndUndoBringsItBack)
{
    auto doubleClick = [](LearnableControl& c)
    { c.getOverlay().mouseDoubleClick(test::mouseEventAt(c, {}, {}, {}, 2)); };

    // Learning is still off, so the double click has to leave the mapping alone.
    doubleClick(cutoff);
    EXPECT_EQ(manager.findMappedCC("cutoff"), 74);

    setLearning(true);
    // Level has nothing to remove, and the one child left is the mapping of cutoff.
    doubleClick(level);
    EXPECT_EQ(manager.getTree().getNumChildren(), 1);

    // Starts a new transaction, so that the undo below takes back the removal and nothing done
    // before it.
    rig.undoManager.beginNewTransaction();
    doubleClick(cutoff);
    EXPECT_EQ(manager.findMappedCC("cutoff"), -1);
    EXPECT_EQ(cutoff.getMidiCC(), -1);

    ASSERT_TRUE(rig.undoManager.undo());
    EXPECT_EQ(manager.findMappedCC("cutoff"), 74);
    EXPECT_EQ(cutoff.getMidiCC(), 74);
}

TEST_F(MidiLearnOverlayTest, NumberIsDrawnWhiteOrBlueOnAGreyVeil)
{
    // Half-transparent grey on the control's black: a dark grey.
    const auto veil = [](juce::Colour c)
    { return std::abs(c.getRed() - 64) <= 2 && c.getRed() == c.getGreen() && c.getGreen() == c.getBlue(); };
    // Blue needs red and green below 90 and white needs both above 150, so no pixel counts as
    // both. Blended edges of the digits may count as neither.
    const auto blue = [](juce::Colour c) { return c.getBlue() > 150 && c.getRed() < 90 && c.getGreen() < 90; };
    const auto white = [](juce::Colour c) { return c.getRed() > 150 && c.getGreen() > 150 && c.getBlue() > 150; };

    EXPECT_EQ(countPixels(cutoff, veil), 0);
    setLearning(true);
    // 400 is half of the control's 800 pixels; the digits take up some of the rest.
    EXPECT_GT(countPixels(cutoff, veil), 400);
    EXPECT_GT(countPixels(cutoff, white), 3);
    EXPECT_EQ(countPixels(cutoff, blue), 0);

    // Becoming the target turns the number from white to blue, so no white may remain.
    cutoff.getOverlay().focusGained(juce::Component::focusChangedByMouseClick);
    EXPECT_GT(countPixels(cutoff, blue), 3);
    EXPECT_EQ(countPixels(cutoff, white), 0);
    // An unmapped control shows "--" in white.
    EXPECT_GT(countPixels(level, white), 1);
}

TEST_F(MidiLearnOverlayTest, NumberShrinksToFitAndStopsAtAFloor)
{
    // Rounds the text width up to whole pixels before it is compared with the space available.
    const auto width = [](float h) { return std::ceil(juce::Font(h).getStringWidthFloat("127")); };

    const float fitted = TK_MidiMappable_GUI_Base::fitFontHeight("127", 12.0f, 20.0f);
    EXPECT_LT(fitted, 20.0f);
    EXPECT_LE(width(fitted), 12.0f);
    // The result has to be close to the largest height that fits: 0.1 more is already too wide.
    EXPECT_GT(width(fitted + 0.1f), 12.0f);

    // At 100 pixels the text fits from the start, so the height comes back unchanged.
    EXPECT_FLOAT_EQ(TK_MidiMappable_GUI_Base::fitFontHeight("127", 100.0f, 20.0f), 20.0f);

    // No height makes the text fit under one pixel: the shrinking ends at the floor, and painting returns.
    EXPECT_GE(TK_MidiMappable_GUI_Base::fitFontHeight("127", 0.5f, 20.0f),
              TK_MidiMappable_GUI_Base::minimumFontHeight);
    setLearning(true);
    cutoff.setSize(1, 1);
    juce::Image image(juce::Image::ARGB, 1, 1, true);
    juce::Graphics g(image);
    // Draws straight into an area half a pixel wide. Nothing is compared afterwards; the test
    // passes when the call returns.
    cutoff.drawMidiCCOverlay(g, {0.0f, 0.0f, 0.5f, 0.5f}, 14.0f);
}
