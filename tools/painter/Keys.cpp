// The performance pads and the keyboard's keys.
#include "Light.h"
#include "Painter.h"

namespace Painter
{
void ppcPad(juce::Graphics& g, const Frame& frame)
{
    // A slightly domed rubber pad; pressed, it sinks 2 px, darkens and loses its shadow.
    const bool down = frame.argument == "down";
    auto pad =
        frame.area.withTrimmedRight(6.0f).withTrimmedBottom(8.0f).withTrimmedLeft(2.0f).withTrimmedTop(2.0f);
    if (down)
        pad = pad.translated(0.0f, 2.0f);
    juce::Path shape;
    shape.addRoundedRectangle(pad, 16.0f);
    if (!down)
        Light::castShadow(g, shape, 9.0f, {4, 6}, 0.45f);
    const auto rubber = down ? juce::Colour(0xff2d2e30) : juce::Colour(0xff3e4043);
    g.setGradientFill(Light::raised(rubber, pad, 0.25f));
    g.fillPath(shape);
    // the dome's broad highlight
    const auto c = pad.getCentre();
    const auto radius = pad.getWidth() * 0.62f;
    juce::ColourGradient dome(
        juce::Colours::white.withAlpha(down ? 0.06f : 0.13f), c.translated(-0.28f * radius, -0.38f * radius),
        juce::Colours::white.withAlpha(0.0f), c.translated(0.55f * radius, 0.55f * radius), true);
    g.setGradientFill(dome);
    g.fillPath(shape);
    // rubber texture: fine stipple from a fixed seed
    juce::Random random(down ? 7 : 5);
    for (int i = 0; i < 260; ++i)
    {
        const auto x = pad.getX() + 6.0f + random.nextFloat() * (pad.getWidth() - 12.0f);
        const auto y = pad.getY() + 6.0f + random.nextFloat() * (pad.getHeight() - 12.0f);
        g.setColour(random.nextBool() ? juce::Colours::white.withAlpha(0.05f)
                                      : juce::Colours::black.withAlpha(0.12f));
        g.fillRect(juce::Rectangle<float>(x, y, 1.5f, 1.5f));
    }
    Light::bevel(g, shape, 2.0f, down ? 0.2f : 0.4f, down);
    g.setColour(juce::Colours::black.withAlpha(0.7f));
    g.strokePath(shape, juce::PathStrokeType(1.2f));
}

void whiteKey(juce::Graphics& g, const Frame& frame)
{
    const bool down = frame.argument == "down";
    const auto r = frame.area;
    const auto lip = down ? 9.0f : 20.0f; // the front edge: a pressed key shows less of it
    const auto top = r.withTrimmedBottom(lip);

    const auto ivory = down ? juce::Colour(0xffdcd5c6) : juce::Colour(0xfff7f3e8);
    juce::ColourGradient body(ivory.darker(down ? 0.12f : 0.05f), top.getTopLeft(), ivory,
                              top.getBottomLeft(), false);
    body.addColour(0.15, ivory.brighter(0.02f));
    g.setGradientFill(body);
    g.fillRect(top);
    // light from the left along the key's left edge, a soft shade on its right
    g.setColour(juce::Colours::white.withAlpha(down ? 0.25f : 0.7f));
    g.fillRect(top.withWidth(2.0f));
    g.setGradientFill(juce::ColourGradient(juce::Colours::black.withAlpha(0.0f), top.getRight() - 7.0f, 0.0f,
                                           juce::Colours::black.withAlpha(0.16f), top.getRight(), 0.0f,
                                           false));
    g.fillRect(top.withLeft(top.getRight() - 7.0f));
    if (down)
    {
        // the neighbours and the key bed shade a pressed key at the back
        g.setGradientFill(juce::ColourGradient(juce::Colours::black.withAlpha(0.28f), 0.0f, top.getY(),
                                               juce::Colours::black.withAlpha(0.0f), 0.0f, top.getY() + 60.0f,
                                               false));
        g.fillRect(top.withHeight(60.0f));
    }
    const auto front = r.withTop(top.getBottom());
    g.setGradientFill(juce::ColourGradient(ivory.darker(0.12f), front.getTopLeft(), ivory.darker(0.35f),
                                           front.getBottomLeft(), false));
    g.fillRect(front);
    g.setColour(juce::Colours::white.withAlpha(0.8f));
    g.fillRect(front.withHeight(1.5f));
    g.setColour(juce::Colours::black.withAlpha(0.35f));
    g.fillRect(front.withTop(front.getBottom() - 2.0f));
}

void blackKey(juce::Graphics& g, const Frame& frame)
{
    // The key takes the top 250 px; the 50 px under it hold its shadow on the white keys.
    const bool down = frame.argument == "down";
    const auto r = frame.area;
    const auto keyHeight = r.getHeight() - 50.0f;
    const auto key = juce::Rectangle<float>(r.getX() + 1.0f, r.getY(), r.getWidth() - 6.0f, keyHeight);

    juce::Path shadow;
    shadow.addRoundedRectangle(key.translated(3.0f, 0.0f).withTrimmedTop(20.0f), 4.0f);
    Light::castShadow(g, shadow, down ? 6.0f : 10.0f, {down ? 2 : 4, down ? 8 : 22}, down ? 0.4f : 0.5f);

    const auto front = down ? 12.0f : 26.0f; // a pressed key looks shorter at the front
    const auto topFace = key.withTrimmedBottom(front).reduced(4.0f, 0.0f);
    juce::Path body;
    body.addRoundedRectangle(key, 3.0f);
    g.setColour(juce::Colour(0xff060607));
    g.fillPath(body);
    // sloped sides
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff3a3b3f), key.getX(), 0.0f,
                                           juce::Colour(0xff101012), key.getX() + 5.0f, 0.0f, false));
    g.fillRect(key.withWidth(4.0f).withTrimmedBottom(front));
    // the top, with a glossy edge at its front
    const auto top = down ? juce::Colour(0xff151517) : juce::Colour(0xff222326);
    g.setGradientFill(juce::ColourGradient(top.darker(0.5f), topFace.getTopLeft(), top.brighter(0.25f),
                                           topFace.getBottomLeft(), false));
    g.fillRect(topFace);
    g.setColour(juce::Colours::white.withAlpha(down ? 0.1f : 0.22f));
    g.fillRect(topFace.withWidth(3.0f).translated(2.0f, 0.0f).withTrimmedTop(10.0f));
    const auto gloss = topFace.withTop(topFace.getBottom() - 30.0f);
    g.setGradientFill(juce::ColourGradient(juce::Colours::white.withAlpha(0.0f), gloss.getTopLeft(),
                                           juce::Colours::white.withAlpha(down ? 0.1f : 0.26f),
                                           gloss.getBottomLeft(), false));
    g.fillRect(gloss);
    // the front face
    const auto face = key.withTop(key.getBottom() - front);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff2c2d30), face.getTopLeft(),
                                           juce::Colour(0xff0d0d0e), face.getBottomLeft(), false));
    g.fillRoundedRectangle(face, 3.0f);
    g.setColour(juce::Colours::white.withAlpha(down ? 0.15f : 0.4f));
    g.fillRect(face.withHeight(1.5f).reduced(3.0f, 0.0f));
}
} // namespace Painter
