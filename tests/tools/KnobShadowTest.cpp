#include "gui/foundation/DataArchive.h"

#include <gtest/gtest.h>

namespace
{
// The alpha-weighted centre of a frame's pixels, relative to the frame's top left.
juce::Point<double> alphaCentre(const juce::Image& strip, int frameSize, int frame)
{
    double sum = 0, sx = 0, sy = 0;
    for (int y = 0; y < frameSize; ++y)
        for (int x = 0; x < frameSize; ++x)
        {
            const auto a = strip.getPixelAt(x, frame * frameSize + y).getAlpha();
            sum += a;
            sx += a * (x + 0.5);
            sy += a * (y + 0.5);
        }
    return sum > 0 ? juce::Point<double>(sx / sum, sy / sum) : juce::Point<double>();
}
} // namespace

// The knob look cuts the shadow strip by the knob strip's frames: the painted shadow has the same frames,
// lies under the knob towards the lower right, and its blur ends inside each frame (a shadow cut at the
// frame's edge would show as a straight line).
TEST(PaintedKnobShadow, SharesTheKnobStripsFramesAndStaysInsideThem)
{
    const DataArchive archive{juce::File(ZORVAN_BUILT_ARCHIVE)};
    const auto knob = archive.getImage("Z3_effects_knob.png");
    const auto shadow = archive.getImage("Z3_effects_knob_shadow.png");
    ASSERT_TRUE(knob.isValid() && shadow.isValid());
    EXPECT_EQ(shadow.getBounds(), knob.getBounds());
    const auto size = knob.getWidth();
    ASSERT_EQ(knob.getHeight(), 127 * size);

    const auto middle = 0.5 * size;
    for (int frame : {0, 63, 126})
    {
        int edgeAlpha = 0;
        for (int i = 0; i < size; ++i)
        {
            const auto top = frame * size;
            edgeAlpha = juce::jmax<int>(edgeAlpha, shadow.getPixelAt(i, top).getAlpha(),
                                        shadow.getPixelAt(i, top + size - 1).getAlpha());
            edgeAlpha = juce::jmax<int>(edgeAlpha, shadow.getPixelAt(0, top + i).getAlpha(),
                                        shadow.getPixelAt(size - 1, top + i).getAlpha());
        }
        // the blur's last tail is invisible; a cut shadow leaves tens of levels here
        EXPECT_LE(edgeAlpha, 3) << "frame " << frame;

        const auto knobCentre = alphaCentre(knob, size, frame);
        const auto shadowCentre = alphaCentre(shadow, size, frame);
        EXPECT_NEAR(knobCentre.x, middle, 1.0) << frame;
        EXPECT_NEAR(knobCentre.y, middle, 1.0) << frame;
        EXPECT_GT(shadowCentre.x, middle + 0.5) << frame;
        EXPECT_GT(shadowCentre.y - middle, shadowCentre.x - middle) << frame;
        EXPECT_LT(shadowCentre.getDistanceFrom({middle, middle}), 6.0) << frame;
    }
}
