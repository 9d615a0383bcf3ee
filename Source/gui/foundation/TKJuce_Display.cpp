/*
 * A slider drawn as glowing text, changed by dragging or by clicking its upper or lower half. A
 * press opens a gesture, drags and the release set the value through setValueAsUserEdit, and the
 * release closes the gesture, so listeners see one edit. Painting draws the text into cachedImage,
 * and glowAndDraw adds the glow or takes an equal finished picture from a small ring of earlier
 * ones.
 */
#include "gui/foundation/TKJuce_Display.h"

#include "gui/foundation/EmbeddedFonts.h"
#include "gui/foundation/ReadoutText.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// The framework's glow (GlowEffect with its convolution kernel) steps a pixel pointer past the image's left
// edge before it checks the column, which is undefined behaviour the sanitizers stop at. This is the same
// Gaussian blur, scaled by the radius, with every pixel reached by index.
void applyDisplayGlow(juce::Image& image, juce::Graphics& g, float radius, juce::Colour colour,
                      float scaleFactor, float alpha)
{
    jassert(image.getFormat() == juce::Image::ARGB);
    // The kernel's side in pixels: a radius of 5 at scale 0.8 gives 8, with centre 4, so each
    // pixel gathers from 4 before it to 3 after it.
    const int size = juce::jmax(1, juce::roundToInt(radius * scaleFactor * 2.0f));
    const int centre = size >> 1;
    const double radiusFactor = -1.0 / (radius * radius * 2);
    std::vector<float> kernel(static_cast<size_t>(size * size));
    double sum = 0.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const auto value =
                std::exp(radiusFactor * ((x - centre) * (x - centre) + (y - centre) * (y - centre)));
            kernel[static_cast<size_t>(x + y * size)] = static_cast<float>(value);
            sum += value;
        }
    // Dividing by the sum makes the weights add up to 1; multiplying by the radius then brightens
    // the blur. At radius 5 an even area of 20 becomes 100, and one of 60 would reach 300, which
    // is why the result is capped at 255 below.
    for (auto& value : kernel)
        value = static_cast<float>(value / sum) * radius;

    const int width = image.getWidth();
    const int height = image.getHeight();
    // The blur needs a picture of its own: written in place, pixels already blurred would feed
    // into their neighbours.
    juce::Image blurred(image.getFormat(), width, height, true);
    {
        const juce::Image::BitmapData source(image, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData dest(blurred, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                float channels[4] = {};
                for (int ky = 0; ky < size; ++ky)
                {
                    const int sy = y + ky - centre;
                    // Neighbours outside the picture add nothing and the weights are not scaled up
                    // to make good for them, so the glow fades towards the edges.
                    if (sy < 0 || sy >= height)
                        continue;
                    for (int kx = 0; kx < size; ++kx)
                    {
                        const int sx = x + kx - centre;
                        if (sx < 0 || sx >= width)
                            continue;
                        const float weight = kernel[static_cast<size_t>(kx + ky * size)];
                        const auto* pixel = source.getLinePointer(sy) + sx * source.pixelStride;
                        for (int c = 0; c < 4; ++c)
                            channels[c] += weight * pixel[c];
                    }
                }
                auto* out = dest.getLinePointer(y) + x * dest.pixelStride;
                for (int c = 0; c < 4; ++c)
                    out[c] = static_cast<juce::uint8>(juce::jmin(0xff, juce::roundToInt(channels[c])));
            }
    }

    // The last argument makes the blurred picture a mask: only its alpha counts, filled with the
    // glow colour. The blur must be complete by now, because glowAndDraw passes a g that paints
    // into image itself.
    g.setColour(colour.withMultipliedAlpha(alpha));
    g.drawImageAt(blurred, 0, 0, true);
    g.setOpacity(alpha);
    g.drawImageAt(image, 0, 0, false);
}
} // namespace

TKJuce_Display::TKJuce_Display()
{
    font = loadDigital7ItalicTypeface();
    setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    setMouseClickGrabsKeyboardFocus(false);
}

TKJuce_Display::~TKJuce_Display() = default;

juce::String TKJuce_Display::valueText(double value)
{
    return juce::String(value);
}

void TKJuce_Display::beginGesture()
{
    // A second call keeps the gesture already open, along with its action ID.
    if (gesture != nullptr)
        return;
    // A press (with its drag and release) or a menu choice: an action of the user's.
    const EditHistory::UserAction action;
    // The ID is kept so that the drag and release, which arrive in later calls, can join the
    // action begun by the press.
    gestureAction = action.id();
    gesture = std::make_unique<juce::Slider::ScopedDragNotification>(*this);
}

void TKJuce_Display::endGesture()
{
    // Built before the reset, so that it is in scope while destroying the gesture tells listeners
    // that the drag has ended.
    const EditHistory::UserAction action(nullptr, gestureAction);
    gesture.reset();
}

void TKJuce_Display::setValueAsUserEdit(double newValue)
{
    // Inside a press the press's gesture is used; a menu choice gets one of its own.
    const bool ownGesture = gesture == nullptr;
    // gestureAction keeps its last ID after a gesture ends, so it is passed on only while one is
    // open.
    const EditHistory::UserAction action(nullptr, ownGesture ? 0 : gestureAction);
    if (ownGesture)
        beginGesture();
    // Told at once, so that the change lands inside the gesture rather than after it closed.
    setValue(newValue, juce::sendNotificationSync);
    // A gesture opened by the press stays open here; closing it would split one drag into an edit
    // for each step.
    if (ownGesture)
        endGesture();
}

