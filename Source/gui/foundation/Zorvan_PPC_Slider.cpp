/*
 * Turns a press and vertical drag into a temporary value change that ends when the mouse button is
 * released. The press opens an edit and records the starting value and position, each drag
 * computes the value afresh from those two, and the release restores the default before closing
 * the edit.
 */
#include "gui/foundation/Zorvan_PPC_Slider.h"

Zorvan_PPC_Slider::Zorvan_PPC_Slider(const DataArchive& archive)
    : TK_MidiMappable_GUI_Base(static_cast<juce::Component&>(*this))
    , upImage(archive.getImage("PPC Button-up-99x113.png"))
    , downImage(archive.getImage("PPC Button-dwn-99x113.png"))
{
    setMouseClickGrabsKeyboardFocus(false);
}

Zorvan_PPC_Slider::~Zorvan_PPC_Slider() = default;

void Zorvan_PPC_Slider::mouseDown(const juce::MouseEvent& e)
{
    // Press to release is one edit: the bound parameter sees one gesture.
    beginUserEdit();
    valueAtMouseDown = value;
    mouseDownPosition = e.position;
    isPressed = true;
    repaint();
    handleAsyncUpdate();
}

void Zorvan_PPC_Slider::mouseDrag(const juce::MouseEvent& e)
{
    const float start = range.convertTo0to1(valueAtMouseDown);
    // Screen y grows downwards, so start minus current is positive for an upward drag. From a
    // proportion of 0.25, 100 pixels up adds 0.4 and gives 0.65.
    const float pushed = (mouseDownPosition.y - e.position.y) * dragPerPixel;
    const float proportion = juce::jlimit(0.0f, 1.0f, start + pushed);
    value = range.convertFrom0to1(proportion);
    handleAsyncUpdate();
}

void Zorvan_PPC_Slider::mouseUp(const juce::MouseEvent&)
{
    // The default is reported before endUserEdit, so the spring back belongs to the same gesture.
    value = defaultValue;
    isPressed = false;
    repaint();
    handleAsyncUpdate();
    endUserEdit();
}

void Zorvan_PPC_Slider::paint(juce::Graphics& g)
{
    pictures->drawStretched(g, isPressed ? downImage : upImage, getLocalBounds().toFloat());

    if (!isMidiLearnActive())
        return;

    const auto w = (float)getWidth();
    const auto h = (float)getHeight();
    const juce::Rectangle<float> area{0.1f * w, 0.1f * w, juce::jmax(0.0f, w - 0.2f * w),
                                      juce::jmax(0.0f, h - 0.2f * w)};
    drawMidiCCOverlay(g, area, 0.9f * area.getWidth());
}
