/*
 * Turns a shape index and a skin into two archive picture paths and hands the pictures to the base
 * class; construction and a skin change both go through the same load.
 */
#include "gui/editor/WaveformToggleButtonLookAndFeel.h"

#include "gui/foundation/DataArchive.h"

WaveformToggleButtonLookAndFeel::WaveformToggleButtonLookAndFeel(int index)
    : shapeIndex(index)
{
    loadImages();
}

WaveformToggleButtonLookAndFeel::~WaveformToggleButtonLookAndFeel() = default;

int WaveformToggleButtonLookAndFeel::imageNumberOf(int index)
{
    static constexpr int numbers[numShapes]{1, 2, 7, 3, 5, 4, 6, 8, 9, 10};
    return juce::isPositiveAndBelow(index, numShapes) ? numbers[index] : 0;
}

void WaveformToggleButtonLookAndFeel::setSkin(Skin newSkin)
{
    SwitchLookAndFeelBase::setSkin(newSkin);
    switch (newSkin)
    {
    case orange:
        colourFolder = "/Orange";
        break;
    case blackGold:
        colourFolder = "/Gold";
        break;
    case white:
        colourFolder = "/White";
        break;
    // A skin with no case here keeps the folder set before, which is orange at first.
    default:
        break;
    }
    loadImages();
}

void WaveformToggleButtonLookAndFeel::loadImages()
{
    const int number = imageNumberOf(shapeIndex);
    // An index outside the table loads nothing, so no pictures are set.
    if (number == 0)
        return;
    const auto& archive = DataArchive::shared();
    const auto name = "/Waveform-" + juce::String(number);
    // Index 2 in the orange skin takes number 7, so its off picture is
    // "Waveforms/Orange/Waveform-7-off.png".
    setImages(archive.getImage("Waveforms/On (Dark)" + name + "-on.png"),
              archive.getImage("Waveforms" + colourFolder + name + "-off.png"));
}
