#include "LookFixture.h"
#include "gui/foundation/ScaledImageCache.h"
#include "gui/foundation/TKJuce_Slider.h"
#include "gui/foundation/Zorvan_LargeKnob_LookAndFeel.h"
#include "parameters/ParameterRig.h"
#include "processor/MidiCCManager.h"
#include "processor/SettingsFile.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using Kind = test::GraphicsRecorder::Kind;

class KnobLooks : public ::testing::Test
{
protected:
    KnobLooks()
    {
        knob.setSliderStyle(juce::Slider::RotaryVerticalDrag);
        knob.setSize(100, 100);
    }

    std::unique_ptr<test::GraphicsRecorder> draw(Zorvan_SmallKnob_LookAndFeel& look, float pos, int x = 0,
                                                 int y = 0, int w = 100, int h = 100)
    {
        return test::record(
            140, 140, [&](juce::Graphics& g) { look.drawRotarySlider(g, x, y, w, h, pos, 0, 0, knob); });
    }
    std::vector<test::DrawnPicture> pictures(Zorvan_SmallKnob_LookAndFeel& look, float pos, int x = 0,
                                             int y = 0, int w = 100, int h = 100)
    {
        return test::drawnPictures(archive, *draw(look, pos, x, y, w, h));
    }

    test::FlatArchive archive{test::lookArchive()};
    TKJuce_Slider knob;
};

// The point at the angle (degrees, y pointing down, 0 to the right) on the radius around the centre.
juce::Point<float> tickEnd(juce::Point<float> centre, float radius, float degrees)
{
    const auto a = degrees * 0.017453292f;
    return {centre.x + std::cos(a) * radius, centre.y + std::sin(a) * radius};
}

// The point at the angle (degrees clockwise from twelve o'clock) on the radius.
juce::Point<float> arcPoint(juce::Point<float> centre, float radius, float degrees)
{
    const auto a = degrees * 0.017453292f;
    return {centre.x + radius * std::sin(a), centre.y - radius * std::cos(a)};
}
} // namespace

TEST_F(KnobLooks, FrameOfTheStripAndItsShadowByPosition)
{
    Zorvan_SmallKnob_LookAndFeel small;
    Zorvan_LargeKnob_LookAndFeel large;
    struct Case
    {
        float pos;
        int frame;
    };
    for (const auto& c : {Case{0.0f, 0}, Case{0.5f, 63}, Case{1.0f, 126}, Case{0.999f, 125}})
    {
        // the small knob: its shadow cut by the same frame geometry, then the knob, over (x, y, w, h)
        const auto drawn = pictures(small, c.pos, 7, 9, 91, 91);
        ASSERT_EQ(drawn.size(), 2u);
        EXPECT_EQ(drawn[0].name, "Z3_effects_knob_shadow.png");
        EXPECT_EQ(drawn[1].name, "Z3_effects_knob.png");
        for (const auto& d : drawn)
        {
            EXPECT_EQ(d.frame, c.frame) << d.name << " " << c.pos;
            test::expectArea(d.bounds, {7, 9, 91, 91}, d.name);
        }
        // the large knob: no shadow, its own strip
        const auto big = pictures(large, c.pos);
        ASSERT_EQ(big.size(), 1u);
        EXPECT_EQ(big[0].name, "Z3-Vintage-knob-3200.png");
        EXPECT_EQ(big[0].frame, c.frame);
    }

    // The large knob is inset by a twentieth of its width, truncated.
    test::expectArea(pictures(large, 0.5f, 10, 20, 100, 100)[0].bounds, {15, 25, 90, 90}, "width 100");
    test::expectArea(pictures(large, 0.5f, 10, 20, 99, 120)[0].bounds, {14, 24, 91, 112}, "width 99");
}

TEST_F(KnobLooks, GlowFramesByDepth)
{
    Zorvan_SmallKnob_LookAndFeel small;
    struct Case
    {
        float depth;
        const char* frame;
    };
    for (const auto& c : {Case{0.05f, "0004"}, Case{0.5f, "0049"}, Case{1.0f, "0099"}})
    {
        knob.setLfoModDepth(c.depth);
        const auto drawn = pictures(small, 0.3f);
        ASSERT_EQ(drawn.size(), 3u);
        EXPECT_EQ(drawn[1].name, "XModKnobGlowDark/XMod knob glow dark" + juce::String(c.frame) + ".png");
        test::expectArea(drawn[1].bounds, {0, 0, 100, 100}, "glow");
    }
    knob.setLfoModDepth(0.0f);
    EXPECT_EQ(pictures(small, 0.3f).size(), 2u);
    EXPECT_EQ(Zorvan_SmallKnob_LookAndFeel::glowFrameName(7), "XModKnobGlowDark/XMod knob glow dark0007.png");

    // Taken once: with the archive gone, a frame used before is still drawn.
    knob.setLfoModDepth(0.5f);
    archive.makeMissing();
    EXPECT_EQ(pictures(small, 0.3f).size(), 3u);
}

