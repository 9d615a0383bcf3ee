#pragma once

#include "gui/foundation/MidiNoteSlider.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The row of buttons along the bottom of the patch browser. It only builds, places and shows or hides its
// controls; the browser and the editor connect what a click does. setMode chooses one of three layouts.
class TKJuce_UPB_BottomBar : public juce::Component
{
public:
    enum Mode
    {
        saveFormMode = 0,
        libraryMode = 1,
        directoryPanelMode = 2
    };

    // The save button: reads "Quick Save" while Ctrl was held at the last mouse move over it.
    class AltButton : public juce::TextButton
    {
    public:
        AltButton();
        void mouseMove(const juce::MouseEvent& e) override;
        void mouseExit(const juce::MouseEvent& e) override;

        bool quick = false;

    private:
        void setQuick(bool isQuick);
    };

    // Under VST3 the program-change button is never part of the bar.
    explicit TKJuce_UPB_BottomBar(
        juce::AudioProcessor::WrapperType wrapper = juce::PluginHostType::getPluginLoadedAs());
    ~TKJuce_UPB_BottomBar() override;

    // Shows the controls of one layout and hides the others; "Close" is never touched, any other mode is
    // ignored.
    void setMode(int mode);

    void paint(juce::Graphics& g) override;
    void resized() override;

    bool hasProgramChangeButton() const { return programChangeAvailable; }

    juce::TextButton previousButton, nextButton, initButton, closeButton, randomButton, auditionButton;
    MidiNoteSlider auditionNoteSlider;
    juce::TextButton programChangeButton;
    AltButton saveButton;
    juce::TextButton clearButton;

    // The bar's label, shown instead of the buttons while the directory panel is open; its text belongs
    // to the directory panel.
    juce::Label label;

private:
    const bool programChangeAvailable;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TKJuce_UPB_BottomBar)
};
