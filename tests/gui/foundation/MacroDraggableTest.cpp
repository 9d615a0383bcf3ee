/*
 * Checks the handle that stands for one macro by calling its mouse methods directly and by
 * painting it into an image. A click writes the macro's number into a shared state tree, which a
 * listener watches. The drawing test needs no state and samples single pixels of the four arrows.
 */
#include "FakeMouse.h"
#include "gui/foundation/MacroDraggable.h"

#include <gtest/gtest.h>

namespace
{
// Counts changes to any property of the tree it listens to.
struct MacroPropertyCounter : juce::ValueTree::Listener
{
    void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier&) override { ++changes; }
    int changes = 0;
};
} // namespace

TEST(MacroDraggable, ClickShowsTheCoronasOfItsMacroAndDragCarriesItsID)
{
    juce::ValueTree state("MacroGUIState");
    MacroPropertyCounter counter;
    state.addListener(&counter);
    MacroDraggable handle(&state);
    handle.setBounds(0, 0, 40, 20);
    handle.setMacroID("macro2");
    EXPECT_EQ(handle.getMacroIndex(), 2);
    EXPECT_EQ(handle.getDragDescription(), juce::var("macro2"));

    handle.mouseDown(test::mouseEventAt(handle, {5.0f, 5.0f}));
    EXPECT_EQ(state[MacroDraggable::coronasAreVisible], juce::var(2));
    // Comparing juce::var values converts between types, so the stored type is checked separately.
    EXPECT_TRUE(state[MacroDraggable::coronasAreVisible].isInt());
    // The second click writes the same 2 again. A ValueTree tells its listeners nothing when the
    // value is unchanged, so the count stays at 1.
    handle.mouseDown(test::mouseEventAt(handle, {5.0f, 5.0f}));
    EXPECT_EQ(counter.changes, 1);

    // A drag without a dragging mouse or without a container around the handle starts nothing.
    handle.mouseDrag(
        test::mouseEventAt(handle, {9.0f, 5.0f}, juce::ModifierKeys::leftButtonModifier, {5.0f, 5.0f}));
    // The counter is destroyed before the tree and must not stay registered there.
    state.removeListener(&counter);
}

TEST(MacroDraggable, DrawsFourArrowsFromTheCentreInItsColour)
{
    MacroDraggable handle(nullptr, juce::Colour(0xff998a46));
    handle.setBounds(0, 0, 60, 40);
    const auto image = handle.createComponentSnapshot(handle.getLocalBounds(), true, 1.0f);
    // Centre (0.2 w + 0.4 h, 0.5 h) = (28, 20); tips at (28, 4), (44, 20), (28, 36), (12, 20).
    auto isDrawn = [&image](int x, int y) { return image.getPixelAt(x, y).getAlpha() > 100; };
    for (const auto& p : {juce::Point<int>{28, 10}, {38, 20}, {28, 30}, {18, 20}})
        EXPECT_TRUE(isDrawn(p.x, p.y)) << p.toString();
    EXPECT_FALSE(isDrawn(4, 4));
    EXPECT_FALSE(isDrawn(50, 36));
    // Lies inside the upper arrow, 8 pixels below its tip at (28, 4).
    const auto c = image.getPixelAt(28, 12);
    EXPECT_NEAR(c.getRed(), 0x99, 8);
    EXPECT_NEAR(c.getGreen(), 0x8a, 8);
    EXPECT_NEAR(c.getBlue(), 0x46, 8);
}
