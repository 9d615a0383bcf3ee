// Slider thumbs in the panels' nine colours, the X-mod glows behind the track and the macro grading.
#include "Light.h"
#include "Painter.h"

#include <map>

namespace Painter
{
namespace
{
juce::Colour thumbColour(const juce::String& name)
{
    // Opaque ARGB values. A name not listed gives mid grey instead of failing.
    static const std::map<juce::String, juce::uint32> colours{
        {"black", 0xff232326},      {"red", 0xffd63a2b},       {"blue", 0xff2d7bd6},
        {"lightgreen", 0xff7ed957}, {"darkgreen", 0xff1d8a3f}, {"pink", 0xfff26aae},
        {"yellow", 0xfff0c928},     {"orange", 0xffff7518},    {"white", 0xffeeede7},
    };
    const auto found = colours.find(name);
    return juce::Colour(found == colours.end() ? 0xff808080 : found->second);
}

// A vertical band fading out to both sides, brightest on its centre line.
void band(juce::Graphics& g, juce::Rectangle<float> area, float strength)
{
    const auto cx = area.getCentreX();
    juce::ColourGradient across(Signal::glow.withAlpha(0.0f), area.getX(), 0.0f, Signal::glow.withAlpha(0.0f),
                                area.getRight(), 0.0f, false);
    // Straight fading from edge to centre would give 60% of the strength at 0.3 and 0.7. Holding
    // those stops at 45% narrows the bright part: a strength of 0.85 gives about 0.38 there.
    across.addColour(0.5, Signal::glow.withAlpha(juce::jlimit(0.0f, 1.0f, strength)));
    across.addColour(0.3, Signal::glow.withAlpha(juce::jlimit(0.0f, 1.0f, strength * 0.45f)));
    across.addColour(0.7, Signal::glow.withAlpha(juce::jlimit(0.0f, 1.0f, strength * 0.45f)));
    g.setGradientFill(across);
    g.fillRoundedRectangle(area, area.getWidth() * 0.5f);
    // a brighter core
    g.setColour(Signal::glow.brighter(0.6f).withAlpha(juce::jlimit(0.0f, 1.0f, strength * 0.8f)));
    // The core is 3 pixels wide and stops 4 pixels short of the band's top and bottom.
    g.fillRoundedRectangle(
        juce::Rectangle<float>(3.0f, area.getHeight() - 8.0f).withCentre({cx, area.getCentreY()}), 1.5f);
}
} // namespace

void thumb(juce::Graphics& g, const Frame& frame)
{
    const auto base = thumbColour(frame.argument);
    // The wider margins at the right and bottom leave room for the shadow, which is offset by 2
    // and 3 pixels; paint clips whatever passes the frame's edge.
    const auto cap =
        frame.area.withTrimmedLeft(2.0f).withTrimmedTop(2.0f).withTrimmedRight(5.0f).withTrimmedBottom(6.0f);
    juce::Path body;
    body.addRoundedRectangle(cap, 5.0f);
    // The shadow goes down first so that the body covers its inner part.
    Light::castShadow(g, body, 4.0f, {2, 3}, 0.5f);

    g.setGradientFill(Light::raised(base, cap, 0.35f));
    g.fillPath(body);
    // the flat top face, a little lighter than its sloped edges
    const auto face = cap.reduced(3.5f, 3.5f);
    g.setGradientFill(Light::raised(base.brighter(0.08f), face, 0.18f));
    g.fillRoundedRectangle(face, 3.0f);
    Light::bevel(g, body, 1.5f, 0.45f);
    g.setColour(juce::Colours::black.withAlpha(0.55f));
    g.drawRoundedRectangle(cap, 5.0f, 1.0f);

    // grip: a centre line cut into the face with a light lower lip, and two finer grooves beside it
    const auto cy = cap.getCentreY();
    const auto left = face.getX() + 1.0f;
    const auto right = face.getRight() - 1.0f;
    // Pale caps, above 0.5 in perceived brightness, take a softer groove and a strong lip (0.7);
    // on dark caps the lip drops to 0.3 so it doesn't glare.
    const auto dark = base.getPerceivedBrightness() > 0.5f ? juce::Colours::black.withAlpha(0.75f)
                                                           : juce::Colours::black.withAlpha(0.9f);
    const auto lip = juce::Colours::white.withAlpha(base.getPerceivedBrightness() > 0.5f ? 0.7f : 0.3f);
    g.setColour(dark);
    g.fillRect(juce::Rectangle<float>(left, cy - 1.5f, right - left, 3.0f));
    g.setColour(lip);
    // The lip starts exactly where the 3 pixel groove ends, at cy + 1.5, which makes the groove
    // look cut in under light from above.
    g.fillRect(juce::Rectangle<float>(left, cy + 1.5f, right - left, 1.0f));
    // The side grooves reuse the same colours at reduced alpha, so they follow the cap's
    // brightness too: 0.9 becomes about 0.4 on a dark cap.
    for (const auto dy : {-8.0f, 8.0f})
    {
        g.setColour(dark.withMultipliedAlpha(0.45f));
        g.fillRect(juce::Rectangle<float>(left + 4.0f, cy + dy - 0.75f, right - left - 8.0f, 1.5f));
        g.setColour(lip.withMultipliedAlpha(0.6f));
        g.fillRect(juce::Rectangle<float>(left + 4.0f, cy + dy + 0.75f, right - left - 8.0f, 1.0f));
    }
}

void sliderGlow(juce::Graphics& g, const Frame& frame)
{
    band(g, frame.area, 0.85f);
}

void sliderGlowStatic(juce::Graphics& g, const Frame& frame)
{
    band(g, frame.area, 0.3f);
}

void sliderGlowStrip(juce::Graphics& g, const Frame& frame)
{
    // Runs from 0.1 in the first frame to 0.95 in the last, so the strip's start is still faintly
    // visible. The middle one of five frames gets 0.1 + 0.85 * 0.5 = 0.525, and a single-frame
    // entry stays at 0.1.
    band(g, frame.area, 0.1f + 0.85f * frame.position());
}

void grading(juce::Graphics& g, const Frame& frame)
{
    // Scale marks either side of the slider's channel, in the macro colour of the skin.
    const auto colour = frame.argument == "purple" ? Signal::purple : Signal::green;
    const auto r = frame.area;
    constexpr int marks = 21;
    // 21 marks have 20 gaps between them. The 2 pixels kept free at each end hold the outer marks,
    // which reach 1.5 pixels past their centre, inside the frame. A height of 204 gives a step of
    // 10.
    const auto step = (r.getHeight() - 4.0f) / static_cast<float>(marks - 1);
    for (int i = 0; i < marks; ++i)
    {
        const auto y = r.getY() + 2.0f + step * static_cast<float>(i);
        // Marks 0, 5, 10, 15 and 20 are long, so both ends and the middle of the scale stand out.
        const bool major = i % 5 == 0;
        const auto length = major ? 12.0f : 7.0f;
        const auto alpha = major ? 1.0f : 0.75f;
        g.setColour(colour.withAlpha(alpha));
        g.fillRect(juce::Rectangle<float>(r.getX(), y - 1.5f, length, 3.0f));
        g.fillRect(juce::Rectangle<float>(r.getRight() - length, y - 1.5f, length, 3.0f));
    }
}
} // namespace Painter
