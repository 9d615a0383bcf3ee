#include "GraphicsRecorder.h"
#include "gui/foundation/ScaledImageCache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>

// A picture drawn from a copy scaled once must be the picture the renderer draws resampling it at every
// paint: in every place and at every scale of the window, through a clip of many areas and at an opacity,
// into the window's images of either format; another picture (a new skin), another size (a new scale) or
// another frame of a strip is drawn anew, never from a copy of the old one.
namespace
{
// A picture with hard edges and gradients both: a transparent margin, an opaque block with a diagonal
// ramp and a half-transparent stripe, so a copy put in the wrong place or resampled otherwise shows.
juce::Image testPicture(juce::Colour tint)
{
    juce::Image image(juce::Image::ARGB, 43, 45, true);
    juce::Image::BitmapData data(image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < 45; ++y)
        for (int x = 0; x < 43; ++x)
        {
            if (x < 3 || y < 4 || x > 39 || y > 41)
                continue;
            const auto ramp = static_cast<juce::uint8>((x * 5 + y * 3) % 256);
            auto colour = tint.interpolatedWith(juce::Colour(ramp, ramp, ramp), 0.5f);
            if (y > 20 && y < 24)
                colour = colour.withAlpha(0.5f);
            data.setPixelColour(x, y, colour);
        }
    return image;
}

// The largest difference of any channel between two images of one size.
int largestDifference(const juce::Image& a, const juce::Image& b)
{
    int largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt(x, y), q = b.getPixelAt(x, y);
            for (const auto d : {p.getRed() - q.getRed(), p.getGreen() - q.getGreen(),
                                 p.getBlue() - q.getBlue(), p.getAlpha() - q.getAlpha()})
                largest = juce::jmax(largest, std::abs(d));
        }
    return largest;
}

struct Placement
{
    float scale, x, y, opacity;
    juce::Image::PixelFormat format;
    bool clipped;
};

// A window's image of the format with a background, the scale and origin of a component set, optionally
// clipped to a few areas, and what draw() puts there.
juce::Image paint(const Placement& p, const std::function<void(juce::Graphics&)>& draw)
{
    juce::Image target(p.format, 120, 120, true, juce::SoftwareImageType());
    target.clear(target.getBounds(), juce::Colour(0xff203040));
    juce::Graphics g(target);
    if (p.clipped)
    {
        juce::RectangleList<int> areas;
        for (int i = 0; i < 6; ++i)
            areas.add(juce::Rectangle<int>(7 + i * 17, 5 + (i * 29) % 90, 13, 31));
        g.reduceClipRegion(areas);
    }
    g.addTransform(juce::AffineTransform::scale(p.scale).translated(p.x, p.y));
    g.setOpacity(p.opacity);
    draw(g);
    return target;
}

const Placement placements[] = {
    {0.4545f, 0.0f, 0.0f, 1.0f, juce::Image::ARGB, false},
    {0.4545f, 10.3f, 7.7f, 1.0f, juce::Image::ARGB, false},
    {0.2275f, 3.9f, 61.2f, 1.0f, juce::Image::RGB, false},
    {0.756f, 21.45f, 2.03f, 0.6f, juce::Image::ARGB, false},
    {0.9394f, 0.5f, 0.5f, 1.0f, juce::Image::RGB, true},
    {1.3f, 40.12f, 33.97f, 1.0f, juce::Image::ARGB, true},
    {0.6821f, 55.61f, 12.38f, 0.35f, juce::Image::RGB, true},
    {2.2f, 7.25f, 3.75f, 1.0f, juce::Image::ARGB, false},
};
} // namespace

TEST(ScaledImageCache, AnExactCopyDrawsWhatTheRendererDrawsInEveryPlaceAndAtEveryScale)
{
    const auto picture = testPicture(juce::Colours::orange);
    ScaledImageCache copies(0, 0.0f);
    for (const auto& p : placements)
    {
        const juce::Rectangle<int> destination(15, 11, 43, 45);
        const auto direct =
            paint(p, [&](juce::Graphics& g) { g.drawImage(picture, 15, 11, 43, 45, 0, 0, 43, 45); });
        // Twice: the copy made, then the copy kept.
        for (int pass = 0; pass < 2; ++pass)
        {
            const auto cached = paint(p, [&](juce::Graphics& g)
                                      { copies.drawPart(g, picture, picture.getBounds(), destination); });
            EXPECT_LE(largestDifference(direct, cached), 3)
                << "scale " << p.scale << " at " << p.x << ", " << p.y;
        }
        const auto stretched = paint(p,
                                     [&](juce::Graphics& g) {
                                         copies.drawStretched(g, picture, {3.5f, 2.25f, 71.0f, 38.5f});
                                     });
        const auto directStretched = paint(
            p,
            [&](juce::Graphics& g) {
                g.drawImage(picture, {3.5f, 2.25f, 71.0f, 38.5f}, juce::RectanglePlacement::stretchToFit);
            });
        EXPECT_LE(largestDifference(directStretched, stretched), 3) << "scale " << p.scale;
    }
}

