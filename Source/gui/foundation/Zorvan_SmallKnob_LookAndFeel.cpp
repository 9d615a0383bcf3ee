/*
 * Draws a knob from film strips: drawRotarySlider hands its bounds to drawKnob, which layers
 * ticks, shadow, glow, assignment ring, knob frame, modulation arc and learn number, back to
 * front. setKnobStrip sets the frame geometry that the shadow strip shares, so it has to run
 * before a frame can be drawn. Strip frames, glow and tick rings go through the shared picture
 * cache, with the slider passed along for the strip frames. Each drawKnob call for a TKJuce_Slider
 * also leaves in its turningArea the part of the knob that a new value can change.
 */
#include "gui/foundation/Zorvan_SmallKnob_LookAndFeel.h"

#include "gui/foundation/DataArchive.h"
#include "gui/foundation/TKJuce_Slider.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Radians in one degree, for the angles below that are reckoned in degrees.
constexpr float knobDegrees = 0.017453292f;

// A point at the angle (radians, clockwise from twelve o'clock) on the radius around the centre.
juce::Point<float> knobArcPoint(juce::Point<float> centre, float radius, float angle)
{
    // Screen y grows downwards, hence the minus: angle 0 lies straight above the centre and a
    // quarter turn lies to its right.
    return {centre.x + radius * std::sin(angle), centre.y - radius * std::cos(angle)};
}
} // namespace

Zorvan_SmallKnob_LookAndFeel::Zorvan_SmallKnob_LookAndFeel()
{
    setKnobStrip(DataArchive::shared().getImage(smallKnobName));
    shadowStrip = DataArchive::shared().getImage(shadowName);
}

void Zorvan_SmallKnob_LookAndFeel::setKnobStrip(juce::Image strip)
{
    knobStrip = std::move(strip);
    // Another strip's pixels may come at the address of one that went.
    turningParts.clear();
    numFrames = 127;
    // Whole-number division: a strip 8128 pixels high gives frames of 64, and one lower than 127
    // pixels gives 0, which drawFrame and turningPartOf take as having no frames.
    frameHeight = knobStrip.isValid() ? knobStrip.getHeight() / numFrames : 0;
    frameWidth = knobStrip.isValid() ? knobStrip.getWidth() : 0;
}

int Zorvan_SmallKnob_LookAndFeel::frameFor(float sliderPos) const
{
    // The cast cuts off the fraction, so 0.5 gives frame 63, 0.999 gives 125 and only a full 1.0
    // gives the last, 126. Nothing is clamped here: the position has to lie within 0 to 1.
    return static_cast<int>(static_cast<float>(numFrames - 1) * sliderPos);
}

void Zorvan_SmallKnob_LookAndFeel::drawFrame(juce::Graphics& g, const juce::Image& strip,
                                             juce::Rectangle<int> destination, float sliderPos,
                                             const juce::Slider& shownBy)
{
    // Both strips are cut by the knob strip's frame geometry: the shadow strip is painted to the same size.
    if (!strip.isValid() || frameHeight <= 0)
        return;
    pictures->drawStripFrame(g, strip, frameFor(sliderPos), numFrames, {frameWidth, frameHeight}, destination,
                             &shownBy);
}

void Zorvan_SmallKnob_LookAndFeel::drawShadowedFrame(juce::Graphics& g, juce::Rectangle<int> bounds,
                                                     float sliderPos, const juce::Slider& shownBy)
{
    // Nothing is drawn between the shadow and the knob: one copy of the pair for each frame, half the
    // pictures to keep and to draw. The knob strip names the pair (the shadow is the same for every strip).
    // The painter holds its pictures: the frames a turned knob will show are made ahead with it.
    pictures->drawFrameLayer(
        g, knobStrip.getPixelData(), frameFor(sliderPos), numFrames, &shownBy, bounds.toFloat(), true,
        [shadow = shadowStrip, knob = knobStrip, bounds, w = frameWidth,
         h = frameHeight](juce::Graphics& layer, int frame)
        {
            // The shadow comes first so that the knob covers it. Both are scaled into the same
            // bounds, which is why drawKnob takes this way only when the knob's area equals the
            // bounds.
            for (const auto* strip : {&shadow, &knob})
                if (strip->isValid())
                    layer.drawImage(*strip, bounds.getX(), bounds.getY(), bounds.getWidth(),
                                    bounds.getHeight(), 0, frame * h, w, h);
        },
        knobStrip);
}

