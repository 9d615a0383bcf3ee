// Knobs: 127 positions over the tick ring's sweep, lit from the top left; their shadow, glow and focus marks.
#include "Light.h"
#include "Painter.h"

namespace Painter
{
namespace
{
constexpr float firstTick = 125.0f; // degrees, y pointing down, as the look-and-feel's tick ring
constexpr float sweep = 290.0f;

juce::Point<float> polar(juce::Point<float> centre, float radius, float radians)
{
    return centre + juce::Point<float>(std::cos(radians), std::sin(radians)) * radius;
}

// How much a surface facing the direction is lit by the light at the top left.
float litness(float radians)
{
    const auto light = juce::MathConstants<float>::pi * 1.25f;
    return 0.5f + 0.5f * std::cos(radians - light);
}

struct KnobShape
{
    juce::Point<float> centre;
    float skirt; // outer radius of the fluted skirt
    float cap;   // radius of the cap
    int flutes;
};

KnobShape shapeFor(const Painter::Frame& frame)
{
    const bool large = frame.argument == "large";
    const auto w = frame.area.getWidth();
    return {frame.area.getCentre(), w * (large ? 0.455f : 0.395f), w * (large ? 0.315f : 0.285f),
            large ? 40 : 28};
}
} // namespace

void knob(juce::Graphics& g, const Frame& frame)
{
    const auto shape = shapeFor(frame);
    const auto c = shape.centre;
    const bool large = frame.argument == "large";
    const auto angle = juce::degreesToRadians(firstTick + sweep * frame.position());

    juce::Path skirt;
    skirt.addEllipse(juce::Rectangle<float>(2 * shape.skirt, 2 * shape.skirt).withCentre(c));
    if (large)
        Light::castShadow(g, skirt, 9.0f, {3, 5}, 0.45f);

    // Fluted skirt: dark metal; each flute's two faces catch the light by their direction and turn with the
    // knob.
    g.setGradientFill(Light::raised(juce::Colour(0xff26272a), skirt.getBounds(), 0.5f));
    g.fillPath(skirt);
    const auto fluteWidth = juce::MathConstants<float>::twoPi / static_cast<float>(shape.flutes);
    for (int i = 0; i < shape.flutes; ++i)
    {
        const auto a = angle + fluteWidth * static_cast<float>(i);
        juce::Path flute;
        flute.startNewSubPath(polar(c, shape.cap * 1.02f, a - fluteWidth * 0.22f));
        flute.lineTo(polar(c, shape.skirt - 0.6f, a - fluteWidth * 0.32f));
        flute.lineTo(polar(c, shape.skirt - 0.6f, a + fluteWidth * 0.05f));
        flute.lineTo(polar(c, shape.cap * 1.02f, a + fluteWidth * 0.02f));
        flute.closeSubPath();
        const auto lit = litness(a);
        g.setColour(juce::Colour::greyLevel(0.08f + 0.42f * lit * lit).withAlpha(0.9f));
        g.fillPath(flute);
    }
    Light::bevel(g, skirt, large ? 2.0f : 1.5f, 0.35f);

    // The skirt's index notch under the pointer.
    g.setColour(juce::Colour(0xfff2f0ea));
    g.drawLine(juce::Line<float>(polar(c, shape.cap * 1.06f, angle), polar(c, shape.skirt - 1.0f, angle)),
               large ? 3.4f : 3.0f);

    // Cap: a shallow dome with a radial highlight and its own small shadow on the skirt.
    juce::Path cap;
    cap.addEllipse(juce::Rectangle<float>(2 * shape.cap, 2 * shape.cap).withCentre(c));
    Light::castShadow(g, cap, large ? 5.0f : 4.0f, {1, 2}, 0.55f);
    g.setGradientFill(Light::dome(juce::Colour(0xff36383c), c, shape.cap, 0.55f));
    g.fillPath(cap);
    Light::bevel(g, cap, 1.5f, 0.4f);

    juce::Path shine;
    shine.addEllipse(juce::Rectangle<float>(shape.cap * 1.1f, shape.cap * 0.7f)
                         .withCentre(c.translated(-0.3f * shape.cap, -0.42f * shape.cap)));
    g.setGradientFill(juce::ColourGradient(
        juce::Colours::white.withAlpha(0.16f), c.translated(-0.3f * shape.cap, -0.6f * shape.cap),
        juce::Colours::white.withAlpha(0.0f), c.translated(-0.3f * shape.cap, -0.05f * shape.cap), false));
    g.fillPath(shine);

    // Pointer: a bright line from near the centre to the rim, with a dark edge so it reads on any panel.
    const juce::Line<float> pointer(polar(c, shape.cap * 0.22f, angle), polar(c, shape.cap * 0.95f, angle));
    const auto thickness = large ? 5.0f : 4.0f;
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    g.drawLine(pointer, thickness + 2.0f);
    g.setColour(juce::Colour(0xfff7f5ef));
    g.drawLine(pointer, thickness);
}

void knobShadow(juce::Graphics& g, const Frame& frame)
{
    // The look cuts this strip by the knob strip's frames, so it is painted on the same frames, and the
    // whole shadow, blur included, stays inside each one: a shadow cut at a frame's edge shows as a line.
    const auto shape = shapeFor(frame);
    juce::Path disc;
    disc.addEllipse(juce::Rectangle<float>(2 * shape.skirt, 2 * shape.skirt).withCentre(shape.centre));
    const auto room = 0.5f * juce::jmin(frame.area.getWidth(), frame.area.getHeight()) - shape.skirt;
    const juce::Point<int> offset{2, 3};
    const auto blur = juce::jmin(7.0f, room - static_cast<float>(offset.y) - 2.0f);
    Light::castShadow(g, disc, blur, offset, 0.5f);
}

void knobGlow(juce::Graphics& g, const Frame& frame)
{
    // argument: glow level 0 to 99
    const auto level = juce::jlimit(0.0f, 1.0f, frame.argument.getFloatValue() / 99.0f);
    const auto c = frame.area.getCentre();
    const auto outer = frame.area.getWidth() * 0.5f;
    const auto inner = frame.area.getWidth() * 0.30f;
    juce::ColourGradient gradient(Signal::glow.withAlpha(0.25f + 0.7f * level), c,
                                  Signal::glow.withAlpha(0.0f), c.translated(outer, 0.0f), true);
    gradient.addColour(inner / outer, Signal::glow.withAlpha(0.2f + 0.75f * level));
    gradient.addColour(0.5 + 0.5 * (inner / outer), Signal::glow.withAlpha(0.08f + 0.4f * level));
    g.setGradientFill(gradient);
    g.fillEllipse(frame.area);
}

void focusCorner(juce::Graphics& g, const Frame& frame)
{
    // argument: 1 top left, 2 top right, 3 bottom left, 4 bottom right
    const auto which = frame.argument.getIntValue();
    const auto r = frame.area.reduced(2.0f);
    const bool right = which == 2 || which == 4;
    const bool bottom = which == 3 || which == 4;
    const auto x = right ? r.getRight() : r.getX();
    const auto y = bottom ? r.getBottom() : r.getY();
    juce::Path corner;
    corner.startNewSubPath(x, bottom ? r.getY() : r.getBottom());
    corner.lineTo(x, y);
    corner.lineTo(right ? r.getX() : r.getRight(), y);
    g.setColour(juce::Colours::black.withAlpha(0.55f));
    g.strokePath(corner,
                 juce::PathStrokeType(6.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::square));
    g.setColour(Signal::glow.brighter(0.3f));
    g.strokePath(corner,
                 juce::PathStrokeType(4.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::square));
}
} // namespace Painter