TEST(ScaledImageCache, ASteppedCopyIsThePictureMovedByASixteenthOfAPixelAtMost)
{
    const auto picture = testPicture(juce::Colours::steelblue);
    ScaledImageCache copies;
    for (const auto& p : placements)
    {
        const auto cached = paint(p,
                                  [&](juce::Graphics& g) {
                                      copies.drawPart(g, picture, picture.getBounds(), {15, 11, 43, 45});
                                  });
        // The picture drawn by the renderer moved within a sixteenth of a device pixel, in 1/64 steps: one of
        // those is the copy.
        int closest = 255;
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx)
            {
                auto moved = p;
                moved.x += static_cast<float>(dx) / 64.0f;
                moved.y += static_cast<float>(dy) / 64.0f;
                closest = juce::jmin(
                    closest, largestDifference(
                                 cached, paint(moved, [&](juce::Graphics& g)
                                               { g.drawImage(picture, 15, 11, 43, 45, 0, 0, 43, 45); })));
            }
        EXPECT_LE(closest, 3) << "scale " << p.scale << " at " << p.x << ", " << p.y;
    }
}

TEST(ScaledImageCache, AnotherPictureSizeOrFrameIsDrawnAnewAndTheOldCopyNeverStandsIn)
{
    const Placement at{0.4545f, 10.3f, 7.7f, 1.0f, juce::Image::ARGB, false};
    ScaledImageCache copies;
    const auto probe = [&](const std::function<void(juce::Graphics&)>& draw, juce::Point<int> where)
    { return paint(at, draw).getPixelAt(where.x, where.y); };
    // Device pixel (27, 27) lies inside the picture drawn at (15, 11) in each size below.
    const juce::Point<int> inside(27, 27);

    // A skin change: another picture at the same place and size.
    auto orange = testPicture(juce::Colours::orange), blue = testPicture(juce::Colours::blue);
    const auto orangeSeen = probe(
        [&](juce::Graphics& g) {
            copies.drawPart(g, orange, orange.getBounds(), {15, 11, 43, 45});
        },
        inside);
    const auto blueSeen = probe(
        [&](juce::Graphics& g) {
            copies.drawPart(g, blue, blue.getBounds(), {15, 11, 43, 45});
        },
        inside);
    EXPECT_GT(orangeSeen.getRed(), orangeSeen.getBlue());
    EXPECT_GT(blueSeen.getBlue(), blueSeen.getRed());

    // A scale change: the same picture larger; the old size's copy would end short of the new edge.
    const auto smallEdge = probe(
        [&](juce::Graphics& g) {
            copies.drawPart(g, orange, orange.getBounds(), {15, 11, 43, 45});
        },
        {38, 20});
    const auto largeEdge = probe(
        [&](juce::Graphics& g) {
            copies.drawPart(g, orange, orange.getBounds(), {15, 11, 86, 90});
        },
        {38, 20});
    EXPECT_EQ(smallEdge, juce::Colour(0xff203040)) << "outside the picture at its small size";
    EXPECT_NE(largeEdge, juce::Colour(0xff203040)) << "inside it at the large size";

    // A film strip of two frames, one colour each: each frame drawn where the other was.
    juce::Image strip(juce::Image::ARGB, 20, 40, true);
    strip.clear({0, 0, 20, 20}, juce::Colours::red);
    strip.clear({0, 20, 20, 20}, juce::Colours::lime);
    for (int frame : {0, 1, 0})
    {
        const auto seen = probe(
            [&](juce::Graphics& g) {
                copies.drawPart(g, strip, {0, frame * 20, 20, 20}, {15, 11, 40, 40});
            },
            inside);
        EXPECT_EQ(seen, frame == 0 ? juce::Colours::red : juce::Colours::lime) << "frame " << frame;
    }

    // Forgotten copies are made again; kept ones are not.
    const auto made = copies.getNumCopiesMade();
    probe([&](juce::Graphics& g) { copies.drawPart(g, strip, {0, 20, 20, 20}, {15, 11, 40, 40}); }, inside);
    EXPECT_EQ(copies.getNumCopiesMade(), made);
    copies.clear();
    EXPECT_EQ(copies.getNumCopies(), 0);
    probe([&](juce::Graphics& g) { copies.drawPart(g, strip, {0, 20, 20, 20}, {15, 11, 40, 40}); }, inside);
    EXPECT_EQ(copies.getNumCopiesMade(), made + 1);
}

