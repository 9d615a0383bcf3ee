#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The patch browser's audition note: a MIDI note from 36 ("C1") to 108 ("C7") shown by its name, dragged
// vertically; Ctrl-click or a double click return it to 60 ("C3"). The browser's look-and-feel draws it.
class MidiNoteSlider : public juce::Slider
{
public:
    static constexpr int lowestNote = 36;
    static constexpr int highestNote = 108;
    static constexpr int middleNote = 60;

    MidiNoteSlider();
    ~MidiNoteSlider() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    // The note's name; values outside the range (a host or a caller may set any) show the nearest end's.
    juce::String getTextFromValue(double value) override;

    // "C1", "C#1", "D1", "Eb1", ... "B6", "C7": one name a note from 36 to 108.
    const juce::StringArray noteNames;

private:
    JUCE_DECLARE_NON_COPYABLE(MidiNoteSlider)
};