void TKJuce_Display::mouseDown(const juce::MouseEvent& e)
{
    if (!isEditable)
        return;
    beginGesture();
    if (dragMode)
    {
        // Drags are measured from this position and value, not from the previous event, so
        // rounding does not add up along the way.
        mouseDownPosition = e.position;
        startValue = (float)getValue();
    }
    else
    {
        pressed = true;
        upperHalf = e.position.y < (float)(getHeight() / 2);
    }
}

void TKJuce_Display::mouseDrag(const juce::MouseEvent& e)
{
    // A display that is not editable took no press to drag from.
    if (!dragMode || !isEditable)
        return;
    // Ten pixels make one unit, and upwards raises the value. From 5, a drag 25 pixels up gives
    // 7.5, which is cut to 7 after limiting.
    auto v = (mouseDownPosition.y - e.position.y) / 10.0f + startValue;
    v = juce::jlimit((float)getMinimum(), (float)getMaximum(), v);
    setValueAsUserEdit((double)(int)v);
    repaint();
}

void TKJuce_Display::mouseUp(const juce::MouseEvent&)
{
    if (!isEditable)
        return;
    pressed = false;
    auto v = getValue();
    if (!dragMode && !stepSuppressed)
        v += upperHalf ? 1.0 : -1.0;
    // The value stops at its ends instead of wrapping: at a maximum of 9, a click in the upper
    // half stays at 9. In drag mode the current value is set once more. This has to come before
    // endGesture, or the change would open a second gesture.
    setValueAsUserEdit(juce::jlimit(getMinimum(), getMaximum(), v));
    endGesture();
    repaint();
}

void TKJuce_Display::mouseDoubleClick(const juce::MouseEvent&)
{
    // The framework's return to a default value is not wanted on a display.
    if (isEditable && dragMode)
        repaint();
}

float TKJuce_Display::getFontHeight()
{
    return (float)getHeight() * 0.5f;
}

void TKJuce_Display::paint(juce::Graphics& g)
{
    paintGlowingText(g, valueText(getValue()), getFontHeight());
}

void TKJuce_Display::drawTextWhole(juce::Graphics& g, const juce::String& textToShow, float fontHeight,
                                   juce::Rectangle<float> area)
{
    text = textToShow;
    // A segment text cut with an ellipsis reads as other letters ("HOST" became "ha."): it is shrunk
    // instead.
    drawnText =
        ReadoutText::layOut(text, font.withHeight(fontHeight), area.reduced(area.getWidth() * 0.05f, 0.0f),
                            juce::Justification::centred);
    drawnText.draw(g);
}

void TKJuce_Display::paintGlowingText(juce::Graphics& g, const juce::String& textToShow, float fontHeight)
{
    const int w = getWidth();
    const int h = getHeight();
    // A new image for each paint, not a cleared old one: cachedImage may share its pixels with an
    // entry in glowings, and drawing into them would spoil that entry. The size is at least 1 by
    // 1, as an image cannot be empty.
    cachedImage = juce::Image(juce::Image::ARGB, juce::jmax(1, w), juce::jmax(1, h), true);
    {
        juce::Graphics ig(cachedImage);
        ig.setColour(getLookAndFeel().findColour(juce::Label::textColourId));
        drawTextWhole(ig, textToShow, fontHeight, getLocalBounds().toFloat());
    }
    glowAndDraw(g, glowColour);
}

void TKJuce_Display::glowAndDraw(juce::Graphics& g, juce::Colour colourOfGlow)
{
    // The blur visits every kernel cell for every pixel, so finished pictures are kept and found
    // by what they were made from: colour, radius and the unblurred pixels. Slots not yet filled
    // have an invalid after, and the pixel comparison comes last as the dearest test.
    const auto found = std::find_if(glowings.begin(), glowings.end(),
                                    [&](const Glowing& glowing)
                                    {
                                        return glowing.after.isValid() && glowing.colour == colourOfGlow &&
                                               glowing.radius == glowRadius &&
                                               samePixels(glowing.before, cachedImage);
                                    });
    if (found != glowings.end())
    {
        cachedImage = found->after;
    }
    else
    {
        // A real copy is needed, since plain image copies share pixels and the glow is about to be
        // painted into cachedImage.
        auto before = cachedImage.createCopy();
        {
            juce::Graphics ig(cachedImage);
            applyDisplayGlow(cachedImage, ig, glowRadius, colourOfGlow, 0.8f, 0.3f);
        }
        glowings[nextGlowing] = {std::move(before), cachedImage, colourOfGlow, glowRadius};
        // The slots are filled in turn and the oldest stored entry is overwritten, even if it was
        // used a moment ago.
        nextGlowing = (nextGlowing + 1) % glowings.size();
    }
    // Tested only here, so cachedImage is brought up to date even when nothing would be visible.
    if (!g.isClipEmpty())
        g.drawImageAt(cachedImage, 0, 0);
}

bool TKJuce_Display::samePixels(const juce::Image& a, const juce::Image& b)
{
    // Equal sizes and formats must be settled first, or the row comparison could read past the
    // smaller picture.
    if (a.getBounds() != b.getBounds() || a.getFormat() != b.getFormat())
        return false;
    const juce::Image::BitmapData first(a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData second(b, juce::Image::BitmapData::readOnly);
    // Only the bytes of real pixels are compared, since a line in memory may be longer than its
    // pixels and the rest may differ.
    const auto rowBytes = static_cast<size_t>(a.getWidth() * first.pixelStride);
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp(first.getLinePointer(y), second.getLinePointer(y), rowBytes) != 0)
            return false;
    return true;
}