// A cache of a few copies forgets the least recently drawn; a change of size or skin forgets only the copies
// not drawn since the change before it, and a change with nothing drawn since the last is none.
TEST(ScaledImageCache, AFewCopiesStayAndAChangeKeepsThoseOfWhatWasShownJustBefore)
{
    const Placement at{0.4545f, 10.3f, 7.7f, 1.0f, juce::Image::ARGB, false};
    const auto picture = testPicture(juce::Colours::orange);
    const auto drawAtWidth = [&](ScaledImageCache& copies, int width)
    {
        paint(at,
              [&](juce::Graphics& g) {
                  copies.drawPart(g, picture, picture.getBounds(), {15, 11, width, 45});
              });
    };

    ScaledImageCache few(std::numeric_limits<std::size_t>::max(), 0.0f, 2);
    for (const auto width : {40, 50, 40, 60})
        drawAtWidth(few, width);
    EXPECT_EQ(few.getNumCopies(), 2);
    EXPECT_EQ(few.getNumCopiesMade(), 3) << "40 drawn again while kept";
    drawAtWidth(few, 40);
    EXPECT_EQ(few.getNumCopiesMade(), 3) << "40 the more recent of the two kept";
    drawAtWidth(few, 50);
    EXPECT_EQ(few.getNumCopiesMade(), 4) << "50 forgotten";

    ScaledImageCache copies;
    const auto madeFor = [&](int width)
    {
        const auto before = copies.getNumCopiesMade();
        drawAtWidth(copies, width);
        return copies.getNumCopiesMade() - before;
    };
    EXPECT_EQ(madeFor(40), 1);
    copies.forgetCopiesOfEarlierChanges();
    copies.forgetCopiesOfEarlierChanges();
    EXPECT_EQ(madeFor(50), 1);
    copies.forgetCopiesOfEarlierChanges();
    EXPECT_EQ(madeFor(40), 0) << "the size shown just before";
    EXPECT_EQ(copies.getNumCopies(), 2);
    copies.forgetCopiesOfEarlierChanges();
    EXPECT_EQ(madeFor(60), 1);
    copies.forgetCopiesOfEarlierChanges();
    EXPECT_EQ(copies.getNumCopies(), 2) << "50 not drawn since two changes";
    EXPECT_EQ(madeFor(40), 0);
    EXPECT_EQ(madeFor(50), 1);
}

TEST(ScaledImageCache, ALayerDrawsWhatItsPainterDrawsAndAContextOtherThanTheRenderersIsDrawnDirectly)
{
    const auto ring = [](juce::Graphics& g)
    {
        g.setColour(juce::Colour(0xff998a46));
        for (int degrees = 125; degrees <= 415; degrees += 29)
        {
            const auto angle = static_cast<float>(degrees) * 0.017453292f;
            juce::Path tick;
            tick.startNewSubPath(45.0f, 45.5f);
            tick.lineTo(45.0f + std::cos(angle) * 43.68f, 45.5f + std::sin(angle) * 43.68f);
            g.strokePath(tick, juce::PathStrokeType(5.0f, juce::PathStrokeType::mitered,
                                                    juce::PathStrokeType::rounded));
        }
    };
    ScaledImageCache copies(0, 0.0f);
    static const char kind = 0;
    for (const auto& p : placements)
    {
        // As a knob draws it: within its bounds.
        const auto direct = paint(p,
                                  [&](juce::Graphics& g)
                                  {
                                      g.reduceClipRegion(0, 0, 91, 91);
                                      ring(g);
                                  });
        const auto cached = paint(p,
                                  [&](juce::Graphics& g)
                                  {
                                      g.reduceClipRegion(0, 0, 91, 91);
                                      copies.drawLayer(g, &kind, 1, {0.0f, 0.0f, 91.0f, 91.0f}, false, ring);
                                  });
        EXPECT_LE(largestDifference(direct, cached), 2) << "scale " << p.scale;
    }

    // Drawing to another context (a recorder, a printer) draws the picture itself each time.
    const auto picture = testPicture(juce::Colours::orange);
    test::GraphicsRecorder recorder(120, 120);
    {
        juce::Graphics g(recorder);
        g.addTransform(juce::AffineTransform::scale(0.4545f));
        copies.drawPart(g, picture, picture.getBounds(), {15, 11, 43, 45});
    }
    ASSERT_EQ(recorder.images().size(), 1u);
    EXPECT_EQ(recorder.images()[0].imageSize, picture.getBounds());
}

