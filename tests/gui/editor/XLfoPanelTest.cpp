/*
 * Checks the LFO panel's shape pictures, colour folders and fader drawing. The first test drives a
 * look by itself, while the others go through a panel built by the host fixture. Tests that
 * compare pictures first create a BuiltArchiveForPanels, which points the shared archive handle at
 * the built archive until it is destroyed.
 */
#include "TestHelpers.h"
#include "XModFixture.h"

#include <gtest/gtest.h>

namespace
{
class XLfoPanelTest : public ::testing::Test, protected test::XModPanelHost
{
};
} // namespace

TEST_F(XLfoPanelTest, ShapePicturesFollowThePanelPlacesAndTheSkinColourFolder)
{
    // A place on the panel and a picture number are different things: place 2 takes picture 7, so
    // the look built for 2 below is compared with the files named Waveform-7.
    EXPECT_EQ(WaveformToggleButtonLookAndFeel::imageNumberOf(2), 7);
    EXPECT_EQ(WaveformToggleButtonLookAndFeel::imageNumberOf(5), 4);
    EXPECT_EQ(WaveformToggleButtonLookAndFeel::imageNumberOf(10), 0);

    const test::BuiltArchiveForPanels built;
    const auto& archive = DataArchive::shared();
    WaveformToggleButtonLookAndFeel look(2);
    look.setSkin(StyleSheet2::blackGold);
    EXPECT_EQ(look.getColourFolder(), "/Gold");
    const auto gold = archive.getImage("Waveforms/Gold/Waveform-7-off.png");
    const auto on = archive.getImage("Waveforms/On (Dark)/Waveform-7-on.png");
    ASSERT_TRUE(gold.isValid() && on.isValid());
    EXPECT_EQ(look.getOffImage().getPixelData(), gold.getPixelData());
    EXPECT_EQ(look.getOnImage().getPixelData(), on.getPixelData());

    look.setSkin(static_cast<StyleSheet2::Skin>(9));
    EXPECT_EQ(look.getColourFolder(), "/Gold");
    look.setSkin(StyleSheet2::white);
    EXPECT_EQ(look.getOffImage().getPixelData(),
              archive.getImage("Waveforms/White/Waveform-7-off.png").getPixelData());
    // The lit picture stays the same across these skins; only the unlit one comes from the skin's
    // colour folder.
    EXPECT_EQ(look.getOnImage().getPixelData(), on.getPixelData());
}

TEST_F(XLfoPanelTest, ThePanelsSkinReachesEveryShapeLook)
{
    auto& lfo = xmodPanel.getXLfoPanel();
    lfo.setSkin(StyleSheet2::blackGold);
    for (int i = 0; i < Zorvan_XLFO_Panel::numShapes; ++i)
        EXPECT_EQ(lfo.getShapeLook(i).getColourFolder(), "/Gold") << i;
}

// A fader at the top of its travel shows its whole thumb, over the lower edge of the read-out's window; the
// read-out, in front, keeps its text whole above it.
TEST(XLfoPanel, AFaderAtTheTopOfItsTravelShowsItsWholeThumb)
{
    // Declared before the host, so it is destroyed after it and the panel never outlives the
    // redirected archive.
    const test::BuiltArchiveForPanels built;
    test::XModPanelHost host;
    auto& lfo = host.xmodPanel.getXLfoPanel();
    host.editor.addAndMakeVisible(host.xmodPanel);
    host.xmodPanel.setBounds(0, 0, 2607, 400);
    auto& depth = lfo.lfoDepth.slider;
    depth.setValue(depth.getMaximum(), juce::sendNotificationSync);
    const auto picture = depth.createComponentSnapshot(depth.getLocalBounds());
    const auto& thumb = depth.getThumbImage();
    ASSERT_TRUE(thumb.isValid());
    const auto at = depth.thumbArea.getTopLeft().toInt();
    const auto window = lfo.getLocalArea(lfo.getDisplay(), lfo.getDisplay()->getLocalBounds());
    // Both sides are in the panel's coordinates. Without this overlap the pixel count below would
    // not cover the case the test is for.
    EXPECT_LT(depth.getY() + at.y, window.getBottom()) << "the thumb does not reach the read-out";

    int opaque = 0, shown = 0;
    // Only fully opaque thumb pixels are compared, as translucent ones blend with what is painted
    // beneath them.
    for (int y = 0; y < thumb.getHeight(); ++y)
        for (int x = 0; x < thumb.getWidth(); ++x)
            if (thumb.getPixelAt(x, y).getAlpha() == 0xff)
            {
                ++opaque;
                shown += picture.getPixelAt(at.x + x, at.y + y) == thumb.getPixelAt(x, y) ? 1 : 0;
            }
    EXPECT_GT(opaque, 100);
    EXPECT_EQ(shown, opaque);
    // JUCE paints children in index order, so the higher index is the one in front.
    EXPECT_GT(lfo.getIndexOfChildComponent(lfo.getDisplay()), lfo.getIndexOfChildComponent(&depth));
}
