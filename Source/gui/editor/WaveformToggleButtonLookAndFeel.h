#pragma once

#include "gui/foundation/SwitchLookAndFeelBase.h"

/**
    The look of one LFO shape switch of the X-mod LFO panel: the shape's picture, drawn in the skin's
    colour when off and in the common dark picture when on.
*/
class WaveformToggleButtonLookAndFeel : public SwitchLookAndFeelBase
{
public:
    static constexpr int numShapes = 10;

    explicit WaveformToggleButtonLookAndFeel(int shapeIndex);
    ~WaveformToggleButtonLookAndFeel() override;

    void setSkin(Skin newSkin) override;

    /** The number in the picture names of a shape: the pictures follow the switches' places on the panel,
        not the shape order. 0 for an index outside 0 to 9. */
    static int imageNumberOf(int shapeIndex);

    const juce::String& getColourFolder() const noexcept { return colourFolder; }

private:
    void loadImages();

    juce::String colourFolder{"/Orange"};
    const int shapeIndex;
};
