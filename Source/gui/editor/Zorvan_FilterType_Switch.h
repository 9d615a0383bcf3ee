#pragma once

#include "gui/foundation/ScaledImageCache.h"
#include "gui/foundation/StyleSheet2.h"
#include "gui/foundation/TK_MidiMappable_GUI_Base.h"
#include "gui/foundation/UserSlider.h"

#include <array>
#include <memory>

/**
    The filter type chooser: a vertical three-position lever drawn from one picture per position. A press
    or a drag moves it to the position under the mouse (0 top, 1 centre, 2 bottom); the whole press is one
    gesture for the host and one action of the user's, and every value it sets arrives inside that gesture;
    the wheel, a double click (back to the default) and the keys are the user's edits as on every slider.
*/
class Zorvan_FilterType_Switch : public UserSlider, public TK_MidiMappable_GUI_Base
{
public:
    Zorvan_FilterType_Switch();
    ~Zorvan_FilterType_Switch() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    /** The pictures of the sheet's skin; none for a skin outside 0 to 2. */
    void setSkin(const StyleSheet2& sheet);

    const std::array<juce::Image, 3>& getPositionImages() const noexcept { return positionImages; }
    bool isDragging() const noexcept { return dragNotification != nullptr; }

private:
    void selectZoneAt(juce::Point<float> position);

    juce::Rectangle<int> topZone, middleZone, bottomZone;
    std::unique_ptr<juce::Slider::ScopedDragNotification> dragNotification;
    std::array<juce::Image, 3> positionImages;
    juce::SharedResourcePointer<ScaledImageCache> pictures;

    JUCE_DECLARE_NON_COPYABLE(Zorvan_FilterType_Switch)
};
