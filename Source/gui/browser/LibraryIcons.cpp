/*
 * Builds each picture from vector paths the first time it is asked for and hands out the cached
 * image after that. Each public function ends in renderLibraryIcon, which looks in PictureCache
 * under a fixed key and runs the drawing lambda only on a miss. The key alone decides which
 * picture comes back, so every drawing needs a key of its own; the ten used here differ in their
 * last digit. The three circled signs go through one shared routine that takes the key as an
 * argument.
 */
#include "gui/browser/LibraryIcons.h"

#include "gui/foundation/PictureCache.h"

namespace LibraryIcons
{
namespace
{
constexpr int libraryIconSize = 256;
// A fraction of the picture's side, like all the coordinates below: 0.09 * 256 gives a line about
// 23 pixels wide.
constexpr float libraryIconLine = 0.09f;

// Draws through draw, which works in the unit square, in the colour given.
template <typename Draw> juce::Image renderLibraryIcon(juce::int64 cacheKey, juce::Colour colour, Draw&& draw)
{
    // The colour is not part of the key: a cached key asked for with another colour still gives
    // the picture in its first colour.
    if (auto cached = PictureCache::find(cacheKey); cached.isValid())
        return cached;
    juce::Image image(juce::Image::ARGB, libraryIconSize, libraryIconSize, true);
    {
        // The inner block ends the Graphics before the image goes to the cache, so that drawing
        // the context may still hold is finished by then.
        juce::Graphics g(image);
        g.setColour(colour);
        const auto side = static_cast<float>(libraryIconSize);
        // Scales points and line widths alike: (0.5, 0.25) lands on pixel (128, 64).
        g.addTransform(juce::AffineTransform::scale(side, side));
        draw(g);
    }
    // Copies of a juce::Image share their pixels, so treat the returned picture as read-only;
    // drawing into it could change it for its other users.
    PictureCache::keep(image, cacheKey);
    return image;
}

// Rounded ends reach half a line width past the end points: with the default width, a bar from
// 0.15 to 0.85 covers 0.105 to 0.895.
juce::PathStrokeType libraryStroke(float width = libraryIconLine)
{
    return {width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded};
}

// Gives each pair of points its own sub-path, so that separate strokes are not joined to one
// another and each gets its own rounded ends.
juce::Path lines(std::initializer_list<std::pair<juce::Point<float>, juce::Point<float>>> segments)
{
    juce::Path path;
    for (const auto& [from, to] : segments)
    {
        path.startNewSubPath(from);
        path.lineTo(to);
    }
    return path;
}

juce::Path heartShape()
{
    juce::Path heart;
    // Runs from the bottom tip up the left side to the notch at (0.5, 0.28) and down the right.
    // The right half mirrors the left about x = 0.5, so a control point moved on one side needs
    // its partner moved too, as with 0.42 and 0.58.
    heart.startNewSubPath(0.5f, 0.88f);
    heart.cubicTo(0.1f, 0.6f, 0.02f, 0.4f, 0.1f, 0.24f);
    heart.cubicTo(0.2f, 0.06f, 0.42f, 0.08f, 0.5f, 0.28f);
    heart.cubicTo(0.58f, 0.08f, 0.8f, 0.06f, 0.9f, 0.24f);
    heart.cubicTo(0.98f, 0.4f, 0.9f, 0.6f, 0.5f, 0.88f);
    heart.closeSubPath();
    return heart;
}
} // namespace

juce::Image sort()
{
    // Three bars of falling length.
    return renderLibraryIcon(0x5a334c6962000001, juce::Colours::white,
                             [](juce::Graphics& g)
                             {
                                 g.strokePath(lines({{{0.15f, 0.25f}, {0.85f, 0.25f}},
                                                     {{0.15f, 0.5f}, {0.65f, 0.5f}},
                                                     {{0.15f, 0.75f}, {0.45f, 0.75f}}}),
                                              libraryStroke());
                             });
}

juce::Image refresh()
{
    return renderLibraryIcon(0x5a334c6962000002, juce::Colours::white,
                             [](juce::Graphics& g)
                             {
                                 juce::Path arc;
                                 // Angles are radians clockwise from the top. Running from 0.5 to
                                 // 5.6 leaves a gap of about 1.18 radians around the top, where
                                 // the arrow head sits.
                                 arc.addCentredArc(0.5f, 0.5f, 0.34f, 0.34f, 0.0f, 0.5f, 5.6f, true);
                                 g.strokePath(arc, libraryStroke());
                                 juce::Path head;
                                 head.addTriangle(0.42f, 0.02f, 0.66f, 0.16f, 0.42f, 0.3f);
                                 g.fillPath(head);
                             });
}

juce::Image folder()
{
    return renderLibraryIcon(0x5a334c6962000003, juce::Colours::white,
                             [](juce::Graphics& g)
                             {
                                 juce::Path shape;
                                 shape.startNewSubPath(0.08f, 0.24f);
                                 shape.lineTo(0.38f, 0.24f);
                                 shape.lineTo(0.46f, 0.34f);
                                 shape.lineTo(0.92f, 0.34f);
                                 shape.lineTo(0.92f, 0.8f);
                                 shape.lineTo(0.08f, 0.8f);
                                 // Closing gives the first corner a curved joint like the others;
                                 // a line merely drawn back to it would end in two caps.
                                 shape.closeSubPath();
                                 g.strokePath(shape, libraryStroke());
                             });
}

juce::Image clearSlots()
{
    return renderLibraryIcon(
        0x5a334c6962000004, juce::Colours::white,
        [](juce::Graphics& g)
        {
            g.strokePath(lines({{{0.22f, 0.22f}, {0.78f, 0.78f}}, {{0.78f, 0.22f}, {0.22f, 0.78f}}}),
                         libraryStroke());
        });
}

juce::Image heartOutline()
{
    // The stroke lies half outside the path, so this heart stands 0.04 larger all round than the
    // filled one, which stops at the path itself.
    return renderLibraryIcon(0x5a334c6962000005, juce::Colours::black,
                             [](juce::Graphics& g) { g.strokePath(heartShape(), libraryStroke(0.08f)); });
}

juce::Image heartFilled()
{
    return renderLibraryIcon(0x5a334c6962000006, juce::Colours::black,
                             [](juce::Graphics& g) { g.fillPath(heartShape()); });
}

juce::Image alphaBadge()
{
    // A ring holding the letter alpha: a loop open to the right with a tail.
    return renderLibraryIcon(0x5a334c6962000007, juce::Colours::black,
                             [](juce::Graphics& g)
                             {
                                 juce::Path ring;
                                 // With its 0.07 line the ring spans 0.025 to 0.975, just inside
                                 // the picture; a wider line or a larger ellipse would soon be cut
                                 // off at the edges.
                                 ring.addEllipse(0.06f, 0.06f, 0.88f, 0.88f);
                                 g.strokePath(ring, juce::PathStrokeType(0.07f));
                                 juce::Path letter;
                                 letter.startNewSubPath(0.7f, 0.3f);
                                 letter.cubicTo(0.62f, 0.55f, 0.56f, 0.7f, 0.42f, 0.7f);
                                 letter.cubicTo(0.28f, 0.7f, 0.26f, 0.3f, 0.42f, 0.3f);
                                 letter.cubicTo(0.56f, 0.3f, 0.62f, 0.45f, 0.72f, 0.7f);
                                 g.strokePath(letter, libraryStroke(0.08f));
                             });
}

namespace
{
// A ring with a sign in it: the directory panel's close, add and remove buttons.
juce::Image circledSign(juce::int64 cacheKey, bool horizontal, bool vertical, bool diagonal)
{
    // The flags choose the strokes but do not enter the key, so each combination must come with
    // its own key. Horizontal and vertical together make the plus.
    return renderLibraryIcon(
        cacheKey, juce::Colours::white,
        [=](juce::Graphics& g)
        {
            juce::Path ring;
            ring.addEllipse(0.06f, 0.06f, 0.88f, 0.88f);
            g.strokePath(ring, juce::PathStrokeType(0.07f));
            juce::Path sign;
            if (horizontal)
                sign.addPath(lines({{{0.28f, 0.5f}, {0.72f, 0.5f}}}));
            if (vertical)
                sign.addPath(lines({{{0.5f, 0.28f}, {0.5f, 0.72f}}}));
            if (diagonal)
                sign.addPath(lines({{{0.33f, 0.33f}, {0.67f, 0.67f}}, {{0.67f, 0.33f}, {0.33f, 0.67f}}}));
            g.strokePath(sign, libraryStroke());
        });
}
} // namespace

juce::Image circledCross()
{
    return circledSign(0x5a334c6962000008, false, false, true);
}

juce::Image circledPlus()
{
    return circledSign(0x5a334c6962000009, true, true, false);
}

juce::Image circledMinus()
{
    return circledSign(0x5a334c696200000a, true, false, false);
}
} // namespace LibraryIcons