bool Zorvan_SmallKnob_LookAndFeel::showsAssignmentRing(const TKJuce_Slider& s) const
{
    // A drop's blink shows the ring by itself; otherwise it takes an assignment, a visible corona
    // and a timer at rest, all three.
    return (s.hasMacroAssignment() && s.isCoronaVisible() && !s.isTimerRunning()) || s.isDropBlinking();
}

void Zorvan_SmallKnob_LookAndFeel::drawMidiLearn(juce::Graphics& g, TKJuce_Slider& s, int width)
{
    if (!s.isMidiLearnActive())
        return;
    // The inset comes from the width on all four sides: a slider of 50 by 50 with width 50 leaves
    // 30 by 30, and 24 goes to the overlay as its last argument. A low slider, say 15 high, would
    // come out at minus 5, so the sizes stop at zero.
    const auto inset = 0.2f * static_cast<float>(width);
    const juce::Rectangle<float> area(inset, inset,
                                      juce::jmax(0.0f, static_cast<float>(s.getWidth()) - 2.0f * inset),
                                      juce::jmax(0.0f, static_cast<float>(s.getHeight()) - 2.0f * inset));
    s.drawMidiCCOverlay(g, area, 0.8f * area.getHeight());
}

void Zorvan_SmallKnob_LookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height,
                                                    float sliderPos, float startAngle, float endAngle,
                                                    juce::Slider& slider)
{
    const juce::Rectangle<int> bounds(x, y, width, height);
    // The same rectangle serves as bounds and knob area, so the shadow and knob can be drawn as
    // one cached pair.
    drawKnob(g, slider, bounds, sliderPos, startAngle, endAngle, true, bounds);
}

void Zorvan_SmallKnob_LookAndFeel::drawKnob(juce::Graphics& g, juce::Slider& slider,
                                            juce::Rectangle<int> bounds, float sliderPos, float startAngle,
                                            float endAngle, bool withShadow, juce::Rectangle<int> knobArea)
{
    const auto x = bounds.getX(), y = bounds.getY(), width = bounds.getWidth(), height = bounds.getHeight();
    auto* s = dynamic_cast<TKJuce_Slider*>(&slider);
    if (s == nullptr)
    {
        // The states drawn below exist only on a TKJuce_Slider, so another slider gets the
        // framework's own knob.
        LookAndFeel_V4::drawRotarySlider(g, x, y, width, height, sliderPos, startAngle, endAngle, slider);
        return;
    }

    // What a new value changes: the frames, knob and shadow, where they differ.
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    s->turningArea = turningPartOf(knobStrip, knobArea, scale);
    if (withShadow)
        s->turningArea = s->turningArea.getUnion(turningPartOf(shadowStrip, bounds, scale));

    drawTickRing(g, width, height, 1.5f, getSkinColour1());
    if (s->isXModulated && s->showXModFocus && s->isXModTarget)
        drawFocusCorners(g, *s);
    // Glow and ring belong above the shadow and below the knob. Either one rules out the joined
    // picture, which has no room between its two layers.
    const bool drawnBetween = s->getModulationDepth() > 0.0f || showsAssignmentRing(*s);
    if (withShadow && !drawnBetween && knobArea == bounds && knobStrip.isValid() && frameHeight > 0)
    {
        drawShadowedFrame(g, bounds, sliderPos, slider);
    }
    else
    {
        if (withShadow)
            drawFrame(g, shadowStrip, bounds, sliderPos, slider);
        // This condition and the ring's below have to match drawnBetween, or the joined picture
        // would be chosen while a layer still had to be drawn here.
        if (s->getModulationDepth() > 0.0f)
            drawGlowFrame(g, x, y, width, height, s->getModulationDepth());
        if (showsAssignmentRing(*s))
            drawTickRing(g, width, height, 5.0f, getSkinColour4());
        drawFrame(g, knobStrip, knobArea, sliderPos, slider);
    }
    // The arc follows the knob's own area, which may differ from the bounds, and is drawn after
    // the knob so that it lies on top.
    if (s->isCoronaVisible() && s->getTotalMacroAmount() != 0.0f)
        drawModulationArc(g, knobArea.getX(), knobArea.getY(), knobArea.getWidth(), knobArea.getHeight(),
                          sliderPos, s->getTotalMacroAmount());
    drawMidiLearn(g, *s, width);
}

