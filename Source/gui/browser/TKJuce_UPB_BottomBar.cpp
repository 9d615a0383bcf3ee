/*
 * Holds the browser's row of buttons and switches it between the save form, the library and the
 * directory panel. The constructor makes the buttons of both the save form and the library
 * visible, so setMode must run before the bar shows one coherent set. Layout ignores the mode:
 * buttons that are never shown together share a place, and visibility alone decides which one
 * appears.
 */
#include "gui/browser/TKJuce_UPB_BottomBar.h"

#include "gui/browser/BrowserPanelPainting.h"

TKJuce_UPB_BottomBar::AltButton::AltButton()
    : juce::TextButton("Save")
{
}

void TKJuce_UPB_BottomBar::AltButton::setQuick(bool isQuick)
{
    quick = isQuick;
    setButtonText(isQuick ? "Quick Save" : "Save");
}

void TKJuce_UPB_BottomBar::AltButton::mouseMove(const juce::MouseEvent& e)
{
    // Ctrl is sampled on mouse moves, so the flag and the text reflect the key as it was at the
    // last move over the button.
    setQuick(e.mods.isCtrlDown());
    juce::TextButton::mouseMove(e);
}

void TKJuce_UPB_BottomBar::AltButton::mouseExit(const juce::MouseEvent& e)
{
    // Leaving the button drops the quick state even while Ctrl is still held.
    setQuick(false);
    juce::TextButton::mouseExit(e);
}

TKJuce_UPB_BottomBar::TKJuce_UPB_BottomBar(juce::AudioProcessor::WrapperType wrapper)
    : programChangeAvailable(wrapper != juce::AudioProcessor::wrapperType_VST3)
{
    const auto show = [this](juce::TextButton& button, const char* text)
    {
        button.setButtonText(text);
        addAndMakeVisible(button);
    };
    show(previousButton, "Prev");
    show(nextButton, "Next");
    show(initButton, "Init Patch");
    show(randomButton, "Random");
    show(auditionButton, "Audition");
    addAndMakeVisible(auditionNoteSlider);
    // Under VST3 the button is never attached, so no mode can bring it up.
    if (programChangeAvailable)
        show(programChangeButton, "Prog Change");
    show(closeButton, "Close");
    addAndMakeVisible(saveButton);
    show(clearButton, "Clear Boxes");
    // Attached hidden, since it belongs to the directory panel mode alone.
    addChildComponent(label);
    label.setJustificationType(juce::Justification::centred);
}

TKJuce_UPB_BottomBar::~TKJuce_UPB_BottomBar() = default;

void TKJuce_UPB_BottomBar::setMode(int mode)
{
    // A mode outside the range leaves the current set of buttons as it is.
    if (mode < saveFormMode || mode > directoryPanelMode)
        return;
    // Previous, next and init serve both the library and the save form. The close button isn't
    // touched below and stays visible in each mode.
    const bool stepping = mode != directoryPanelMode;
    const bool library = mode == libraryMode;
    const bool saving = mode == saveFormMode;

    for (auto* button : {&previousButton, &nextButton, &initButton})
        button->setVisible(stepping);
    randomButton.setVisible(library);
    auditionButton.setVisible(library);
    auditionNoteSlider.setVisible(library);
    programChangeButton.setVisible(library && programChangeAvailable);
    saveButton.setVisible(saving);
    clearButton.setVisible(saving);
    label.setVisible(mode == directoryPanelMode);
}

void TKJuce_UPB_BottomBar::paint(juce::Graphics& g)
{
    BrowserPanelPainting::fillBackground(g, *this, BrowserPanelPainting::darkerBackground(*this));
}

void TKJuce_UPB_BottomBar::resized()
{
    // As setBoundsRelative within the bar, also for the program-change button, which under VST3 is never
    // the bar's child.
    const auto bw = static_cast<float>(getWidth());
    const auto bh = static_cast<float>(getHeight());
    const auto place = [bw, bh](juce::Component& c, float x, float w)
    {
        // The controls share one line, a quarter of the way down and half the bar high. In a bar
        // of 800 x 40 the close button gets x 370, y 10, width 60 and height 20, which centres it.
        c.setBounds(juce::roundToInt(x * bw), juce::roundToInt(0.25f * bh), juce::roundToInt(w * bw),
                    juce::roundToInt(0.5f * bh));
    };
    // Init, previous and next adjoin without gaps: 0.025 + 0.075 = 0.1, and 0.1 + 0.0375 = 0.1375.
    place(initButton, 0.025f, 0.075f);
    place(previousButton, 0.1f, 0.0375f);
    place(nextButton, 0.1375f, 0.0375f);
    place(closeButton, 0.4625f, 0.075f);
    place(auditionButton, 0.65f, 0.075f);
    place(auditionNoteSlider, 0.725f, 0.05f);
    // Random and clear share this place, as do program change and save at 0.9. Setting one of a
    // pair visible in the other's mode would make them overlap.
    place(randomButton, 0.8f, 0.075f);
    place(clearButton, 0.8f, 0.075f);
    place(programChangeButton, 0.9f, 0.075f);
    place(saveButton, 0.9f, 0.075f);
    // The label stands where the buttons it replaces stood, left of "Close".
    place(label, 0.025f, 0.425f);
}
