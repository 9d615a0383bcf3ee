/*
 * Sets up a vertical slider over whole notes and names its values from a table built at
 * construction. The table starts at lowestNote, so a note's index is the note minus lowestNote. A
 * command-click or double click sets middleNote directly and tells listeners asynchronously.
 */
#include "gui/foundation/MidiNoteSlider.h"

#include "gui/foundation/TKJuce_UPB_LookAndFeel.h"

#include <cmath>

namespace
{
// Six octaves of twelve names plus "C7" make 73, one for each note from 36 to 108; the range and
// this table must change together.
juce::StringArray makeMidiNoteSliderNames()
{
    static const char* const pitchNames[] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};
    juce::StringArray names;
    for (int octave = 1; octave <= 6; ++octave)
        for (const auto* pitch : pitchNames)
            names.add(juce::String(pitch) + juce::String(octave));
    names.add("C7");
    return names;
}
} // namespace

MidiNoteSlider::MidiNoteSlider()
    : noteNames(makeMidiNoteSliderNames())
{
    setSliderStyle(juce::Slider::LinearBarVertical);
    setRange(lowestNote, highestNote, 1.0);
    setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    setSliderSnapsToMousePosition(false);
}

MidiNoteSlider::~MidiNoteSlider() = default;

void MidiNoteSlider::mouseDown(const juce::MouseEvent& e)
{
    if (e.mods.isCommandDown())
    {
        setValue(middleNote, juce::sendNotificationAsync);
        return;
    }
    juce::Slider::mouseDown(e);
}

void MidiNoteSlider::mouseDoubleClick(const juce::MouseEvent& e)
{
    setValue(middleNote, juce::sendNotificationAsync);
    if (isEnabled())
        juce::Slider::mouseDoubleClick(e);
}

void MidiNoteSlider::paint(juce::Graphics& g)
{
    // Under any other look-and-feel the slider draws nothing.
    if (auto* look = dynamic_cast<TKJuce_UPB_LookAndFeel*>(&getLookAndFeel()))
        look->drawMidiNoteSlider(g, *this);
}

juce::String MidiNoteSlider::getTextFromValue(double value)
{
    // NaN has no place in the range and no valid conversion to int, so it reads as the lowest
    // note. 60 gives index 24, "C3"; 200 is clamped to 108, index 72, "C7".
    const double clamped =
        std::isnan(value) ? (double)lowestNote : juce::jlimit<double>(lowestNote, highestNote, value);
    return noteNames[(int)clamped - lowestNote];
}