juce::Rectangle<int> Zorvan_SmallKnob_LookAndFeel::turningPartOf(const juce::Image& strip,
                                                                 juce::Rectangle<int> destination,
                                                                 float pixelsPerUnit)
{
    if (!strip.isValid() || frameHeight <= 0 || frameWidth <= 0 || destination.isEmpty())
        return {};
    const auto* pixels = strip.getPixelData();
    // Strips are told apart by the address of their pixels, so the full comparison below runs once
    // for each strip, not at every paint.
    auto found = std::find_if(turningParts.begin(), turningParts.end(),
                              [pixels](const auto& part) { return part.first == pixels; });
    if (found == turningParts.end())
    {
        // Every pixel that differs between two frames differs in one of them from the first frame.
        const juce::Image::BitmapData data(strip, juce::Image::BitmapData::readOnly);
        // The box starts inside out, and each differing pixel widens it. If no pixel differs,
        // right stays at 0 and the part comes out empty.
        int left = frameWidth, top = frameHeight, right = 0, bottom = 0;
        const auto width = juce::jmin(frameWidth, data.width);
        // Stops before a frame that would reach past the picture's last row, so that no line is
        // read beyond the data.
        for (int frame = 1; frame < numFrames && (frame + 1) * frameHeight <= data.height; ++frame)
            for (int y = 0; y < frameHeight; ++y)
            {
                const auto* first = data.getLinePointer(y);
                const auto* row = data.getLinePointer(frame * frameHeight + y);
                for (int x = 0; x < width; ++x)
                    if (std::memcmp(first + x * data.pixelStride, row + x * data.pixelStride,
                                    static_cast<size_t>(data.pixelStride)) != 0)
                    {
                        left = juce::jmin(left, x);
                        // Right and bottom are exclusive edges, hence the added one: a single
                        // differing pixel at x 5 gives left 5 and right 6, a width of 1.
                        right = juce::jmax(right, x + 1);
                        top = juce::jmin(top, y);
                        bottom = juce::jmax(bottom, y + 1);
                    }
            }
        const auto part = right > left && bottom > top
                              ? juce::Rectangle<int>(left, top, right - left, bottom - top)
                              : juce::Rectangle<int>();
        // An empty result is kept too, so a strip whose frames are all alike is not searched
        // again.
        turningParts.emplace_back(pixels, part);
        found = std::prev(turningParts.end());
    }
    const auto part = found->second;
    if (part.isEmpty())
        return {};
    const auto sx = static_cast<double>(destination.getWidth()) / frameWidth;
    const auto sy = static_cast<double>(destination.getHeight()) / frameHeight;
    // One device pixel in the slider's units, rounded up: 1 at scale 1 or 2, but 2 at scale 0.5.
    // The lower limit keeps a scale of zero out of the division.
    const auto margin = static_cast<int>(std::ceil(1.0 / juce::jmax(0.01f, pixelsPerUnit)));
    // Edges round outwards so that no changed pixel is left out. With frames 100 wide drawn 50
    // wide and a part from 10 to 90, margin 1 gives 5 - 1 = 4 on the left and 45 + 1 = 46 on the
    // right.
    const auto x0 = destination.getX() + static_cast<int>(std::floor(part.getX() * sx)) - margin;
    const auto y0 = destination.getY() + static_cast<int>(std::floor(part.getY() * sy)) - margin;
    const auto x1 = destination.getX() + static_cast<int>(std::ceil(part.getRight() * sx)) + margin;
    const auto y1 = destination.getY() + static_cast<int>(std::ceil(part.getBottom() * sy)) + margin;
    return juce::Rectangle<int>::leftTopRightBottom(x0, y0, x1, y1)
        .getIntersection(destination.expanded(margin));
}

void Zorvan_SmallKnob_LookAndFeel::drawTickRing(juce::Graphics& g, int width, int height, float thickness,
                                                juce::Colour colour)
{
    // The ring depends on nothing else: drawn once for each size, thickness and colour.
    static const char ringKind = 0;
    // Each property has its own bits: colour from 32 up, width 20 to 31, height 8 to 19, and
    // thickness in sixteenths 0 to 7, so 1.5 is stored as 24 and 5 as 80. Keys stay distinct for
    // sizes up to 4095 and thicknesses below 16; larger ones wrap round.
    const auto key = (static_cast<std::uint64_t>(colour.getARGB()) << 32) ^
                     (static_cast<std::uint64_t>(width & 0xfff) << 20) ^
                     (static_cast<std::uint64_t>(height & 0xfff) << 8) ^
                     static_cast<std::uint64_t>(juce::roundToInt(thickness * 16.0f) & 0xff);
    // The brush is left as the ring's own drawing leaves it.
    g.setColour(colour);
    // The address of ringKind, not its value, is what names these layers to the cache.
    pictures->drawLayer(g, &ringKind, key, juce::Rectangle<int>(width, height).toFloat(), false,
                        [&](juce::Graphics& layer)
                        { strokeTickRing(layer, width, height, thickness, colour); });
}

