// Push buttons and toggles, the macro panel's CLEAR caption, the bypass lamp and the effect locks.
#include "Light.h"
#include "Painter.h"

#include "gui/foundation/EmbeddedFonts.h"

namespace Painter
{
namespace
{
// A key cap: raised with its shadow, or pressed: 2 px lower, darker and without a shadow.
void keyCap(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour face, bool pressed, float corner)
{
    // The uneven margins leave room on the right and below for the shadow and for the pressed
    // shift. In a 40 by 40 area the cap spans x 1 to 36 and y 1 to 34, and pressed it ends at y
    // 36, still inside the area.
    auto cap = area.withTrimmedRight(4.0f).withTrimmedBottom(6.0f).withTrimmedLeft(1.0f).withTrimmedTop(1.0f);
    if (pressed)
    {
        // The shift has to come before the path is built, because shadow, fill, bevel and outline
        // below all follow cap or shape.
        cap = cap.translated(0.0f, 2.0f);
        face = face.darker(0.25f);
    }
    juce::Path shape;
    shape.addRoundedRectangle(cap, corner);
    // Painted before the fill so that the cap covers the part of the shadow lying under it.
    if (!pressed)
        Light::castShadow(g, shape, 5.0f, {2, 4}, 0.5f);
    g.setGradientFill(Light::raised(face, cap, pressed ? 0.12f : 0.3f));
    g.fillPath(shape);
    // A second, slightly brighter face inset by 3 px leaves a visible rim. Its corner shrinks by 2
    // px to follow the outer one (6 becomes 4) and is held at 1 px or more for small corners.
    const auto top = cap.reduced(3.0f);
    g.setGradientFill(Light::raised(face.brighter(0.05f), top, pressed ? 0.05f : 0.15f));
    g.fillRoundedRectangle(top, juce::jmax(1.0f, corner - 2.0f));
    Light::bevel(g, shape, 1.5f, pressed ? 0.25f : 0.5f, pressed);
    g.setColour(juce::Colours::black.withAlpha(0.55f));
    g.strokePath(shape, juce::PathStrokeType(1.0f));
}
} // namespace

void button(juce::Graphics& g, const Frame& frame)
{
    // Any argument other than "down", an empty one included, draws the raised cap.
    keyCap(g, frame.area, frame.finish.buttonFace, frame.argument == "down", 6.0f);
}

void squareToggle(juce::Graphics& g, const Frame& frame)
{
    const bool on = frame.argument == "on";
    keyCap(g, frame.area, juce::Colour(0xff36373a), on, 5.0f);
    // The LED is centred on the cap, not on the area: the cap's margins of 1 px left and 4 px
    // right move its centre 1.5 px left. The 2 px difference in y follows the pressed cap down.
    const auto led =
        juce::Rectangle<float>(12.0f, 5.0f)
            .withCentre({frame.area.getCentreX() - 1.5f, frame.area.getY() + (on ? 12.0f : 10.0f)});
    juce::Path p;
    p.addRoundedRectangle(led, 2.5f);
    // The glow goes under the LED, so the bright fill drawn next keeps a crisp edge.
    if (on)
        Light::glow(g, p, Signal::green, 6.0f);
    g.setColour(on ? Signal::green.brighter(0.3f) : juce::Colour(0xff1a1a1b));
    g.fillPath(p);
}

void rectToggle(juce::Graphics& g, const Frame& frame)
{
    const bool on = frame.argument == "on";
    keyCap(g, frame.area, juce::Colour(0xff3a3b3e), on, 6.0f);
    // The light is confined to an inset of the cap that takes the same 2 px shift as the pressed
    // key. The gradient is radial, with its radius running from the centre to a corner, so the
    // white fades out just at the corners.
    if (on)
    {
        // a pressed key lit from inside
        const auto inner =
            frame.area.withTrimmedRight(4.0f).withTrimmedBottom(6.0f).reduced(6.0f).translated(0, 2);
        g.setGradientFill(juce::ColourGradient(juce::Colours::white.withAlpha(0.16f), inner.getCentre(),
                                               juce::Colours::white.withAlpha(0.0f), inner.getTopLeft(),
                                               true));
        g.fillRoundedRectangle(inner, 4.0f);
    }
}

void clearLabel(juce::Graphics& g, const Frame& frame)
{
    // A small engraved plate so the caption reads on a light and on a dark panel alike.
    const bool gold = frame.finish.skin == 1;
    const auto plate = frame.area.reduced(0.5f);
    // The plate is dark in both cases, which is why the caption colour can be chosen without
    // regard to the panel behind it.
    g.setColour(gold ? juce::Colour(0xff0d0c0b) : juce::Colour(0xff2a2b2d));
    g.fillRoundedRectangle(plate, 3.0f);
    g.setColour(gold ? juce::Colour(0xff998a46) : juce::Colour(0xffe6e6e6));
    // The kerning factor is a fraction of the font height, so 0.12 at 14 px adds about 1.7 px
    // between letters.
    auto font = EmbeddedFonts::font(EmbeddedFonts::oswald(), 14.0f).withExtraKerningFactor(0.12f);
    g.setFont(font);
    g.drawText("CLEAR", frame.area.translated(0.0f, -0.5f), juce::Justification::centred, false);
}

void bypassLight(juce::Graphics& g, const Frame& frame)
{
    const bool on = frame.argument == "on";
    const auto c = frame.area.getCentre();
    // Both radii come from the width alone: a width of 30 gives a bezel of 12 and a lens of about
    // 7.9. The height must be at least 80% of the width for the ring to fit.
    const auto bezelRadius = frame.area.getWidth() * 0.40f;
    const auto lensRadius = bezelRadius * 0.66f;

    juce::Path lens;
    lens.addEllipse(juce::Rectangle<float>(2 * lensRadius, 2 * lensRadius).withCentre(c));
    // The ring below is a filled disc that covers the middle of this glow, so just the light
    // spilling past the bezel remains visible. For the same reason the lens itself is filled after
    // the ring.
    if (on)
        Light::glow(g, lens, Signal::green.withAlpha(0.95f), 9.0f);

    // chrome bezel
    juce::Path ring;
    ring.addEllipse(juce::Rectangle<float>(2 * bezelRadius, 2 * bezelRadius).withCentre(c));
    g.setGradientFill(Light::raised(juce::Colour(0xff9a9ca0), ring.getBounds(), 0.6f));
    g.fillPath(ring);
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    g.strokePath(ring, juce::PathStrokeType(1.0f));

    // Both gradients are radial and start a little up and left of the centre, which puts the
    // brightest spot on the same side as the reflection below.
    if (on)
        g.setGradientFill(juce::ColourGradient(juce::Colour(0xffd9ffe0), c.translated(-1.0f, -1.0f),
                                               Signal::green, c.translated(lensRadius, 0.0f), true));
    else
        g.setGradientFill(juce::ColourGradient(juce::Colour(0xff22352a), c.translated(-2.0f, -2.0f),
                                               juce::Colour(0xff0b110d), c.translated(lensRadius, 0.0f),
                                               true));
    g.fillPath(lens);
    Light::bevel(g, lens, 1.0f, 0.5f, true);
    g.setColour(juce::Colours::white.withAlpha(on ? 0.8f : 0.35f));
    // The reflection scales with the lens: at a radius of 10 it is 7 by 5, centred 3.5 px left of
    // and 4.5 px above the middle.
    g.fillEllipse(juce::Rectangle<float>(lensRadius * 0.7f, lensRadius * 0.5f)
                      .withCentre(c.translated(-lensRadius * 0.35f, -lensRadius * 0.45f)));
}

void lock(juce::Graphics& g, const Frame& frame)
{
    const bool closed = frame.argument == "closed";
    const auto r = frame.area;
    // Size and offsets are fixed pixels and do not scale, so the area needs at least 28 by 32 px
    // to hold the body.
    const auto body = juce::Rectangle<float>(r.getX() + 9.0f, r.getY() + 17.0f, 19.0f, 15.0f);

    // shackle: both legs in the body when closed; lifted and swung open otherwise
    juce::Path shackle;
    // Legs set 4 px in from each side of the 19 px body stand 11 px apart, so the arc's horizontal
    // radius is 5.5, equal to its vertical one, and the bow is a true half circle.
    const auto left = body.getX() + 4.0f;
    const auto right = body.getRight() - 4.0f;
    const auto lift = closed ? 0.0f : 5.0f;
    const auto top = body.getY() - 11.0f - lift;
    // Closed, the leg starts 1 px inside the body, and the body painted later hides its end. Open,
    // it starts 4 px above the body, and the right leg stops higher still, at 7 px above.
    shackle.startNewSubPath(left, body.getY() + 1.0f - (closed ? 0.0f : lift));
    shackle.lineTo(left, top + 5.5f);
    shackle.addCentredArc((left + right) * 0.5f, top + 5.5f, (right - left) * 0.5f, 5.5f, 0.0f,
                          -juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi);
    shackle.lineTo(right, closed ? body.getY() + 1.0f : top + 9.0f);
    juce::Path shapeBody;
    shapeBody.addRoundedRectangle(body, 2.5f);

    juce::Path all(shackle);
    all.addPath(shapeBody);
    Light::castShadow(g, shapeBody, 4.0f, {2, 3}, 0.45f);
    g.setColour(juce::Colours::black.withAlpha(0.8f));
    // The wide dark stroke lies under a 3.5 px metal one on the same path, which leaves a 1 px
    // dark edge on either side.
    g.strokePath(shackle,
                 juce::PathStrokeType(5.5f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    g.setGradientFill(Light::raised(juce::Colour(0xffb8babe), shackle.getBounds(), 0.5f));
    g.strokePath(shackle,
                 juce::PathStrokeType(3.5f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));

    const auto metal = closed ? juce::Colour(0xffc9cbce) : juce::Colour(0xffa9abaf);
    g.setGradientFill(Light::raised(metal, body, 0.45f));
    g.fillPath(shapeBody);
    Light::bevel(g, shapeBody, 1.5f, 0.5f);
    g.setColour(juce::Colours::black.withAlpha(0.75f));
    g.strokePath(shapeBody, juce::PathStrokeType(1.2f));
    // keyhole
    const auto kc = body.getCentre().translated(0.0f, -1.5f);
    // Hole and slot together reach from 2.25 px above kc to 5 px below it; raising kc by 1.5 px
    // roughly centres the pair in the body.
    g.setColour(juce::Colour(0xff1b1b1c));
    g.fillEllipse(juce::Rectangle<float>(4.5f, 4.5f).withCentre(kc));
    g.fillRect(juce::Rectangle<float>(kc.x - 1.0f, kc.y, 2.0f, 5.0f));
}
} // namespace Painter
