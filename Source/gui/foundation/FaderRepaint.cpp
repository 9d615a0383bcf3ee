#include "gui/foundation/FaderRepaint.h"

#include "gui/foundation/TKJuce_Slider.h"
#include "gui/foundation/Zorvan_Slider_LookAndFeel.h"
#include "gui/foundation/Zorvan_SmallKnob_LookAndFeel.h"

FaderRepaint::FaderRepaint(TKJuce_Slider& faderToWatch)
    : fader(faderToWatch)
{
    fader.addComponentListener(this);
}

FaderRepaint::~FaderRepaint()
{
    fader.removeComponentListener(this);
}

bool FaderRepaint::Drawn::operator==(const Drawn& other) const
{
    return bounds == other.bounds && look == other.look && thumb == other.thumb && enabled == other.enabled &&
           assigned == other.assigned && corona == other.corona && blink == other.blink &&
           blinkTimer == other.blinkTimer && learn == other.learn && xModulated == other.xModulated &&
           xModFocus == other.xModFocus && xModTarget == other.xModTarget &&
           modulationDepth == other.modulationDepth && macroAmount == other.macroAmount;
}

FaderRepaint::Drawn FaderRepaint::now() const
{
    Drawn d;
    d.bounds = fader.getLocalBounds();
    d.look = &fader.getLookAndFeel();
    d.thumb = fader.getThumbImage().getPixelData();
    d.enabled = fader.isEnabled();
    d.assigned = fader.hasMacroAssignment();
    d.corona = fader.isCoronaVisible();
    d.blink = fader.isDropBlinking();
    d.blinkTimer = fader.isTimerRunning();
    d.learn = fader.isMidiLearnActive();
    d.xModulated = fader.isXModulated;
    d.xModFocus = fader.showXModFocus;
    d.xModTarget = fader.isXModTarget;
    d.modulationDepth = fader.getModulationDepth();
    d.macroAmount = fader.getTotalMacroAmount();
    return d;
}

juce::Rectangle<float> FaderRepaint::thumbAt() const
{
    const auto& thumb = fader.getThumbImage();
    const auto top =
        fader.getPositionOfValue(fader.getValue()) - 0.5f * static_cast<float>(thumb.getHeight());
    // The look draws the thumb from the whole pixel above.
    return {15.0f, std::floor(top), static_cast<float>(thumb.getWidth()),
            static_cast<float>(thumb.getHeight())};
}

void FaderRepaint::paint(juce::Graphics& g)
{
    // Only a look that tells it this paint: another may have drawn the knob before.
    fader.turningArea = {};
    fader.paintEntireComponent(g, false);
    painted = true;
    lastDrawn = now();
    lastValue = fader.getValue();
}

namespace
{
bool isKnob(const juce::Slider& slider)
{
    const auto style = slider.getSliderStyle();
    return style == juce::Slider::RotaryVerticalDrag || style == juce::Slider::RotaryHorizontalDrag ||
           style == juce::Slider::RotaryHorizontalVerticalDrag || style == juce::Slider::Rotary;
}
} // namespace

bool FaderRepaint::landsWhereDrawn(const Drawn& drawn) const
{
    const auto value = fader.getValue();
    const auto style = fader.getSliderStyle();
    if (isKnob(fader))
    {
        const auto* knob = dynamic_cast<const Zorvan_SmallKnob_LookAndFeel*>(drawn.look);
        const auto position = [this](double v)
        { return static_cast<float>(fader.valueToProportionOfLength(v)); };
        return knob != nullptr && knob->frameFor(position(value)) == knob->frameFor(position(lastValue));
    }
    if (style != juce::Slider::LinearVertical || !fader.getThumbImage().isValid() ||
        dynamic_cast<const Zorvan_Slider_LookAndFeel*>(drawn.look) == nullptr)
        return false;
    // The look puts the thumb on the whole pixel its top falls in, truncated as it truncates.
    const auto half = 0.5f * static_cast<float>(fader.getThumbImage().getHeight());
    const auto top = [&](double v) { return static_cast<int>(fader.getPositionOfValue(v) - half); };
    return top(value) == top(lastValue);
}

FrameClock* FaderRepaint::frameClock()
{
    if (!clockFound)
    {
        clock = FrameClock::of(fader);
        clockFound = true;
    }
    return clock;
}

bool FaderRepaint::invalidateAll()
{
    // Once painted, on a screen: at the frame, from where it was painted to where it is then.
    if (painted)
        if (auto* frames = frameClock(); frames != nullptr && frames->isLive())
        {
            frames->runAtNextFrame(*this);
            return false;
        }
    return askRepaint();
}

void FaderRepaint::frameArrived()
{
    if (askRepaint())
        fader.repaint(fader.getLocalBounds());
}

bool FaderRepaint::askRepaint()
{
    const auto drawn = now();
    // A value that gives the knob's frame or the thumb's pixel already shown draws nothing new: a host's
    // automation curve moves a control by a fraction of a frame most blocks. The modulation strip and arc
    // run from the value itself.
    if (painted && drawn == lastDrawn && !(drawn.corona && drawn.macroAmount != 0.0f) &&
        landsWhereDrawn(drawn))
    {
        // Where a press finds the thumb follows the value, as the look would have set it painting.
        if (fader.getSliderStyle() == juce::Slider::LinearVertical && !fader.thumbArea.isEmpty())
            fader.thumbArea.setY(fader.getPositionOfValue(fader.getValue()) -
                                 0.5f * static_cast<float>(fader.getThumbImage().getHeight()));
        return false;
    }
    // A knob turned, all else as painted: only its turning frame, not its ring, corona or labels. The learn
    // number and the modulation arc are drawn over it whole.
    if (painted && isKnob(fader) &&
        dynamic_cast<const Zorvan_SmallKnob_LookAndFeel*>(drawn.look) != nullptr && drawn == lastDrawn &&
        fader.getValue() != lastValue && !drawn.learn && !(drawn.corona && drawn.macroAmount != 0.0f) &&
        !fader.turningArea.isEmpty())
    {
        fader.repaint(fader.turningArea);
        return false;
    }
    const bool thumbOnly = painted && fader.getSliderStyle() == juce::Slider::LinearVertical &&
                           fader.getThumbImage().isValid() &&
                           dynamic_cast<const Zorvan_Slider_LookAndFeel*>(drawn.look) != nullptr &&
                           drawn == lastDrawn && fader.getValue() != lastValue &&
                           !fader.thumbArea.isEmpty() &&
                           // The modulation strip runs from the thumb: it moves with the value.
                           !(drawn.corona && drawn.macroAmount != 0.0f);
    if (!thumbOnly)
        return true;

    // A pixel more on every side: the window's scale rounds outwards, the thumb's edges blend.
    const auto from = fader.thumbArea.getSmallestIntegerContainer().expanded(1);
    const auto to = thumbAt().getSmallestIntegerContainer().expanded(1);
    // Two places far apart are two areas: what lies between them is a stretch of the panel's picture that
    // every pixel of the window's repaint clears, copies and sends again, dearer than a second area once
    // the gap is as tall as a thumb. Nearer, one area from the old place to the new.
    const auto gap = juce::jmax(from.getY() - to.getBottom(), to.getY() - from.getBottom());
    if (gap >= to.getHeight())
    {
        fader.repaint(from);
        fader.repaint(to);
    }
    else
    {
        fader.repaint(from.getUnion(to));
    }
    return false;
}
