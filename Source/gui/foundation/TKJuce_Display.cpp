#include "gui/foundation/TKJuce_Display.h"

TKJuce_Display::TKJuce_Display()
{
    font.setTypefaceName("Digital-7 Italic");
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
    if (gesture == nullptr)
        gesture = std::make_unique<juce::Slider::ScopedDragNotification>(*this);
}

void TKJuce_Display::endGesture()
{
    gesture.reset();
}

void TKJuce_Display::setValueAsUserEdit(double newValue)
{
    // Inside a press the press's gesture is used; a menu choice gets one of its own.
    const bool ownGesture = gesture == nullptr;
    if (ownGesture)
        beginGesture();
    // Told at once, so that the change lands inside the gesture rather than after it closed.
    setValue(newValue, juce::sendNotificationSync);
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

void TKJuce_Display::paintGlowingText(juce::Graphics& g, const juce::String& textToShow, float fontHeight)
{
    const int w = getWidth();
    const int h = getHeight();
    cachedImage = juce::Image(juce::Image::ARGB, juce::jmax(1, w), juce::jmax(1, h), true);
    text = textToShow;
    {
        juce::Graphics ig(cachedImage);
        ig.setFont(font.withHeight(fontHeight));
        ig.setColour(getLookAndFeel().findColour(juce::Label::textColourId));
        ig.drawText(text, 0, 0, w, h, juce::Justification::centred, true);
    }
    glowAndDraw(g, glowColour);
}

void TKJuce_Display::glowAndDraw(juce::Graphics& g, juce::Colour colourOfGlow)
{
    {
        juce::Graphics ig(cachedImage);
        juce::GlowEffect glow;
        glow.setGlowProperties(glowRadius, colourOfGlow);
        glow.applyEffect(cachedImage, ig, 0.8f, 0.3f);
    }
    if (!g.isClipEmpty())
        g.drawImageAt(cachedImage, 0, 0);
}
