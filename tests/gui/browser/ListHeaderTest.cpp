/*
 * Checks where a list header places its search field and its text, without opening a window. The
 * header paints into a recording graphics context, and the boxes of the recorded glyphs are joined
 * into one rectangle that stands for its text. The test compares a plain header, one with the
 * search field and one with an empty title, all of one size.
 */
#include "gui/browser/TKJuce_UPB_ListHeader.h"
#include "gui/foundation/GraphicsRecorder.h"
#include "gui/foundation/TKJuce_UPB_LookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
// Where the glyphs a header draws lie, all together.
struct HeaderText
{
    juce::Rectangle<float> bounds;
};

HeaderText drawnHeaderText(TKJuce_UPB_ListHeader& header)
{
    test::GraphicsRecorder recorder(header.getWidth(), header.getHeight());
    {
        juce::Graphics g(recorder);
        header.paint(g);
    }
    HeaderText result;
    // With no glyph recorded the bounds stay empty, which is how the test tells that nothing was
    // written.
    for (const auto& op : recorder.ofKind(test::GraphicsRecorder::Kind::glyph))
        result.bounds = result.bounds.isEmpty() ? op.bounds : result.bounds.getUnion(op.bounds);
    return result;
}
} // namespace

TEST(UPBListHeader, SearchFieldOnlyOnTheHeaderThatAsksForIt)
{
    TKJuce_UPB_LookAndFeel look;
    TKJuce_UPB_ListHeader plain("Category"), patch("Patch");
    plain.setLookAndFeel(&look);
    patch.setLookAndFeel(&look);
    // Set ahead of setSize, which calls resized() at once.
    patch.showSearchBar = true;
    plain.setSize(400, 50);
    patch.setSize(400, 50);

    EXPECT_TRUE(plain.getSearchBar().getBounds().isEmpty());
    // At 400 by 50 the field spans x 100 to 300, the middle half, with 10 pixels free above and
    // below.
    EXPECT_EQ(patch.getSearchBar().getBounds(), juce::Rectangle<int>(100, 10, 200, 30));
    EXPECT_EQ(patch.getSearchBar().getPlaceholderText(), " Search...");
    EXPECT_TRUE(patch.isOpaque());

    // Centred without the field, at the left edge with it.
    const auto centred = drawnHeaderText(plain);
    const auto left = drawnHeaderText(patch);
    ASSERT_FALSE(centred.bounds.isEmpty());
    ASSERT_FALSE(left.bounds.isEmpty());
    // Glyph boxes leave out the side bearings: the centre is near, not on, the middle.
    EXPECT_NEAR(centred.bounds.getCentreX(), 200.0f, 8.0f);
    EXPECT_LT(left.bounds.getX(), 40.0f);
    EXPECT_GT(left.bounds.getX(), 5.0f) << "three spaces come first";

    TKJuce_UPB_ListHeader empty("");
    empty.setLookAndFeel(&look);
    empty.setSize(400, 50);
    EXPECT_TRUE(drawnHeaderText(empty).bounds.isEmpty());
    for (auto* h : {&plain, &patch, &empty})
        h->setLookAndFeel(nullptr);
}