TEST_F(KnobLooks, TickRingsAnglesAndColoursBySkin)
{
    Zorvan_SmallKnob_LookAndFeel small;
    Zorvan_LargeKnob_LookAndFeel large;
    Zorvan_PanSpreadKnob_LookAndFeel panSpread;

    // Eleven ticks from 125 to 415 degrees every 29, from (w / 2, h / 2) out to 0.48 w.
    const auto recorder = test::record(
        140, 140, [&](juce::Graphics& g) { small.drawTickRing(g, 101, 80, 1.5f, juce::Colours::red); });
    const auto ticks = recorder->ofKind(Kind::path);
    ASSERT_EQ(ticks.size(), 11u);
    const juce::Point<float> centre(50.0f, 40.0f);
    for (size_t i = 0; i < ticks.size(); ++i)
    {
        const auto end = tickEnd(centre, 0.48f * 101.0f, 125.0f + 29.0f * static_cast<float>(i));
        EXPECT_TRUE(ticks[i].path.getBounds().expanded(0.01f).contains(end)) << i;
        EXPECT_TRUE(ticks[i].path.getBounds().expanded(0.01f).contains(centre)) << i;
        // a stroke 1.5 wide with round caps reaches 0.75 beyond the end
        const auto capEnd = tickEnd(centre, 0.48f * 101.0f + 0.7f, 125.0f + 29.0f * static_cast<float>(i));
        EXPECT_TRUE(ticks[i].path.getBounds().expanded(0.01f).contains(capEnd)) << i;
        EXPECT_EQ(ticks[i].colour(), juce::Colours::red);
    }

    struct Case
    {
        int skin;
        juce::uint32 small, large;
    };
    for (const auto& c :
         {Case{0, 0xff000000, 0xffb6b6b6}, Case{1, 0xff998a46, 0xff998a46}, Case{2, 0xffc9c9c9, 0xffb6b6b6}})
    {
        for (Zorvan_SmallKnob_LookAndFeel* look :
             std::initializer_list<Zorvan_SmallKnob_LookAndFeel*>{&small, &large, &panSpread})
            look->setSkin(static_cast<StyleSheet2::Skin>(c.skin));
        EXPECT_EQ(draw(small, 0.5f)->ofKind(Kind::path).front().colour().getARGB(), c.small) << c.skin;
        EXPECT_EQ(draw(large, 0.5f)->ofKind(Kind::path).front().colour().getARGB(), c.large) << c.skin;
        EXPECT_EQ(draw(panSpread, 0.5f)->ofKind(Kind::path).front().colour().getARGB(), c.large) << c.skin;
    }

    // The 5-pixel assignment ring in colour 4: shown while coronas show, following the blink while it runs.
    const auto ringCount = [&](Zorvan_SmallKnob_LookAndFeel& look)
    {
        int n = 0;
        for (const auto& op : draw(look, 0.5f)->ofKind(Kind::path))
            n += op.colour() == look.getSkinColour4() ? 1 : 0;
        return n;
    };
    knob.setMacroAssigned(2, true);
    EXPECT_EQ(ringCount(small), 0);
    knob.setCoronaVisible(true);
    EXPECT_EQ(ringCount(small), 11);
    EXPECT_EQ(ringCount(large), 11);
    knob.itemDropped(juce::DragAndDropTarget::SourceDetails("nothing", nullptr, {}));
    knob.timerCallback();
    EXPECT_EQ(ringCount(small), 0);
    knob.timerCallback();
    EXPECT_EQ(ringCount(small), 11);
}

TEST_F(KnobLooks, ModulationArcFromThePositionBySum)
{
    Zorvan_SmallKnob_LookAndFeel small; // skin 0: colour 3 is 0xff7843fa
    knob.setCoronaVisible(true);
    const juce::Point<float> centre(50.0f, 50.0f);
    const auto r1 = 42.0f, r2 = 37.0f;
    struct Case
    {
        float pos, sum;
        float from, to, gradientEnd; // degrees
    };
    for (const auto& c :
         {Case{0.5f, 0.25f, 360.0f, 427.5f, 400.5f}, Case{0.5f, -0.1f, 360.0f, 333.0f, 333.0f},
          Case{0.9f, 0.5f, 468.0f, 495.0f, 508.5f}})
    {
        knob.setMacroAmount(0, c.sum);
        const auto recorder = draw(small, c.pos);
        const auto arc = recorder->ofKind(Kind::path).back();
        ASSERT_TRUE(arc.fill.isGradient());
        const auto& gradient = *arc.fill.gradient;
        EXPECT_EQ(gradient.getColour(0), juce::Colours::black);
        EXPECT_EQ(gradient.getColour(1).getARGB(), 0xff7843fau);
        EXPECT_LT(gradient.point1.getDistanceFrom(arcPoint(centre, r1, c.from)), 0.01f) << c.sum;
        EXPECT_LT(gradient.point2.getDistanceFrom(arcPoint(centre, r2, c.gradientEnd)), 0.01f) << c.sum;
        // the band covers the middle of its span and nothing beyond its ends
        const auto mid = 0.5f * (c.from + c.to);
        EXPECT_TRUE(arc.path.contains(arcPoint(centre, 0.5f * (r1 + r2), mid))) << c.sum;
        const auto beyond = c.to + (c.to > c.from ? 3.0f : -3.0f);
        EXPECT_FALSE(arc.path.contains(arcPoint(centre, 0.5f * (r1 + r2), beyond))) << c.sum;
    }
    knob.setMacroAmount(0, 0.0f);
    EXPECT_FALSE(draw(small, 0.5f)->ofKind(Kind::path).back().fill.isGradient());
}