// At whole pixels a layer's copy is its picture itself, so what the copy blends must be byte for byte what
// the renderer blends: every alpha over every kind of destination (opaque, translucent, empty), in rows
// short and long (blended whole, or around their opaque runs) and through a clip of many areas, into both
// formats of window image.
TEST(ScaledImageCache, ACopyAtWholePixelsBlendsByteForByteAsTheRenderer)
{
    juce::Random random(5);
    const auto noise = [&random](int width, int height, bool withEmpty)
    {
        juce::Image image(juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        juce::Image::BitmapData data(image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto kind = random.nextInt(4);
                const auto alpha = kind == 0 ? 255 : (kind == 1 && withEmpty ? 0 : random.nextInt(256));
                data.setPixelColour(x, y,
                                    juce::Colour(static_cast<juce::uint8>(random.nextInt(256)),
                                                 static_cast<juce::uint8>(random.nextInt(256)),
                                                 static_cast<juce::uint8>(random.nextInt(256)),
                                                 static_cast<juce::uint8>(alpha)));
            }
        return image;
    };
    for (const auto format : {juce::Image::ARGB, juce::Image::RGB})
        for (const bool clipped : {false, true})
            for (const int width : {1, 3, 4, 7, 37, 90})
            {
                const auto picture = noise(width, 23, true);
                const auto background = noise(120, 40, false);
                const auto draw = [&](const std::function<void(juce::Graphics&)>& paintPicture)
                {
                    juce::Image target(format, 120, 40, true, juce::SoftwareImageType());
                    juce::Graphics g(target);
                    g.drawImageAt(background, 0, 0);
                    if (clipped)
                    {
                        juce::RectangleList<int> areas;
                        for (int i = 0; i < 5; ++i)
                            areas.add(juce::Rectangle<int>(2 + i * 11, 3 + (i * 7) % 20, 9, 17));
                        g.reduceClipRegion(areas);
                    }
                    paintPicture(g);
                    return target;
                };
                ScaledImageCache copies(0, 0.0f);
                const auto direct = draw([&](juce::Graphics& g) { g.drawImageAt(picture, 5, 6); });
                for (int pass = 0; pass < 2; ++pass)
                {
                    const auto cached = draw(
                        [&](juce::Graphics& g)
                        {
                            // A layer of the picture at whole pixels: its copy is the picture itself.
                            static const char kind = 0;
                            copies.drawLayer(
                                g, &kind, static_cast<std::uint64_t>(width),
                                juce::Rectangle<int>(5, 6, width, 23).toFloat(), true,
                                [&](juce::Graphics& layer) { layer.drawImageAt(picture, 5, 6); }, picture);
                        });
                    EXPECT_EQ(largestDifference(direct, cached), 0)
                        << "width " << width << (clipped ? ", clipped" : "") << ", format " << format;
                }
            }
}

// A window paints each area into an image of its own, the editor moved by the area's origin, and each panel
// moved again by its place: the float sums of those moves place one picture a rounding apart from area to
// area. An exact copy must still be made once for the place, whatever the origin of the paint that shows it.
TEST(ScaledImageCache, AnExactCopyIsMadeOnceForAPlaceWhateverTheAreaThatPaintsIt)
{
    const auto picture = testPicture(juce::Colours::teal);
    ScaledImageCache exact(std::numeric_limits<std::size_t>::max(), 0.0f, 6);
    constexpr float scale = 1.6632f;
    constexpr int panelAt = 1517; // the picture's place, in the editor's units, reached in two moves
    const auto device = static_cast<int>(std::floor(scale * panelAt));
    for (int first = 3; first < panelAt; first += 97)
        for (int back = 0; back < 40; back += 3)
        {
            const auto paintArea = [&](const std::function<void(juce::Graphics&)>& draw)
            {
                juce::Image area(juce::Image::ARGB, 96, 96, true);
                juce::LowLevelGraphicsSoftwareRenderer renderer(area, {back - device, back - device},
                                                                {area.getBounds()});
                juce::Graphics g(renderer);
                g.addTransform(juce::AffineTransform::scale(scale));
                g.setOrigin({first, first});
                g.setOrigin({panelAt - first, panelAt - first});
                draw(g);
                return area;
            };
            const auto cached = paintArea(
                [&](juce::Graphics& g) {
                    exact.drawStretched(g, picture, {0.0f, 0.0f, 43.0f, 45.0f});
                });
            // What a copy made for this very area draws: a rounding's move changes a channel by a unit or two
            // at a hard edge, a pixel's by far more.
            ScaledImageCache own(std::numeric_limits<std::size_t>::max(), 0.0f, 6);
            const auto madeHere = paintArea(
                [&](juce::Graphics& g) {
                    own.drawStretched(g, picture, {0.0f, 0.0f, 43.0f, 45.0f});
                });
            ASSERT_LE(largestDifference(madeHere, cached), 2) << "moved " << first << ", back " << back;
        }
    EXPECT_EQ(exact.getNumCopiesMade(), 1);
}

// A knob turned by a host shows frames of its strip it never showed: the copies of the others are made
// ahead, off the message thread, once the knob has shown a second frame at its place. What a paint then
// finds made ahead must be what it would have made itself; a copy made ahead must never push out one that
// was drawn; and what was sent ahead before a clear, or before the cache went, must never be drawn.
namespace
{
constexpr int stripFrames = 9;

// A strip of frames each tinted its own way, laid out as a knob's, 43 x 45 pixels a frame.
juce::Image testStrip()
{
    juce::Image strip(juce::Image::ARGB, 43, 45 * stripFrames, true);
    juce::Graphics g(strip);
    for (int frame = 0; frame < stripFrames; ++frame)
        g.drawImageAt(
            testPicture(juce::Colour::fromHSV(static_cast<float>(frame) / stripFrames, 0.8f, 0.9f, 1.0f)), 0,
            frame * 45);
    return strip;
}

// Draws a frame of the strip within the bounds, as a knob draws its frames.
struct StripPainter
{
    juce::Image strip;
    juce::Rectangle<int> bounds;
    void operator()(juce::Graphics& g, int frame) const
    {
        g.drawImage(strip, bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(), 0, frame * 45,
                    43, 45);
    }
};

// Waits for the cache's thread to finish what was sent to it, then takes its copies in.
::testing::AssertionResult madeAhead(ScaledImageCache& copies)
{
    // A bound only so that a fault fails rather than hangs: the wait is for the condition.
    for (long tries = 0; copies.isMakingAhead(); ++tries)
    {
        if (tries > 20'000'000)
            return ::testing::AssertionFailure() << "the copies ahead were never made";
        std::this_thread::yield();
    }
    copies.takeCopiesMadeAhead();
    return ::testing::AssertionSuccess();
}
} // namespace

TEST(ScaledImageCacheConcurrency, AKnobTurnedFindsItsOtherFramesMadeAheadAsAPaintWouldMakeThem)
{
    const StripPainter painter{testStrip(), {2, 3, 91, 95}};
    static const char kind = 0;
    const char knob = 0;
    // Frames drawn as layers (a knob with its shadow) and as parts of the strip (a knob alone).
    for (const bool asParts : {false, true})
        for (const auto& p : placements)
        {
            SCOPED_TRACE((asParts ? "parts, scale " : "layers, scale ") + std::to_string(p.scale) + " at " +
                         std::to_string(p.x));
            ScaledImageCache copies;
            const auto show = [&](ScaledImageCache& cache, int frame, const void* by)
            {
                return paint(p,
                             [&](juce::Graphics& g)
                             {
                                 if (asParts)
                                     cache.drawStripFrame(g, painter.strip, frame, stripFrames, {43, 45},
                                                          painter.bounds, by);
                                 else
                                     cache.drawFrameLayer(g, &kind, frame, stripFrames, by,
                                                          painter.bounds.toFloat(), true, painter,
                                                          painter.strip);
                             });
            };
            show(copies, 4, &knob);
            show(copies, 4, &knob);
            EXPECT_FALSE(copies.isMakingAhead()) << "one frame shown";
            show(copies, 7, &knob);
            ASSERT_TRUE(madeAhead(copies));
            EXPECT_EQ(copies.getNumCopiesTakenFromAhead(), stripFrames - 2);

            const auto made = copies.getNumCopiesMade();
            for (int frame = 0; frame < stripFrames; ++frame)
            {
                ScaledImageCache fresh;
                EXPECT_EQ(largestDifference(show(copies, frame, &knob), show(fresh, frame, nullptr)), 0)
                    << "frame " << frame;
            }
            EXPECT_EQ(copies.getNumCopiesMade(), made) << "every frame was found made";
            EXPECT_FALSE(copies.isMakingAhead()) << "a strip is sent ahead once";
        }

    // Two knobs at one place, each showing its own frame, turn nothing.
    ScaledImageCache copies;
    const char other = 0;
    for (const auto* by : {&knob, &other, &knob, &other})
        paint(placements[1],
              [&](juce::Graphics& g)
              {
                  copies.drawFrameLayer(g, &kind, by == &knob ? 2 : 5, stripFrames, by,
                                        painter.bounds.toFloat(), true, painter, painter.strip);
              });
    EXPECT_FALSE(copies.isMakingAhead());
    copies.takeCopiesMadeAhead();
    EXPECT_EQ(copies.getNumCopiesTakenFromAhead(), 0);

    // Both turn, the second before what the first sent is taken in: each frame is made once.
    for (const auto& [by, frame] : {std::pair<const char*, int>{&knob, 7}, {&other, 2}})
        paint(placements[1],
              [&, by = by, frame = frame](juce::Graphics& g)
              {
                  copies.drawFrameLayer(g, &kind, frame, stripFrames, by, painter.bounds.toFloat(), true,
                                        painter, painter.strip);
              });
    ASSERT_TRUE(madeAhead(copies));
    EXPECT_EQ(copies.getNumCopiesMadeAhead(), stripFrames - 3);
    EXPECT_EQ(copies.getNumCopiesTakenFromAhead(), stripFrames - 3);
}

TEST(ScaledImageCacheConcurrency, CopiesMadeAheadNeverPushOutDrawnOnesAndAClearOrTheCacheGoingVoidsThem)
{
    const StripPainter painter{testStrip(), {0, 0, 91, 95}};
    static const char kind = 0;
    const char knob = 0;
    const auto show = [&](ScaledImageCache& cache, int frame)
    {
        paint(placements[3],
              [&](juce::Graphics& g)
              {
                  cache.drawFrameLayer(g, &kind, frame, stripFrames, &knob, painter.bounds.toFloat(), true,
                                       painter, painter.strip);
              });
    };

    // Room for four copies: the two drawn stay, two are made ahead.
    ScaledImageCache four(std::numeric_limits<std::size_t>::max(), 0.125f, 4);
    show(four, 1);
    show(four, 6);
    ASSERT_TRUE(madeAhead(four));
    EXPECT_EQ(four.getNumCopies(), 4);
    EXPECT_EQ(four.getNumCopiesTakenFromAhead(), 2);
    const auto made = four.getNumCopiesMade();
    show(four, 1);
    show(four, 6);
    EXPECT_EQ(four.getNumCopiesMade(), made) << "the drawn copies were kept";

    // Cleared before the copies ahead were taken in: none of them is ever drawn.
    ScaledImageCache cleared;
    show(cleared, 1);
    show(cleared, 6);
    cleared.clear();
    ASSERT_TRUE(madeAhead(cleared));
    EXPECT_EQ(cleared.getNumCopies(), 0);
    EXPECT_EQ(cleared.getNumCopiesTakenFromAhead(), 0);
    show(cleared, 3);
    EXPECT_EQ(cleared.getNumCopiesMade(), 3) << "frame 3 drawn anew after the clear";

    // A cache that goes while its thread works waits for the frame under way, and nothing outlives it.
    for (int i = 0; i < 5; ++i)
    {
        auto going = std::make_unique<ScaledImageCache>();
        show(*going, 0);
        show(*going, 8);
        going.reset();
    }
}
