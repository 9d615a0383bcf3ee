// Rocker and on/off switches, the noise switch, the three-position filter-type lever and the octave rocker.
#include "Light.h"
#include "Painter.h"

namespace Painter
{
namespace
{
const juce::Colour paddleBlack{0xff2a2b2e};

juce::Colour bezelColour(const juce::String& kind)
{
    return kind == "white" ? juce::Colour(0xffdddbd4) : juce::Colour(0xff5d5f63);
}

// A switch's raised body, lit from the top left.
void body(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, float light)
{
    const auto outer = area.reduced(1.0f);
    juce::Path shape;
    shape.addRoundedRectangle(outer, 6.0f);
    g.setGradientFill(Light::raised(colour, outer, light));
    g.fillPath(shape);
    Light::bevel(g, shape, 1.5f, 0.5f);
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.strokePath(shape, juce::PathStrokeType(1.0f));
}

// A dark recess in a switch's body for its moving part.
void well(juce::Graphics& g, juce::Rectangle<float> area, float corner)
{
    juce::Path hole;
    hole.addRoundedRectangle(area, corner);
    g.setGradientFill(Light::recessed(juce::Colour(0xff101011), area, 0.4f));
    g.fillPath(hole);
    Light::bevel(g, hole, 1.5f, 0.45f, true);
}

// The bezel around a rocker: its body with the well for the paddle. Returns the well.
juce::Rectangle<float> bezel(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, float inset)
{
    body(g, area, colour, 0.25f);
    const auto hole = area.reduced(inset);
    well(g, hole, 3.0f);
    return hole;
}

// A rocker's paddle tilted by t: -1 with its top end raised, +1 with its bottom end raised... pressed in.
// The raised half is lit and looks longer; the pressed half lies lower and darker.
// Returns the raised half's area.
juce::Rectangle<float> paddle(juce::Graphics& g, juce::Rectangle<float> well, float t, juce::Colour base,
                              float travel, bool ribs)
{
    const auto inner = well.reduced(2.0f);
    const auto pivot = inner.getCentreY() - t * travel;
    auto top = inner.withBottom(pivot);
    auto bottom = inner.withTop(pivot);

    auto face = [&](juce::Rectangle<float> half, bool isTop)
    {
        // the amount by which this half is raised, 0 to 1
        const auto raisedBy = juce::jlimit(0.0f, 1.0f, isTop ? -t : t);
        const auto pressedBy = juce::jlimit(0.0f, 1.0f, isTop ? t : -t);
        const auto outerEnd = isTop ? half.getTopLeft() : half.getBottomLeft();
        const auto pivotEnd = isTop ? half.getBottomLeft() : half.getTopLeft();
        const auto lit = base.brighter(0.15f + (isTop ? 0.75f : 0.45f) * raisedBy).darker(0.9f * pressedBy);
        const auto mid = base.darker(0.2f + 0.9f * pressedBy);
        g.setGradientFill(juce::ColourGradient(lit, outerEnd, mid, pivotEnd, false));
        g.fillRoundedRectangle(half, 2.0f);
        if (ribs)
        {
            constexpr int count = 7;
            for (int i = 1; i < count; ++i)
            {
                const auto y = half.getY() + half.getHeight() * static_cast<float>(i) / count;
                g.setColour(juce::Colours::black.withAlpha(0.35f + 0.2f * pressedBy));
                g.fillRect(
                    juce::Rectangle<float>(half.getX() + 3.0f, y - 1.0f, half.getWidth() - 6.0f, 1.5f));
                g.setColour(juce::Colours::white.withAlpha(0.12f * (1.0f - pressedBy)));
                g.fillRect(
                    juce::Rectangle<float>(half.getX() + 3.0f, y + 0.5f, half.getWidth() - 6.0f, 1.0f));
            }
        }
        // the raised end catches the light along its edge
        if (raisedBy > 0.05f)
        {
            g.setColour(juce::Colours::white.withAlpha(0.45f * raisedBy));
            const auto edgeY = isTop ? half.getY() + 0.5f : half.getBottom() - 2.0f;
            g.fillRect(juce::Rectangle<float>(half.getX() + 2.0f, edgeY, half.getWidth() - 4.0f, 1.5f));
        }
    };
    face(top, true);
    face(bottom, false);

    // the raised half's shadow falls on the pressed half next to the pivot
    const auto shadowDepth = 6.0f + 4.0f * std::abs(t);
    const auto pressedIsBottom = t < 0.0f;
    const auto shadowArea = pressedIsBottom
                                ? bottom.withHeight(juce::jmin(shadowDepth, bottom.getHeight()))
                                : top.withTop(top.getBottom() - juce::jmin(shadowDepth, top.getHeight()));
    const auto strength = 0.6f * std::abs(t);
    g.setGradientFill(juce::ColourGradient(
        juce::Colours::black.withAlpha(strength), 0.0f,
        pressedIsBottom ? shadowArea.getY() : shadowArea.getBottom(), juce::Colours::black.withAlpha(0.0f),
        0.0f, pressedIsBottom ? shadowArea.getBottom() : shadowArea.getY(), false));
    g.fillRect(shadowArea);
    // the pivot line
    g.setColour(juce::Colours::black.withAlpha(0.7f));
    g.fillRect(juce::Rectangle<float>(inner.getX(), pivot - 0.75f, inner.getWidth(), 1.5f));
    return pressedIsBottom ? top : bottom;
}

void lamp(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, bool lit)
{
    juce::Path shape;
    shape.addRoundedRectangle(area, area.getHeight() * 0.5f);
    if (lit)
    {
        Light::glow(g, shape, colour.withAlpha(0.9f), 7.0f);
        g.setGradientFill(
            juce::ColourGradient(colour.brighter(0.8f), area.getCentre(), colour, area.getTopLeft(), true));
    }
    else
    {
        g.setGradientFill(Light::recessed(juce::Colour(0xff3a3b3d), area, 0.3f));
    }
    g.fillPath(shape);
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    g.strokePath(shape, juce::PathStrokeType(1.0f));
    g.setColour(juce::Colours::white.withAlpha(lit ? 0.7f : 0.25f));
    g.fillRoundedRectangle(area.withHeight(area.getHeight() * 0.35f)
                               .reduced(area.getWidth() * 0.2f, 0.5f)
                               .translated(0.0f, 1.0f),
                           1.0f);
}
} // namespace

void rocker(juce::Graphics& g, const Frame& frame)
{
    // argument: "white|grey up|down"
    const auto kind = frame.argument.upToFirstOccurrenceOf(" ", false, false);
    const bool down = frame.argument.endsWith("down");
    const auto well = bezel(g, frame.area, bezelColour(kind), 5.0f);
    paddle(g, well, down ? 1.0f : -1.0f, paddleBlack, 4.0f, true);
}

void rockerLamp(juce::Graphics& g, const Frame& frame)
{
    // argument: the lit lamp's colour (blue, green, orange), or "off": the switch up with the lamp dark
    const auto& a = frame.argument;
    const bool on = a != "off";
    const auto colour = a == "blue"     ? juce::Colour(0xff3fa2ff)
                        : a == "orange" ? juce::Colour(0xffff6a10)
                                        : Signal::green;
    const auto well =
        bezel(g, frame.area, bezelColour(a == "blue" || a == "orange" ? "white" : "grey"), 5.0f);
    const auto raisedHalf = paddle(g, well, on ? 1.0f : -1.0f, paddleBlack, 4.0f, false);
    const auto lampArea = juce::Rectangle<float>(17.0f, 5.0f)
                              .withCentre({raisedHalf.getCentreX(),
                                           on ? raisedHalf.getBottom() - 7.0f : raisedHalf.getY() + 7.0f});
    lamp(g, lampArea, colour, on);
}

void noiseSwitch(juce::Graphics& g, const Frame& frame)
{
    // argument: white (switch down) or pink (switch up); the lamp shows the noise colour
    const bool white = frame.argument == "white";
    const auto well = bezel(g, frame.area, bezelColour("grey"), 5.0f);
    const auto raisedHalf = paddle(g, well, white ? 1.0f : -1.0f, paddleBlack, 4.0f, false);
    const auto lampArea = juce::Rectangle<float>(17.0f, 5.0f)
                              .withCentre({raisedHalf.getCentreX(),
                                           white ? raisedHalf.getBottom() - 7.0f : raisedHalf.getY() + 7.0f});
    lamp(g, lampArea, white ? juce::Colour(0xfff4f4f0) : juce::Colour(0xffff86c4), true);
}

void filterSwitch(juce::Graphics& g, const Frame& frame)
{
    // argument: the lever's position, 0 top, 1 centre, 2 bottom; skin 1 has a dark body with gold marks
    const auto position = juce::jlimit(0, 2, frame.argument.getIntValue());
    const bool gold = frame.finish.skin == 1;
    const auto bodyColour = gold ? juce::Colour(0xff34332f) : juce::Colour(0xffdddbd4);
    const auto marks = gold ? juce::Colour(0xff998a46) : juce::Colour(0xff2a2a2a);
    const auto area = frame.area;

    body(g, area, bodyColour, 0.2f);
    const auto slot = juce::Rectangle<float>(area.getCentreX() - 4.5f, 12.0f, 9.0f, area.getHeight() - 24.0f);
    well(g, slot, 4.0f);

    const auto third = area.getHeight() / 3.0f;
    for (int i = 0; i < 3; ++i)
    {
        const auto y = third * (static_cast<float>(i) + 0.5f);
        g.setColour(marks.withAlpha(i == position ? 1.0f : 0.6f));
        g.fillRect(juce::Rectangle<float>(4.0f, y - 1.5f, 7.0f, 3.0f));
        g.fillRect(juce::Rectangle<float>(area.getRight() - 11.0f, y - 1.5f, 7.0f, 3.0f));
    }

    const auto y = third * (static_cast<float>(position) + 0.5f);
    const auto lever = juce::Rectangle<float>(25.0f, 24.0f).withCentre({area.getCentreX(), y});
    juce::Path cap;
    cap.addRoundedRectangle(lever, 4.0f);
    Light::castShadow(g, cap, 5.0f, {2, 4}, 0.55f);
    g.setGradientFill(Light::raised(juce::Colour(0xff303134), lever, 0.6f));
    g.fillPath(cap);
    Light::bevel(g, cap, 1.5f, 0.5f);
    for (const auto dy : {-5.0f, 0.0f, 5.0f})
    {
        g.setColour(juce::Colours::black.withAlpha(0.8f));
        g.fillRect(juce::Rectangle<float>(lever.getX() + 4.0f, y + dy - 1.0f, lever.getWidth() - 8.0f, 1.5f));
        g.setColour(juce::Colours::white.withAlpha(0.22f));
        g.fillRect(juce::Rectangle<float>(lever.getX() + 4.0f, y + dy + 0.5f, lever.getWidth() - 8.0f, 1.0f));
    }
}

void octaveRocker(juce::Graphics& g, const Frame& frame)
{
    // Frame 0 leans fully on its top end, the last frame on its bottom end.
    const auto t = 1.0f - 2.0f * frame.position();
    const auto well = bezel(g, frame.area, juce::Colour(0xff505256), 5.0f);
    paddle(g, well, t, paddleBlack, 14.0f, true);

    // a small chevron on each end: up on the top half, down on the bottom one
    auto chevron = [&g](juce::Point<float> tip, float dir)
    {
        juce::Path p;
        p.startNewSubPath(tip.translated(-6.0f, 6.0f * dir));
        p.lineTo(tip);
        p.lineTo(tip.translated(6.0f, 6.0f * dir));
        g.setColour(juce::Colours::white.withAlpha(0.55f));
        g.strokePath(
            p, juce::PathStrokeType(3.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));
    };
    chevron({well.getCentreX(), well.getY() + 10.0f}, 1.0f);
    chevron({well.getCentreX(), well.getBottom() - 10.0f}, -1.0f);
}
} // namespace Painter
