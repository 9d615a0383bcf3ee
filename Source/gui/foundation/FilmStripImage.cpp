/*
 * Draws a slider as one frame of a picture strip. The frame size is worked out once, in the
 * constructor; each paint then turns the slider's value into a frame index, the index into a
 * rectangle of the strip, and has the shared picture cache draw that part. While MIDI learn is
 * active, paint adds an overlay and a double click removes the mapping.
 */
#include "gui/foundation/FilmStripImage.h"

namespace
{
int filmStripFrameWidth(const juce::Image& strip, int numFrames, bool horizontal)
{
    if (!strip.isValid() || numFrames <= 0)
        return 0;
    // The division drops any remainder: a strip 645 pixels wide with 64 frames gives 10, and the
    // last 5 pixels belong to no frame.
    return horizontal ? strip.getWidth() / numFrames : strip.getWidth();
}

int filmStripFrameHeight(const juce::Image& strip, int numFrames, bool horizontal)
{
    if (!strip.isValid() || numFrames <= 0)
        return 0;
    return horizontal ? strip.getHeight() : strip.getHeight() / numFrames;
}
} // namespace

// Members are initialised in the order the header declares them, so strip is filled before the
// frame sizes are read from it.
FilmStripImage::FilmStripImage(juce::Image stripToUse, int frames, bool horizontal)
    : TK_MidiMappable_GUI_Base(static_cast<juce::Component&>(*this))
    , numFrames(frames)
    , isHorizontal(horizontal)
    , strip(std::move(stripToUse))
    , frameWidth(filmStripFrameWidth(strip, frames, horizontal))
    , frameHeight(filmStripFrameHeight(strip, frames, horizontal))
{
    setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    setSliderStyle(juce::Slider::RotaryVerticalDrag);
    setWantsKeyboardFocus(true);
    setMouseClickGrabsKeyboardFocus(false);
}

FilmStripImage::~FilmStripImage() = default;

int FilmStripImage::getFrameIndex()
{
    if (numFrames <= 0)
        return 0;
    const auto proportion = juce::jlimit(0.0, 1.0, valueToProportionOfLength(getValue()));
    // Rounds down, so the last frame waits for the top of the range. With 64 frames, half way
    // gives 63 * 0.5 = 31.5, so frame 31, or 64 - 31 - 1 = 32 when inverted.
    const int frame = (int)((float)(numFrames - 1) * (float)proportion);
    return isInverted ? numFrames - frame - 1 : frame;
}

juce::Rectangle<int> FilmStripImage::getFrameArea(int frame) const
{
    if (isHorizontal)
        return {frame * frameWidth, 0, frameWidth, frameHeight};
    return {0, frame * frameHeight, frameWidth, frameHeight};
}

void FilmStripImage::setInverted(bool shouldBeInverted)
{
    isInverted = shouldBeInverted;
    repaint();
}

void FilmStripImage::setYOffset(int newYOffset)
{
    yOffset = newYOffset;
    repaint();
}

void FilmStripImage::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (isMidiLearnActive())
    {
        removeMappingWhileLearning();
        return;
    }
    if (isEnabled())
        UserSlider::mouseDoubleClick(e);
}

void FilmStripImage::paint(juce::Graphics& g)
{
    const auto w = (float)getWidth();
    const auto h = (float)getHeight();
    const auto source = getFrameArea(getFrameIndex());
    pictures->drawPart(g, strip, source, {0, yOffset, getWidth(), getHeight()});

    if (!isMidiLearnActive())
        return;

    const auto nonNegative = [](float v) { return juce::jmax(0.0f, v); };
    if (getSliderStyle() == juce::Slider::LinearVertical)
    {
        drawMidiCCOverlay(g, {0.0f, 0.4f * h, w, nonNegative(h - 0.8f * h)}, 0.9f * w);
    }
    else if (getSliderStyle() == juce::Slider::RotaryVerticalDrag)
    {
        // All margins come from the width: 100 by 120 gives a box of 60 by 80 at (20, 20).
        const juce::Rectangle<float> area{0.2f * w, 0.2f * w, nonNegative(w - 0.4f * w),
                                          nonNegative(h - 0.4f * w)};
        drawMidiCCOverlay(g, area, 0.8f * area.getHeight());
    }
}

void FilmStripImage::focusGained(FocusChangeType cause)
{
    if (cause == focusChangedByMouseClick)
        selectAsLearnTarget(getName());
}
