#pragma once

#include "gui/foundation/ScaledImageCache.h"
#include "gui/foundation/TK_MidiMappable_GUI_Base.h"
#include "gui/foundation/UserSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A knob or switch drawn as one frame of a film strip: the frames lie side by side (horizontal strip) or one
// under another, and the slider's position picks the frame, the first at the bottom of the range and the last
// at the top (the other way round when inverted). MIDI-learnable; what the user does with it is his edit.
class FilmStripImage : public UserSlider, public TK_MidiMappable_GUI_Base
{
public:
    FilmStripImage(juce::Image strip, int numFrames, bool isHorizontal);
    ~FilmStripImage() override;

    // The frame shown for the slider's present value.
    int getFrameIndex();
    // Where frame f lies in the strip.
    juce::Rectangle<int> getFrameArea(int frame) const;

    int getFrameWidth() const noexcept { return frameWidth; }
    int getFrameHeight() const noexcept { return frameHeight; }

    void setInverted(bool shouldBeInverted);
    void setYOffset(int newYOffset);

    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void focusGained(FocusChangeType cause) override;

private:
    const int numFrames;
    const bool isHorizontal;
    const juce::Image strip;
    const int frameWidth;
    const int frameHeight;
    bool isInverted = false;
    int yOffset = 0;
    juce::SharedResourcePointer<ScaledImageCache> pictures;

    JUCE_DECLARE_NON_COPYABLE(FilmStripImage)
};
