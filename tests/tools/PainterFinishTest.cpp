/*
 * Checks that each skin's legends and icons stand out enough from their backgrounds, and that its
 * accent colour is the expected one.
 */
#include "Finish.h"

#include <gtest/gtest.h>

TEST(PainterFinish, LegendsReadOnEveryFinish)
{
    // The highest possible ratio, (1 + 0.05) / (0 + 0.05) = 21. The 4.5 below is the WCAG minimum
    // for normal text.
    EXPECT_NEAR(Finish::contrast(juce::Colours::black, juce::Colours::white), 21.0, 1e-9);
    for (int skin = 0; skin < 3; ++skin)
    {
        const auto finish = Finish::forSkin(skin);
        EXPECT_GE(Finish::contrast(finish.legend, finish.panel), 4.5) << finish.name;
        EXPECT_GE(Finish::contrast(finish.legend, finish.panelEdge), 4.5) << finish.name;
        EXPECT_GE(Finish::contrast(finish.headerLegend, finish.header), 4.5) << finish.name;
        EXPECT_GE(Finish::contrast(finish.keyIcon, finish.keyFace), 4.5) << finish.name;
    }
}

TEST(PainterFinish, AccentsOfTheStyleSheets)
{
    const juce::uint32 accents[] = {0xffb8d7db, 0xff998a46, 0xfffe5000};
    for (int skin = 0; skin < 3; ++skin)
        EXPECT_EQ(Finish::forSkin(skin).accent.getARGB(), accents[skin]);
}
