#include "gui/foundation/TKJuce_ImageSwitch.h"

#include "processor/MidiCCManager.h"

TKJuce_ImageSwitch::TKJuce_ImageSwitch(juce::Image on, juce::Image off)
    : TK_MidiMappable_GUI_Base(static_cast<juce::Component&>(*this))
    , onImage(std::move(on))
    , offImage(std::move(off))
{
    setMouseClickGrabsKeyboardFocus(false);
}

TKJuce_ImageSwitch::~TKJuce_ImageSwitch() = default;

void TKJuce_ImageSwitch::setImages(juce::Image newOnImage, juce::Image newOffImage)
{
    if (newOnImage == onImage && newOffImage == offImage)
        return;
    onImage = std::move(newOnImage);
    offImage = std::move(newOffImage);
    repaint();
}

void TKJuce_ImageSwitch::mouseDoubleClick(const juce::MouseEvent&)
{
    removeMappingWhileLearning();
}

void TKJuce_ImageSwitch::focusGained(FocusChangeType cause)
{
    if (cause == focusChangedByMouseClick)
        selectAsLearnTarget(getName());
}

void TKJuce_ImageSwitch::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    // A look given to the switch (or to a panel around it) draws it; otherwise the switch's own pictures.
    if (&getLookAndFeel() != &juce::LookAndFeel::getDefaultLookAndFeel())
    {
        juce::ToggleButton::paintButton(g, highlighted, down);
        return;
    }

    const auto& image = getToggleState() ? onImage : offImage;
    if (image.isValid())
        g.drawImage(image, 0, 0, getWidth(), getHeight(), 0, 0, image.getWidth(), image.getHeight());

    if (isMidiLearnActive())
    {
        const auto w = static_cast<float>(getWidth());
        const auto h = static_cast<float>(getHeight());
        const juce::Rectangle<float> area{0.1f * w, 0.1f * w, juce::jmax(0.0f, w - 0.2f * w),
                                          juce::jmax(0.0f, h - 0.2f * w)};
        drawMidiCCOverlay(g, area, 0.9f * area.getWidth());
    }
}