TEST_F(KnobLooks, FocusCornersAndLearnNumber)
{
    Zorvan_SmallKnob_LookAndFeel small;
    knob.isXModulated = knob.showXModFocus = knob.isXModTarget = true;
    const auto drawn = pictures(small, 0.0f);
    ASSERT_EQ(drawn.size(), 6u);
    const juce::Rectangle<float> corners[] = {
        {0, 0, 19, 19}, {81, 0, 19, 19}, {0, 81, 19, 19}, {81, 81, 19, 19}};
    for (size_t i = 0; i < 4; ++i)
        test::expectArea(drawn[i].bounds, corners[i], drawn[i].name);
    knob.showXModFocus = false;

    test::ParameterRig rig;
    MidiCCManager manager{*rig.tree, SettingsFile(juce::File())};
    TKJuce_Slider learnable; // destroyed before the manager it follows
    learnable.setSliderStyle(juce::Slider::RotaryVerticalDrag);
    learnable.setSize(100, 100);
    learnable.setName("level");
    learnable.setMidiCCManager(manager);
    manager.getTree().setProperty(MidiCCManager::learn, true, nullptr);
    // inset 0.2 x width on every side, font 0.8 x the area's height
    for (auto* look : std::initializer_list<Zorvan_SmallKnob_LookAndFeel*>{&small})
    {
        const auto recorder = test::record(
            140, 140,
            [&](juce::Graphics& g) { look->drawRotarySlider(g, 0, 0, 100, 100, 0.0f, 0, 0, learnable); });
        const auto veils = recorder->ofKind(Kind::rect);
        ASSERT_EQ(veils.size(), 1u);
        test::expectArea(veils[0].bounds, {20, 20, 60, 60}, "overlay");
        const auto glyphs = recorder->ofKind(Kind::glyph);
        ASSERT_FALSE(glyphs.empty());
        EXPECT_LE(glyphs[0].font.getHeight(), 48.0f);
    }
    manager.getTree().setProperty(MidiCCManager::learn, false, nullptr);
}

// A knob a host turns shows frames of its strip it never showed. At the window's scale, once it has turned,
// the frames of its strip are made ahead off the message thread: every other value then resamples nothing
// when it is painted, the knob with its shadow and the large knob alone.
TEST_F(KnobLooks, AKnobTurnedAtTheWindowsScaleFindsEveryOtherFrameMadeAhead)
{
    Zorvan_SmallKnob_LookAndFeel small;
    Zorvan_LargeKnob_LookAndFeel large;
    const juce::SharedResourcePointer<ScaledImageCache> pictures;
    for (auto* look : {static_cast<Zorvan_SmallKnob_LookAndFeel*>(&small),
                       static_cast<Zorvan_SmallKnob_LookAndFeel*>(&large)})
    {
        const auto paintAt = [&](float pos)
        {
            juce::Image window(juce::Image::ARGB, 200, 200, true);
            juce::Graphics g(window);
            g.addTransform(juce::AffineTransform::scale(1.3721f).translated(3.3f, 5.7f));
            look->drawRotarySlider(g, 7, 9, 91, 91, pos, 0.0f, 0.0f, knob);
        };
        paintAt(0.2f);
        paintAt(0.7f);
        for (long tries = 0; pictures->isMakingAhead(); ++tries)
        {
            ASSERT_LT(tries, 20'000'000) << "the frames ahead were never made";
            std::this_thread::yield();
        }
        pictures->takeCopiesMadeAhead();
        const auto made = ScaledImageCache::getNumCopiesMadeByAll();
        for (int frame = 0; frame < 127; ++frame)
            paintAt(static_cast<float>(frame) / 126.0f);
        EXPECT_EQ(ScaledImageCache::getNumCopiesMadeByAll(), made) << (look == &small ? "small" : "large");
    }
}
