#pragma once

#include "gui/editor/EditorPanels.h"
#include "gui/foundation/Zorvan_Parameter_Display.h"
#include "gui/foundation/Zorvan_TriangleButton.h"

#include <functional>

class Zorvan3AudioProcessor;

// The strip between the synth panels and the keyboard: "BROWSE" and "SAVE" open the patch browser on its
// library or its save form (Ctrl + "SAVE" quick-saves), two triangles step through the patch list, and the
// parameter display shows what the user touches.
class Zorvan_Preset_Component : public Zorvan_GUI_Base
{
public:
    // A text button that draws only its text.
    class NavButton : public juce::TextButton
    {
    public:
        NavButton();
        void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
        juce::Colour textColour{0x00000000};
    };

    Zorvan_Preset_Component(juce::AudioProcessorValueTreeState& parameters, juce::Component& designSpace,
                            Zorvan3AudioProcessor& processor);
    ~Zorvan_Preset_Component() override;

    // The click actions. The browser, the settings pointer and the alerts outlive the bar; the alerts are
    // where a quick save asks while the browser is closed.
    void initialiseNavButtons(TKJuce_UniversalPatchBrowser& browser,
                              std::shared_ptr<juce::ValueTree>& settings,
                              TKJuce_UPB_AlertManager& visibleAlerts);

    void resized() override;
    void updateSkin(StyleSheet2::Skin skin) override;

    NavButton& getBrowseButton() { return browseButton; }
    NavButton& getSaveButton() { return saveButton; }
    Zorvan_TriangleButton& getNextButton() { return nextButton; }
    Zorvan_TriangleButton& getPreviousButton() { return previousButton; }
    Zorvan_Parameter_Display& getParameterDisplay() { return parameterDisplay; }

    // Where the save button reads the held keys (tests inject them).
    std::function<juce::ModifierKeys()> modifierSource = []
    { return juce::ModifierKeys::getCurrentModifiersRealtime(); };

private:
    void addNavButton(juce::Button& button, const juce::String& text, const juce::String& name);

    [[maybe_unused]] Zorvan3AudioProcessor& processor;
    NavButton browseButton;
    NavButton saveButton;
    Zorvan_TriangleButton nextButton;
    Zorvan_TriangleButton previousButton;
    Zorvan_Parameter_Display parameterDisplay;

    JUCE_DECLARE_NON_COPYABLE(Zorvan_Preset_Component)
};
