#pragma once

#include "gui/foundation/UserSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

// A small LCD-style read-out of a slider's value in the seven-segment italic with a soft glow. In drag mode
// dragging upwards raises the value by one every 10 pixels; in step mode a click in the upper half steps up
// by one, in the lower half down by one. Each press opens a gesture on the slider and its release closes it,
// so a bound parameter sees one undo step per edit; the wheel and the keys edit it as they do every slider.
class TKJuce_Display : public UserSlider
{
public:
    TKJuce_Display();
    ~TKJuce_Display() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

    virtual float getFontHeight();

    // The text painted last, its glyphs as they were drawn and the picture they were drawn into.
    const juce::String& getText() const noexcept { return text; }
    const juce::GlyphArrangement& getDrawnText() const noexcept { return drawnText; }
    const juce::Image& getCachedImage() const noexcept { return cachedImage; }

    // While false the display ignores presses, releases and double clicks.
    bool isEditable = true;
    // True: vertical drags change the value; false: clicks step it.
    bool dragMode = true;
    // While true a release in step mode does not step.
    bool stepSuppressed = false;
    float glowRadius = 1.5f;
    juce::Colour glowColour{0x00000000};

protected:
    // The value as a display shows it: the framework's shortest text of the number.
    static juce::String valueText(double value);
    // Clears the cached picture, draws the text centred into it in the label text colour, whole (smaller
    // where it is wider than 90 % of the display), lets it glow and draws it onto g.
    void paintGlowingText(juce::Graphics& g, const juce::String& textToShow, float fontHeight);
    // Draws the text whole, centred in the area's middle 90 % of its width, and keeps what was drawn.
    void drawTextWhole(juce::Graphics& g, const juce::String& textToShow, float fontHeight,
                       juce::Rectangle<float> area);
    // Draws the cached picture onto g with the glow, unless nothing of g is visible.
    void glowAndDraw(juce::Graphics& g, juce::Colour colourOfGlow);

    // A user edit: the value set inside a gesture of its own (or of the press in progress), with the
    // listeners told before the gesture closes.
    void setValueAsUserEdit(double newValue);
    void beginGesture();
    void endGesture();

    bool pressed = false;
    bool upperHalf = false;
    juce::String text;
    juce::GlyphArrangement drawnText;
    juce::Font font;
    juce::Point<float> mouseDownPosition;
    juce::Image cachedImage;
    float startValue = 0.0f;

private:
    // A picture let glow, by what it was before: a display under automation shows again and again the few
    // texts of its values, and the glow's blur of every pixel is the dearest part of its paint.
    struct Glowing
    {
        juce::Image before, after;
        juce::Colour colour;
        float radius = 0.0f;
    };
    static bool samePixels(const juce::Image& a, const juce::Image& b);

    std::array<Glowing, 8> glowings;
    size_t nextGlowing = 0;
    std::unique_ptr<juce::Slider::ScopedDragNotification> gesture;
    EditHistory::UserAction::Id gestureAction = 0;

    JUCE_DECLARE_NON_COPYABLE(TKJuce_Display)
};