void Zorvan_SmallKnob_LookAndFeel::strokeTickRing(juce::Graphics& g, int width, int height, float thickness,
                                                  juce::Colour colour)
{
    g.setColour(colour);
    const juce::Point<float> centre(static_cast<float>(width / 2), 0.5f * static_cast<float>(height));
    const auto radius = 0.48f * static_cast<float>(width);
    const juce::PathStrokeType stroke(thickness, juce::PathStrokeType::mitered,
                                      juce::PathStrokeType::rounded);
    // Angles run clockwise from three o'clock here, unlike in knobArcPoint. The ticks go from 125
    // at the lower left through 270, the sixth, at the top to 415 at the lower right.
    for (int degrees = 125; degrees <= 415; degrees += 29)
    {
        const auto angle = static_cast<float>(degrees) * knobDegrees;
        juce::Path tick;
        tick.startNewSubPath(centre);
        tick.lineTo(centre.x + std::cos(angle) * radius, centre.y + std::sin(angle) * radius);
        g.strokePath(tick, stroke);
    }
}

void Zorvan_SmallKnob_LookAndFeel::drawFocusCorners(juce::Graphics& g, TKJuce_Slider& slider)
{
    focusCorners.draw(g, slider.getLocalBounds());
}

juce::String Zorvan_SmallKnob_LookAndFeel::glowFrameName(int frame)
{
    return "XModKnobGlowDark/XMod knob glow dark" + juce::String(frame).paddedLeft('0', 4) + ".png";
}

void Zorvan_SmallKnob_LookAndFeel::drawGlowFrame(juce::Graphics& g, int x, int y, int width, int height,
                                                 float glow)
{
    // A glow of 0.5 gives 49.5 and so picture 49, and 1.0 gives 99. The limits keep a depth
    // outside 0 to 1 within the array.
    const auto n = juce::jlimit(0, numGlowFrames - 1, static_cast<int>(glow * 99.0f + 0.0f));
    auto& frame = glowFrames[static_cast<size_t>(n)];
    if (!glowFrameLoaded[static_cast<size_t>(n)])
    {
        frame = DataArchive::shared().getImage(glowFrameName(n));
        // Set whether or not a picture was found, so that a missing one is not asked for again at
        // each paint.
        glowFrameLoaded[static_cast<size_t>(n)] = true;
    }
    if (frame.isValid())
        pictures->drawStretched(g, frame, juce::Rectangle<int>(x, y, width, height).toFloat());
}

void Zorvan_SmallKnob_LookAndFeel::drawModulationArc(juce::Graphics& g, int x, int y, int width, int height,
                                                     float sliderPos, float amount)
{
    const juce::Point<float> centre(static_cast<float>(x + width / 2), static_cast<float>(y + height / 2));
    // The outer radius comes from the centre's y, not from the area's height: an area of height 60
    // at y 0 has its centre at 30, an outer radius of 22 and an inner one of 17.
    const auto r1 = centre.y - 8.0f;
    const auto r2 = r1 - 5.0f;
    // Clockwise from twelve o'clock: position 0 is 225 degrees at the lower left, 0.5 is 360 at
    // the top and 1 is 495 at the lower right.
    const auto toAngle = [](float position) { return (position * 270.0f + 225.0f) * knobDegrees; };
    const auto a0 = toAngle(sliderPos);
    const auto a1 = toAngle(juce::jlimit(0.0f, 1.0f, sliderPos + amount));
    // The gradient's far point lies at most 0.15 of the travel away: from 0.2 with an amount of
    // 0.5 the arc runs to 0.7, but the full colour is aimed at 0.35.
    auto ag = a1;
    if (amount > 0.15f)
        ag = toAngle(sliderPos + 0.15f);
    else if (amount < -0.15f)
        ag = toAngle(sliderPos - 0.15f);

    juce::Path arc;
    // One closed band: out along the outer radius, across to the inner one and back. A negative
    // amount puts a1 before a0, and the same steps run the other way round.
    arc.addCentredArc(centre.x, centre.y, r1, r1, 0.0f, a0, a1, true);
    arc.lineTo(knobArcPoint(centre, r2, a1));
    arc.addCentredArc(centre.x, centre.y, r2, r2, 0.0f, a1, a0, false);
    arc.closeSubPath();

    g.setGradientFill(juce::ColourGradient(juce::Colours::black, knobArcPoint(centre, r1, a0),
                                           getSkinColour3(), knobArcPoint(centre, r2, ag), false));
    g.fillPath(arc);
}
