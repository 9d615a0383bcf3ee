/*
 * Turns a press or drag on a three-position lever into slider values 0 to 2 and draws the picture
 * for the current one. resized divides the height into three zones, selectZoneAt sets the number
 * of the first zone that holds the mouse, and paint picks the image by the same number. mouseDown
 * opens the host gesture, which stays open through the drag until mouseUp.
 */
#include "gui/editor/Zorvan_FilterType_Switch.h"

#include "gui/foundation/DataArchive.h"

namespace
{
// The array order is that of the slider values. White and orange share one set, and an unlisted
// skin gets three invalid images, for which paint draws no picture.
std::array<juce::Image, 3> filterSwitchImages(int skin)
{
    const auto& archive = DataArchive::shared();
    switch (skin)
    {
    case StyleSheet2::white:
    case StyleSheet2::orange:
        return {archive.getImage("WHITE-Filter Type Switch-top.png"),
                archive.getImage("WHITE-Filter Type Switch-centre.png"),
                archive.getImage("WHITE-Filter Type Switch-bottom.png")};
    case StyleSheet2::blackGold:
        return {archive.getImage("FilterTypeSwitch-top-41x147.png"),
                archive.getImage("FilterTypeSwitch-mid-41x147.png"),
                archive.getImage("FilterTypeSwitch-bot-41x147.png")};
    default:
        return {};
    }
}
} // namespace

Zorvan_FilterType_Switch::Zorvan_FilterType_Switch()
    : TK_MidiMappable_GUI_Base(static_cast<juce::Component&>(*this))
    , positionImages(filterSwitchImages(StyleSheet2::white))
{
    setSliderStyle(juce::Slider::LinearVertical);
    setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    setMouseClickGrabsKeyboardFocus(false);
}

Zorvan_FilterType_Switch::~Zorvan_FilterType_Switch()
{
    for (auto& image : positionImages)
        image = {};
    // A press still open at destruction ends its gesture here, while the slider base is alive.
    dragNotification.reset();
}

void Zorvan_FilterType_Switch::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const int t = h / 3;
    // The zones begin a third apart and take the rounding remainder as extra height, so the last
    // one reaches the bottom edge. With h = 148, t is 49 and the zones are 50 high; row 49 then
    // lies in two zones and goes to the top one.
    const int zoneHeight = juce::jmax(0, h - 2 * t);
    topZone = {0, 0, w, zoneHeight};
    middleZone = {0, t, w, zoneHeight};
    bottomZone = {0, 2 * t, w, zoneHeight};
}

void Zorvan_FilterType_Switch::mouseDown(const juce::MouseEvent& e)
{
    const EditHistory::UserAction action(editHistory(), pressContinues(e));
    notePress(action);
    // Ends a gesture left open before the new one starts; the assignment alone would start the new
    // one first.
    dragNotification.reset();
    dragNotification = std::make_unique<juce::Slider::ScopedDragNotification>(*this);
    selectZoneAt(e.position);
}

void Zorvan_FilterType_Switch::mouseDrag(const juce::MouseEvent& e)
{
    const auto action = pressGoesOn();
    selectZoneAt(e.position);
}

void Zorvan_FilterType_Switch::mouseUp(const juce::MouseEvent&)
{
    const auto action = pressEnds();
    dragNotification.reset();
}

// Outside the three zones nothing is set, so a drag off the switch keeps the last position.
void Zorvan_FilterType_Switch::selectZoneAt(juce::Point<float> position)
{
    const juce::Point<int> p((int)position.x, (int)position.y);
    int zone = 0;
    for (const auto* area : {&topZone, &middleZone, &bottomZone})
    {
        if (area->contains(p))
        {
            // At once, not asynchronously: the value must reach the host inside the press's gesture.
            setValue(zone, juce::sendNotificationSync);
            return;
        }
        ++zone;
    }
}

void Zorvan_FilterType_Switch::paint(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    const auto index = (size_t)juce::jlimit(0, 2, (int)getValue());
    if (const auto& image = positionImages[index]; image.isValid())
        pictures->drawPart(g, image, {0, 0, w, h}, {0, 0, w, h});

    if (getMidiCCManager() != nullptr && isMidiLearnActive())
    {
        // For h = 147, r is 44 and the overlay gets a centred band 59 high.
        const int r = juce::roundToInt(h * 0.3);
        drawMidiCCOverlay(g, juce::Rectangle<int>(0, r, juce::jmax(w, 0), juce::jmax(0, h - 2 * r)).toFloat(),
                          (float)w * 0.9f);
    }
}

void Zorvan_FilterType_Switch::setSkin(const StyleSheet2& sheet)
{
    positionImages = filterSwitchImages(sheet.getSkin());
    repaint();
}
