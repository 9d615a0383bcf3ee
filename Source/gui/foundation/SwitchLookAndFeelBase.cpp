/*
 * Draws a toggle button from a pair of stored pictures, chosen by its toggle state, and lays the
 * MIDI controller overlay on top while the button is learning.
 */
#include "gui/foundation/SwitchLookAndFeelBase.h"

#include "gui/foundation/TK_MidiMappable_GUI_Base.h"

void SwitchLookAndFeelBase::setImages(const juce::Image& on, const juce::Image& off)
{
    onImage = on;
    offImage = off;
}

void SwitchLookAndFeelBase::makeInverted()
{
    inverted = true;
    // The copies are needed: setImages() takes references, and its first assignment would
    // overwrite the picture its second still has to read. Call this after the pictures are set,
    // since it swaps what is stored.
    setImages(juce::Image(offImage), juce::Image(onImage));
}

void SwitchLookAndFeelBase::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    // A switch without its on picture is not drawn at all, learn number included.
    if (!onImage.isValid())
        return;

    const auto& image = button.getToggleState() ? onImage : offImage;
    if (image.isValid())
        pictures->drawPart(g, image, image.getBounds(), {0, 0, button.getWidth(), button.getHeight()});

    auto* mappable = dynamic_cast<TK_MidiMappable_GUI_Base*>(&button);
    if (mappable != nullptr && mappable->isMidiLearnActive())
    {
        const auto w = static_cast<float>(button.getWidth());
        const auto h = static_cast<float>(button.getHeight());
        // The margin is a tenth of the width on all sides: 40 by 60 gives 32 by 52 at (4, 4).
        const juce::Rectangle<float> area(0.1f * w, 0.1f * w, juce::jmax(0.0f, w - 0.2f * w),
                                          juce::jmax(0.0f, h - 0.2f * w));
        mappable->drawMidiCCOverlay(g, area, 0.9f * area.getWidth());
    }
}
