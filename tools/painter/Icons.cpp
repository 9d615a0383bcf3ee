// The X-mod LFO's ten waveform keys and the delay's crossover and time-link keys, unlit per finish and lit.
#include "Light.h"
#include "Painter.h"

#include <cmath>

namespace Painter
{
namespace
{
const juce::Colour litIcon{0xff3cf05a};
const juce::Colour darkKey{0xff151618};

// The LFO shape N (1 sine, 2 triangle, 3 square, 4 ramp up, 5 cos up, 6 ramp down, 7 cos down, 8 random
// steps, 9 red noise, 10 brown noise) across the area, one and a half cycles where a cycle shows.
juce::Path waveform(int shape, juce::Rectangle<float> r)
{
    // Every case draws one continuous line from the left edge to the right, so the result is meant
    // to be stroked, not filled. An unknown shape leaves the path empty.
    juce::Path p;
    const auto x0 = r.getX();
    const auto w = r.getWidth();
    const auto mid = r.getCentreY();
    const auto amp = r.getHeight() * 0.5f;
    // Screen y grows downwards, so the value is subtracted: 1 is the top edge and -1 the bottom.
    auto y = [&](float v) { return mid - v * amp; }; // v in -1..1
    constexpr float cycles = 1.5f;
    constexpr int steps = 96;

    // Samples value at 97 evenly spaced points. The phase passed in counts cycles, from 0 to 1.5,
    // not radians.
    auto curve = [&](auto value)
    {
        for (int i = 0; i <= steps; ++i)
        {
            const auto u = static_cast<float>(i) / steps;
            const auto point = juce::Point<float>(x0 + u * w, y(value(u * cycles)));
            if (i == 0)
                p.startNewSubPath(point);
            else
                p.lineTo(point);
        }
    };
    auto frac = [](float v) { return v - std::floor(v); };

    switch (shape)
    {
    case 1:
        curve([](float phase) { return std::sin(phase * juce::MathConstants<float>::twoPi); });
        break;
    case 2:
        curve(
            [&](float phase)
            {
                // The quarter cycle offset makes the triangle start at zero and rise like the
                // sine: phase 0 gives f 0.25 and value 0, phase 0.25 gives the peak of 1.
                const auto f = frac(phase + 0.25f);
                return f < 0.5f ? 4.0f * f - 1.0f : 3.0f - 4.0f * f;
            });
        break;
    case 3:
    {
        const auto cw = w / cycles;
        p.startNewSubPath(x0, y(1.0f));
        // Each pass draws one half cycle. With w 90 a cycle is 60 px, so x takes 0, 30 and 60 and
        // the halves run high, low, high. The 0.01 tolerance keeps float error from adding a
        // sliver at the end.
        for (float x = 0.0f; x < w - 0.01f; x += cw * 0.5f)
        {
            // Rounded before the parity test because x is a running float sum and may sit just
            // below a whole number of halves.
            const bool high = static_cast<int>(std::round(x / (cw * 0.5f))) % 2 == 0;
            const auto end = juce::jmin(w, x + cw * 0.5f);
            p.lineTo(x0 + end, y(high ? 1.0f : -1.0f));
            // The vertical edge is left out at the right border, where no further half follows.
            if (end < w - 0.01f)
                p.lineTo(x0 + end, y(high ? -1.0f : 1.0f));
        }
        break;
    }
    case 4:
    case 6:
    {
        const auto cw = w / cycles;
        // One sign serves both shapes: falling is the rising ramp mirrored about the middle line.
        const auto sign = shape == 4 ? 1.0f : -1.0f;
        p.startNewSubPath(x0, y(-sign));
        // Handles whole cycles only, each a slope followed by a vertical return to the start
        // level.
        for (float x = cw; x <= w + 0.01f; x += cw)
        {
            p.lineTo(x0 + juce::jmin(x, w), y(sign));
            if (x < w - 0.01f)
                p.lineTo(x0 + x, y(-sign));
        }
        // Draws the cut-off last cycle. With w 90 and cw 60, 30 px remain and frac is 0.5, so the
        // line ends at value 0, halfway up the slope.
        if (w - std::floor(w / cw) * cw > 0.5f)
            p.lineTo(x0 + w, y(-sign + 2.0f * sign * frac(w / cw)));
        break;
    }
    case 5:
    case 7:
    {
        // a half cosine rising (or falling) through each cycle, dropping back at its end
        const auto sign = shape == 5 ? 1.0f : -1.0f;
        const auto cw = w / cycles;
        for (float start = 0.0f; start < w - 0.01f; start += cw)
        {
            constexpr int n = 48;
            for (int i = 0; i <= n; ++i)
            {
                const auto u = static_cast<float>(i) / n;
                const auto x = start + u * cw;
                // The second cycle runs past the right edge, so it is cut there, at half its rise.
                if (x > w + 0.01f)
                    break;
                const auto v = sign * -std::cos(u * juce::MathConstants<float>::pi);
                const juce::Point<float> point(x0 + x, y(v));
                // Only the very first point opens a subpath. Later cycles continue the line, and
                // that joining segment is the vertical drop between them.
                if (start == 0.0f && i == 0)
                    p.startNewSubPath(point);
                else
                    p.lineTo(point);
            }
        }
        break;
    }
    case 8:
    {
        // Fixed values stand in for randomness so that the key looks the same on each run.
        static const float levels[] = {0.2f, -0.7f, 0.9f, -0.1f, 0.55f, -0.9f, 0.35f};
        const auto sw = w / 7.0f;
        p.startNewSubPath(x0, y(levels[0]));
        for (int i = 0; i < 7; ++i)
        {
            p.lineTo(x0 + sw * static_cast<float>(i + 1), y(levels[i]));
            // Seven levels have six edges between them; the last step ends flat at the border.
            if (i < 6)
                p.lineTo(x0 + sw * static_cast<float>(i + 1), y(levels[i + 1]));
        }
        break;
    }
    case 9:
    case 10:
    {
        // red noise wanders quickly, brown noise slowly: filtered noise from a fixed seed
        juce::Random random(shape == 9 ? 91 : 1091);
        const int n = shape == 9 ? 48 : 64;
        const auto pole = shape == 9 ? 0.35f : 0.93f;
        float v = 0.0f;
        float peak = 0.0f;
        std::vector<float> values;
        // The filter starts from 0, so its first 20 outputs are run through and dropped before
        // values are kept.
        for (int i = 0; i < n + 20; ++i)
        {
            // A one-pole low-pass: at 0.35 each new random number weighs 0.65, at 0.93 only 0.07,
            // hence the slower drift. The factor 2.5 cancels out in the division by peak.
            v = pole * v + (1.0f - pole) * (random.nextFloat() * 2.0f - 1.0f) * 2.5f;
            if (i >= 20)
            {
                values.push_back(v);
                peak = juce::jmax(peak, std::abs(v));
            }
        }
        for (int i = 0; i < n; ++i)
        {
            // Dividing by n - 1 puts the last point on the right edge, and dividing by peak makes
            // the largest swing touch the top or bottom.
            const juce::Point<float> point(x0 + w * static_cast<float>(i) / (n - 1),
                                           y(values[(size_t)i] / peak));
            if (i == 0)
                p.startNewSubPath(point);
            else
                p.lineTo(point);
        }
        break;
    }
    default:
        break;
    }
    return p;
}

void keyBody(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour face, bool lit)
{
    // The right and bottom margins hold the shadow. The 1.5 px drop of a lit key must match the
    // one in iconArea(), or the icon would slide off centre when the key lights up.
    const auto key = area.withTrimmedRight(3.0f)
                         .withTrimmedBottom(4.0f)
                         .withTrimmedLeft(1.0f)
                         .withTrimmedTop(1.0f)
                         .translated(0.0f, lit ? 1.5f : 0.0f);
    juce::Path shape;
    shape.addRoundedRectangle(key, 4.0f);
    if (!lit)
        Light::castShadow(g, shape, 4.0f, {2, 3}, 0.45f);
    g.setGradientFill(Light::raised(face, key, lit ? 0.15f : 0.25f));
    g.fillPath(shape);
    Light::bevel(g, shape, 1.5f, lit ? 0.3f : 0.45f, lit);
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    g.strokePath(shape, juce::PathStrokeType(1.0f));
}

void stroke(juce::Graphics& g, const juce::Path& icon, juce::Colour colour, bool lit, float thickness = 3.0f)
{
    const juce::PathStrokeType type(thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    if (lit)
    {
        juce::Path outline;
        // The icon is a thin line without an area of its own, so the glow is given the outline of
        // its stroke. It is painted first, leaving the line sharp on top.
        type.createStrokedPath(outline, icon);
        Light::glow(g, outline, colour.withAlpha(0.8f), 5.0f);
    }
    g.setColour(colour);
    g.strokePath(icon, type);
}

juce::Rectangle<float> iconArea(juce::Rectangle<float> area, bool lit, float dx, float dy)
{
    // Trims the same right and bottom margins as keyBody() before insetting. A 50 by 40 area with
    // dx 10 and dy 9 leaves 27 by 18 for the icon.
    return area.withTrimmedRight(3.0f).withTrimmedBottom(4.0f).reduced(dx, dy).translated(0.0f,
                                                                                          lit ? 1.5f : 0.0f);
}

juce::Path delayGlyph(bool link, juce::Rectangle<float> r)
{
    juce::Path p;
    if (link)
    {
        // two chain links overlapping in the middle
        const auto h = r.getHeight() * 0.62f;
        // Two links of 56% width, set against opposite edges, overlap by 12%: in a 50 px area they
        // span 0 to 28 and 22 to 50.
        const auto w = r.getWidth() * 0.56f;
        p.addRoundedRectangle(juce::Rectangle<float>(w, h).withCentre({r.getX() + w * 0.5f, r.getCentreY()}),
                              h * 0.5f);
        p.addRoundedRectangle(
            juce::Rectangle<float>(w, h).withCentre({r.getRight() - w * 0.5f, r.getCentreY()}), h * 0.5f);
    }
    else
    {
        // crossover: the echo goes right on the upper line and comes back left on the lower one
        const auto head = r.getHeight() * 0.32f;
        const auto upper = r.getY() + r.getHeight() * 0.25f;
        const auto lower = r.getY() + r.getHeight() * 0.75f;
        p.startNewSubPath(r.getX(), upper);
        p.lineTo(r.getRight(), upper);
        p.startNewSubPath(r.getRight() - head, upper - head);
        p.lineTo(r.getRight(), upper);
        p.lineTo(r.getRight() - head, upper + head);
        p.startNewSubPath(r.getRight(), lower);
        p.lineTo(r.getX(), lower);
        p.startNewSubPath(r.getX() + head, lower - head);
        p.lineTo(r.getX(), lower);
        p.lineTo(r.getX() + head, lower + head);
    }
    return p;
}
} // namespace

void waveformOff(juce::Graphics& g, const Frame& frame)
{
    keyBody(g, frame.area, frame.finish.keyFace, false);
    // The argument is the shape number as text; text without a leading number reads as 0 and
    // leaves the key blank.
    stroke(g, waveform(frame.argument.getIntValue(), iconArea(frame.area, false, 10.0f, 9.0f)),
           frame.finish.keyIcon, false);
}

void waveformOn(juce::Graphics& g, const Frame& frame)
{
    // Lit keys use the same dark face and green icon in every finish; only unlit ones take their
    // colours from the finish.
    keyBody(g, frame.area, darkKey, true);
    stroke(g, waveform(frame.argument.getIntValue(), iconArea(frame.area, true, 10.0f, 9.0f)), litIcon, true);
}

void delayIcon(juce::Graphics& g, const Frame& frame)
{
    // argument: arrow-off, link-off, arrow-on, link-on
    const bool lit = frame.argument.endsWith("-on");
    // Any argument that does not start with "link" draws the crossover.
    const bool link = frame.argument.startsWith("link");
    keyBody(g, frame.area, lit ? darkKey : frame.finish.keyFace, lit);
    stroke(g, delayGlyph(link, iconArea(frame.area, lit, 9.0f, 7.0f)), lit ? litIcon : frame.finish.keyIcon,
           lit, link ? 2.8f : 3.0f);
}
} // namespace Painter
