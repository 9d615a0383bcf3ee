/*
 * Builds the preset bar and turns its clicks into actions on the patch browser. Construction only
 * creates and styles the buttons; they act once initialiseNavButtons() has handed over the
 * browser, settings and alerts. Browse and save never show or hide the browser directly: they
 * write the open state to a settings property, while the browser's current visibility decides what
 * is written. The triangles go straight to the patch list.
 */
#include "gui/editor/Zorvan_Preset_Component.h"

#include "processor/Zorvan3AudioProcessor.h"

Zorvan_Preset_Component::NavButton::NavButton()
{
    setColour(juce::TextButton::textColourOnId, juce::Colours::white);
}

void Zorvan_Preset_Component::NavButton::paintButton(juce::Graphics& g, bool, bool down)
{
    // The text keeps 25 units free above and below: a button 67 high gets text 17 high. Below a
    // height of 50 the result is held at 0 instead of going negative.
    const auto textHeight = juce::jmax(0, getHeight() - 50);
    g.setFont(juce::Font("Arial", static_cast<float>(textHeight), juce::Font::plain));
    g.setColour(down ? textColour.darker(0.4f) : textColour);
    g.drawText(getButtonText(), juce::Rectangle<int>(0, 25, juce::jmax(getWidth(), 0), textHeight),
               juce::Justification::centred, true);
}

Zorvan_Preset_Component::Zorvan_Preset_Component(juce::AudioProcessorValueTreeState& parameterTree,
                                                 juce::Component& designSpace, Zorvan3AudioProcessor& owner)
    : Zorvan_GUI_Base(parameterTree, designSpace)
    , processor(owner)
    , parameterDisplay(parameterTree, owner)
{
    addNavButton(browseButton, "BROWSE", "loadPresetButton");
    addNavButton(saveButton, "SAVE", "savePresetButton");
    addNavButton(previousButton, "<", "prevPresetButton");
    addNavButton(nextButton, ">", "nextPresetButton");
    nextButton.setPointsDown(true);
    addAndMakeVisible(parameterDisplay);
}

Zorvan_Preset_Component::~Zorvan_Preset_Component() = default;

void Zorvan_Preset_Component::addNavButton(juce::Button& button, const juce::String& text,
                                           const juce::String& name)
{
    button.setButtonText(text);
    button.setConnectedEdges(juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    // Zero alpha, so the button's background colour is fully transparent.
    button.setColour(juce::TextButton::buttonColourId, juce::Colour(0x00ffffff));
    button.setName(name);
    // Does nothing until initialiseNavButtons() replaces it.
    button.onClick = [] {};
    addAndMakeVisible(button);
}

void Zorvan_Preset_Component::initialiseNavButtons(TKJuce_UniversalPatchBrowser& browser,
                                                   std::shared_ptr<juce::ValueTree>& settings,
                                                   TKJuce_UPB_AlertManager& visibleAlerts)
{
    // Captures the shared pointer by reference, so a click uses whatever tree it holds at that
    // moment; the pointer itself must therefore outlive the buttons. The null undo manager keeps
    // opening and closing out of the undo history.
    auto toggleBrowser = [&browser, &settings]
    { settings->setProperty(Zorvan3AudioProcessor::patchBrowserIsOpen, !browser.isVisible(), nullptr); };
    browseButton.onClick = [&browser, toggleBrowser]
    {
        // A closed browser opens, and one showing its library closes. One showing the save form
        // stays open and only loses the form below.
        if (!browser.isVisible() || !browser.isSaveMenuVisible())
            toggleBrowser();
        browser.hideSaveMenu();
    };
    saveButton.onClick = [this, &browser, &visibleAlerts, toggleBrowser]
    {
        if (modifierSource().isCtrlDown())
        {
            // A closed browser's alerts are hidden with it: ask where the user looks.
            browser.doQuickSave(browser.isVisible() ? nullptr : &visibleAlerts);
            return;
        }
        // The mirror image of the browse button: a closed browser opens, one already on the save
        // form closes, and one on the library stays open and switches to the form.
        if (!browser.isVisible() || browser.isSaveMenuVisible())
            toggleBrowser();
        browser.showSaveMenu();
    };

    // Starting colours; updateSkin() sets the same ones, so whichever runs last wins.
    const auto grey = juce::Colours::white.darker(0.4f);
    for (auto* triangle : {&nextButton, &previousButton})
        triangle->setColours(grey, grey, juce::Colour(0xff808080));
    nextButton.onClick = [&browser] { browser.getPatchList().selectNext(false); };
    previousButton.onClick = [&browser] { browser.getPatchList().selectPrevious(false); };
}

void Zorvan_Preset_Component::resized()
{
    // Trims 4 units from the left and right and 5 from the top and bottom, so a 66 by 27 area
    // becomes 58 by 17. Tiny areas end at size 0, not below.
    auto reduced = [](juce::Rectangle<int> area)
    {
        return juce::Rectangle<int>(area.getX() + 4, area.getY() + 5, juce::jmax(0, area.getWidth() - 8),
                                    juce::jmax(0, area.getHeight() - 10));
    };
    browseButton.setBounds(getCentredLocalArea({812, 1559}, 92, 67));
    saveButton.setBounds(getCentredLocalArea({1811, 1559}, 67, 67));
    nextButton.setBounds(reduced(getCentredLocalArea({1749, 1574}, 66, 27)));
    previousButton.setBounds(reduced(getCentredLocalArea({1749, 1545}, 66, 27)));
    parameterDisplay.setBounds(getCentredLocalArea({1275, 1559}, 800, 67));
}

void Zorvan_Preset_Component::updateSkin(StyleSheet2::Skin skin)
{
    // Starts out transparent, and stays so for a skin that neither branch names.
    juce::Colour colour;
    if (skin == StyleSheet2::white || skin == StyleSheet2::orange)
        colour = juce::Colours::lightgrey.brighter(0.4f);
    else if (skin == StyleSheet2::blackGold)
        colour = juce::Colour(0xff998a46);
    for (auto* triangle : {&nextButton, &previousButton})
        triangle->setColours(colour, colour, colour.darker(0.4f));
    browseButton.textColour = colour;
    saveButton.textColour = colour;
}
