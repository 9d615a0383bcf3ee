#include "TestHelpers.h"
#include "XModFixture.h"
#include "gui/editor/EditorFixture.h"
#include "gui/editor/PanelLayouts.h"
#include "gui/editor/Zorvan_GUI.h"
#include "gui/foundation/EmbeddedFonts.h"

#include <gtest/gtest.h>

namespace
{
// Pixels that stand out from the background the caption is printed on (the box's top left corner).
bool isInk(const juce::Image& image, int x, int y)
{
    const auto ground = image.getPixelAt(0, 0).getPerceivedBrightness();
    return std::abs(image.getPixelAt(x, y).getPerceivedBrightness() - ground) > 0.25f;
}

// The caption's letters in the picture of its box: the smallest rectangle holding the ink in the columns
// the painter centres the text in (as wide as the text), one pixel wider on every side.
juce::Rectangle<int> lettersOf(const juce::Image& box, const char* caption)
{
    const auto font =
        EmbeddedFonts::font(EmbeddedFonts::oswald(), static_cast<float>(PanelLayout::captionHeight))
            .withExtraKerningFactor(0.06f);
    const auto width = juce::roundToInt(font.getStringWidthFloat(caption));
    const auto left = (box.getWidth() - width) / 2;
    juce::Rectangle<int> ink;
    for (int y = 0; y < box.getHeight(); ++y)
        for (int x = left; x < left + width; ++x)
            if (isInk(box, x, y))
                ink = ink.isEmpty() ? juce::Rectangle<int>(x, y, 1, 1)
                                    : ink.getUnion(juce::Rectangle<int>(x, y, 1, 1));
    return ink.expanded(1).getIntersection(box.getBounds());
}

bool samePixels(const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}
} // namespace

// Every fader of the editor, X-mod faders included, moved to both ends of its travel: the letters of the
// caption printed for it are drawn as they are without the fader, its thumb covers none of them.
TEST(FaderCaptions, NoThumbCoversItsCaptionAtEitherEndOfItsTravel)
{
    const ScopedEmbeddedFonts fonts;
    test::BuiltArchiveForPanels archive;
    test::EditorFixture f;
    f.settings().setProperty(Zorvan3AudioProcessor::isExtended, true, nullptr);
    f.open();
    auto& gui = f.gui();
    int faders = 0;
    for (const auto* panel : PanelLayout::allPanels)
        for (const auto& c : *panel)
        {
            if (c.kind != PanelLayout::Kind::slider && c.kind != PanelLayout::Kind::xmodSlider)
                continue;
            SCOPED_TRACE(c.key);
            auto* hit = gui.getComponentAt(juce::Point<int>(c.x, c.y));
            auto* fader = hit != nullptr ? hit->findParentComponentOfClass<juce::Slider>() : nullptr;
            if (auto* direct = dynamic_cast<juce::Slider*>(hit))
                fader = direct;
            ASSERT_NE(fader, nullptr);
            ++faders;

            const auto box = PanelLayout::captionArea(c);
            const juce::Rectangle<int> caption(box.x, box.y, box.w, box.h);
            const auto drawn = [&] { return gui.createComponentSnapshot(caption, true, 1.0f); };
            fader->setVisible(false);
            const auto alone = drawn();
            fader->setVisible(true);
            const auto letters = lettersOf(alone, c.caption);
            EXPECT_GT(letters.getHeight(), 10) << "no caption printed there";
            for (const auto end : {fader->getMinimum(), fader->getMaximum()})
            {
                fader->setValue(end, juce::sendNotificationSync);
                EXPECT_TRUE(samePixels(drawn(), alone, letters)) << "at " << end;
            }
        }
    EXPECT_EQ(faders, 52);
}
