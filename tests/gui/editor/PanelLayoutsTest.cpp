#include "gui/editor/PanelLayouts.h"
#include "gui/foundation/EmbeddedFonts.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

// Named, not anonymous: the layout's names it brings in stay out of the sources compiled beside it.
namespace panel_layouts_test
{
using namespace PanelLayout;

namespace
{
struct PrintedText
{
    juce::String text;
    juce::Rectangle<float> bounds; // the ink's extent, as the painter centres it in its box
    const Panel* panel;
};

juce::Rectangle<float> toFloat(Rect r)
{
    return juce::Rectangle<int>(r.x, r.y, r.w, r.h).toFloat();
}

// Where the painter puts a text: centred (or left-aligned beside a control) in its box, as wide as it is.
void addText(std::vector<PrintedText>& out, const Panel& p, const char* text, Rect box, bool left,
             const juce::Font& font)
{
    if (*text == 0)
        return;
    const auto width = font.getStringWidthFloat(text);
    const auto b = toFloat(box);
    const auto x = left ? b.getX() : b.getCentreX() - width / 2.0f;
    // The capitals fill the middle of the line: the box minus the font's descent and the space over caps.
    const auto capHeight = font.getHeight() * 0.7f;
    out.push_back({text, {x, b.getCentreY() - capHeight / 2.0f, width, capHeight}, &p});
}

std::vector<PrintedText> everyLegend()
{
    const auto font = EmbeddedFonts::font(EmbeddedFonts::oswald(), static_cast<float>(captionHeight))
                          .withExtraKerningFactor(0.06f);
    std::vector<PrintedText> texts;
    for (const auto* p : allPanels)
        for (const auto& c : *p)
        {
            const auto beside = c.kind == Kind::sideRocker || c.kind == Kind::filterSwitch;
            addText(texts, *p, c.caption, captionArea(c), false, font);
            addText(texts, *p, c.up, upTextArea(c), beside, font);
            addText(texts, *p, c.down, downTextArea(c), beside, font);
            if (c.kind == Kind::filterSwitch)
                addText(texts, *p, c.middle, middleTextArea(c), beside, font);
        }
    return texts;
}

// What a fader's thumb (43 x 45, 15 in from the area's left edge) covers at the two ends of its travel:
// its middle stays 30 (the look's thumb radius) from either end of the area.
constexpr float thumbWidth = 43.0f, thumbHeight = 45.0f, thumbRadius = 30.0f;

juce::Rectangle<float> thumbTravel(const Control& c)
{
    const auto a = toFloat(areaOf(c));
    const auto margin = thumbRadius - thumbHeight / 2.0f;
    return {a.getX() + 15.0f, a.getY() + margin, thumbWidth, a.getHeight() - 2.0f * margin};
}

// What a control shows of its area: a fader, what its thumb covers.
juce::Rectangle<float> visiblePart(const Control& c)
{
    const auto a = toFloat(areaOf(c));
    if (c.kind == Kind::slider || c.kind == Kind::xmodSlider)
        return thumbTravel(c);
    if (c.kind == Kind::knob || c.kind == Kind::knobAbove || c.kind == Kind::largeKnob)
        return a.reduced(a.getWidth() * 0.12f);
    return a;
}
} // namespace

TEST(PanelLayouts, LegendsAreTallEnoughToReadAtHalfSize)
{
    EXPECT_GE(captionHeight, 26);
    EXPECT_GE(titleHeight, captionHeight * 3 / 2);
}

TEST(PanelLayouts, EveryLegendStaysInsideItsPanelFrame)
{
    const ScopedEmbeddedFonts fonts;
    for (const auto& t : everyLegend())
        EXPECT_TRUE(toFloat(t.panel->frame).contains(t.bounds)) << t.text << " of " << t.panel->title;
}

TEST(PanelLayouts, NoLegendTouchesAnotherLegendOrAControl)
{
    const ScopedEmbeddedFonts fonts;
    const auto texts = everyLegend();
    for (size_t i = 0; i < texts.size(); ++i)
    {
        for (size_t j = i + 1; j < texts.size(); ++j)
            EXPECT_FALSE(texts[i].bounds.expanded(2.0f).intersects(texts[j].bounds))
                << texts[i].text << " and " << texts[j].text;
        for (const auto* p : allPanels)
            for (const auto& c : *p)
            {
                if (c.kind != Kind::hotArea)
                {
                    EXPECT_FALSE(texts[i].bounds.intersects(visiblePart(c)))
                        << texts[i].text << " over " << c.key;
                }
            }
    }
}

TEST(PanelLayouts, TheThumbStaysClearOfTheLastRowsOfItsArea)
{
    EXPECT_LE(thumbRadius - thumbHeight / 2.0f, static_cast<float>(thumbReach));
}

// The X-mod read-outs are no table controls: their windows stand over the faders' tops, clear of every
// legend and every other control; a fader's thumb goes under the window's rim at most up to its middle.
TEST(PanelLayouts, XModReadOutsStandOverTheFadersTopsAndClearOfEverythingElse)
{
    const ScopedEmbeddedFonts fonts;
    for (const auto& [panel, display] : {std::pair{&xlfo, xlfoDisplay}, std::pair{&xadsr, xadsrDisplay}})
    {
        // as the painter draws its window, with its rim
        const auto window = toFloat(display).expanded(4.0f);
        EXPECT_TRUE(toFloat(panel->frame).contains(window)) << panel->title;
        for (const auto& t : everyLegend())
            EXPECT_FALSE(t.bounds.expanded(2.0f).intersects(window)) << t.text;
        for (const auto& c : *panel)
        {
            if (c.kind == Kind::xmodSlider)
            {
                EXPECT_GE(areaOf(c).y + thumbRadius, window.getBottom()) << c.key;
            }
            else
            {
                EXPECT_FALSE(visiblePart(c).intersects(window)) << c.key;
            }
        }
    }
}

TEST(PanelLayouts, ControlsOfAPanelDoNotOverlapAndStayInItsFrame)
{
    for (const auto* p : allPanels)
        for (const auto& c : *p)
        {
            if (c.kind == Kind::hotArea)
                continue;
            EXPECT_TRUE(toFloat(p->frame).contains(toFloat(areaOf(c)))) << c.key;
            for (const auto& other : *p)
            {
                if (&other != &c && other.kind != Kind::hotArea)
                {
                    EXPECT_FALSE(visiblePart(c).intersects(visiblePart(other)))
                        << c.key << " and " << other.key;
                }
            }
        }
}

TEST(PanelLayouts, KeysAreFoundAndAreaFollowsTheCentre)
{
    EXPECT_TRUE(vco1.has("VCO1FreqCoarse"));
    EXPECT_FALSE(vco1.has("VCO2FreqCoarse"));
    const auto a = areaOf(vco1["VCO1FreqCoarse"]);
    EXPECT_EQ(a.x, 459 - 38);
    EXPECT_EQ(a.y, 686 - 169);
    const auto caption = captionArea(vco1["VCO1FreqCoarse"]);
    EXPECT_EQ(caption.x + caption.w / 2, 459);
}
} // namespace panel_layouts_test
