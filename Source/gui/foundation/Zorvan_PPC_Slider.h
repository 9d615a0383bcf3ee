#pragma once

#include "gui/foundation/DataArchive.h"
#include "gui/foundation/ScaledImageCache.h"
#include "gui/foundation/TK_CustomComponent.h"
#include "gui/foundation/TK_MidiMappable_GUI_Base.h"

// The spring-back performance pad: pressing and dragging upwards raises the value (250 pixels cover the
// whole range), letting go returns it to its default. Every change reaches the listeners at once, so the
// bound parameter follows the finger. MIDI-learnable.
class Zorvan_PPC_Slider : public TK_CustomComponent, public TK_MidiMappable_GUI_Base
{
public:
    // The share of the range one pixel of upward drag covers.
    static constexpr float dragPerPixel = 0.004f;

    explicit Zorvan_PPC_Slider(const DataArchive& archive = DataArchive::shared());
    ~Zorvan_PPC_Slider() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

    bool isPadPressed() const noexcept { return isPressed; }

    const juce::Image upImage;
    const juce::Image downImage;
    juce::SharedResourcePointer<ScaledImageCache> pictures;

private:
    juce::Point<float> mouseDownPosition;
    float valueAtMouseDown = 0.0f;
    bool isPressed = false;

    JUCE_DECLARE_NON_COPYABLE(Zorvan_PPC_Slider)
};
