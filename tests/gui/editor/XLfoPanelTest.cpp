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
    EXPECT_EQ(look.getOnImage().getPixelData(), on.getPixelData());
}

TEST_F(XLfoPanelTest, ThePanelsSkinReachesEveryShapeLook)
{
    auto& lfo = xmodPanel.getXLfoPanel();
    lfo.setSkin(StyleSheet2::blackGold);
    for (int i = 0; i < Zorvan_XLFO_Panel::numShapes; ++i)
        EXPECT_EQ(lfo.getShapeLook(i).getColourFolder(), "/Gold") << i;
}
