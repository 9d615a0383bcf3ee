/*
 * Builds the main page of the editor from its panels, the preset bar, the keyboard, the patch
 * browser and the settings button, and divides the space among them. The settings tree is the
 * shared state: setBrowserOpen() only writes a property, and valueTreePropertyChanged() shows or
 * hides the browser, whoever made the change. The parameter display is attached by walking the
 * component tree for sliders, so the panels must be in place before that walk, and the destructor
 * repeats it to detach the display.
 */
#include "gui/editor/Zorvan_Main_Section.h"

#include "gui/editor/EditorTreeWalks.h"
#include "gui/editor/TK_PluginSettingsDialogue.h"
#include "gui/foundation/DataArchive.h"
#include "gui/foundation/Zorvan_UPB_StyleSheet.h"
#include "processor/Zorvan3AudioProcessor.h"

// userSettings is moved from early on, so the later initialisers use the member settings. That
// relies on settings being declared before patchBrowser in the class.
Zorvan_Main_Section::Zorvan_Main_Section(juce::AudioProcessorValueTreeState& parameterTree,
                                         juce::Component& designSpace, Zorvan3AudioProcessor& owner,
                                         std::shared_ptr<juce::ValueTree> userSettings,
                                         Zorvan_XMod_Panel& xmodPanel, TKJuce_UPB_AlertManager& alerts)
    : Zorvan_GUI_Base(parameterTree, designSpace)
    , processor(owner)
    , settings(std::move(userSettings))
    , visibleAlerts(alerts)
    , background(DataArchive::shared().getImage(sectionBackgroundName("main_section", StyleSheet2::orange)))
    , patchBrowser(*owner.getPatchManager(), std::make_unique<Zorvan_UPB_StyleSheet>(settings),
                   owner.wrapperType)
    , subOscPanel(parameterTree, designSpace, xmodPanel)
    , vco1Panel(parameterTree, designSpace, 0, xmodPanel)
    , vco2Panel(parameterTree, designSpace, 1, xmodPanel)
    , sampleHoldPanel(parameterTree, designSpace, xmodPanel)
    , envPanel(parameterTree, designSpace, xmodPanel)
    , mixerFilterPanel(parameterTree, designSpace, xmodPanel)
    , globalPanel(parameterTree, designSpace, xmodPanel, owner.getProcessorData())
    , presetBar(parameterTree, designSpace, owner)
    , keyboardPanel(parameterTree, designSpace, owner.getKeyboardNotes(), xmodPanel)
    , macrosPanel(parameterTree, designSpace, xmodPanel, alerts)
{
    // The button takes its picture from a file, so the archive's entry is first written out as
    // one.
    const auto cogFile = DataArchive::shared().extractToTempFile("cogglyph.svg");
    cogButton.setFile(cogFile);
    cogButton.setColours(juce::Colour(0xffffff00), juce::Colour(0xffffffff));

    for (auto* panel : std::initializer_list<juce::Component*>{&sampleHoldPanel, &subOscPanel, &vco1Panel,
                                                               &vco2Panel, &envPanel, &mixerFilterPanel,
                                                               &globalPanel, &keyboardPanel, &macrosPanel})
    {
        // The panels overlap (the sub-oscillator panel reaches under VCO 1): only their controls take
        // clicks, so every control is reachable wherever it lies.
        panel->setInterceptsMouseClicks(false, true);
        addAndMakeVisible(*panel);
    }
    addAndMakeVisible(presetBar);
    // Added after the panels so that it opens in front of them, and hidden until the setting asks
    // for it.
    addChildComponent(patchBrowser);

    presetBar.initialiseNavButtons(patchBrowser, settings, visibleAlerts);

    settings->addListener(this);
    // A listener hears only later changes, so the two stored settings are applied by hand once.
    valueTreePropertyChanged(*settings, Zorvan3AudioProcessor::patchBrowserIsOpen);
    valueTreePropertyChanged(*settings, Zorvan3AudioProcessor::upbFontSize);

    patchBrowser.setOpaque(true);
    patchBrowser.getCloseButton().onClick = [this] { setBrowserOpen(false); };
    patchBrowser.getInitPatchButton().onClick = [this]
    {
        // The patch is loaded first, and then the browser closes through the same setting as the
        // close button uses.
        patchBrowser.loadInitPatch();
        setBrowserOpen(false);
    };

    auto* display = &getParameterDisplay();
    // Removing the display first leaves it registered once, even on a slider that already had it.
    // A slider added after this walk would not be covered by it.
    forEachSliderChild(*this,
                       [display](TKJuce_Slider* slider)
                       {
                           slider->removeListener(display);
                           slider->addListener(display);
                       });

    addAndMakeVisible(cogButton);
    cogButton.onClick = [this] { openSettingsDialog(); };

    settings->addListener(display);
}

Zorvan_Main_Section::~Zorvan_Main_Section()
{
    auto* display = &getParameterDisplay();
    forEachSliderChild(*this, [display](TKJuce_Slider* slider) { slider->removeListener(display); });
    // The settings are held by a shared pointer and may live on after this section, so both
    // listeners have to be removed.
    settings->removeListener(this);
    settings->removeListener(display);
    // The dialogue was given the settings and a pointer to the processor, so its window closes
    // together with the section.
    settingsWindow.reset();
}

void Zorvan_Main_Section::setBrowserOpen(bool open)
{
    settings->setProperty(Zorvan3AudioProcessor::patchBrowserIsOpen, open, nullptr);
}

void Zorvan_Main_Section::valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property)
{
    // A missing property counts as false, which keeps the browser hidden.
    if (property == Zorvan3AudioProcessor::patchBrowserIsOpen)
        patchBrowser.setVisible(static_cast<bool>(tree.getProperty(property, false)));
    else if (property == Zorvan3AudioProcessor::upbFontSize)
        patchBrowser.setFontScale(static_cast<float>(tree.getProperty(property, 0)) * 0.1f + 1.0f);
}

void Zorvan_Main_Section::paint(juce::Graphics& g)
{
    // updateSkin() may leave an invalid image, in which case nothing is drawn.
    if (background.isValid() && !g.getClipBounds().isEmpty())
        backgroundCopies.drawStretched(g, background, getLocalBounds().toFloat());
}

void Zorvan_Main_Section::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    patchBrowser.setBounds(20, 0, w - 40, 1124);

    // The jmin calls here and below hand each area at most the space that is left, so a small
    // section yields empty panels and no negative sizes. At a height of 900, p is 900 and the
    // bottom row gets a height of 0.
    const auto p = juce::jmin(h, 1125);
    const auto c = static_cast<int>(w / 7.0);
    // At a width of 2800 a column is 400 wide and this panel 450, so it reaches 50 into the next
    // column.
    subOscPanel.setBounds(0, 0, juce::jmin(w, static_cast<int>(w / 7.0 + 50.0)), p);
    const auto vco1X = juce::jmin(w, c);
    const auto vco1W = juce::jmin(w - vco1X, c);
    vco1Panel.setBounds(vco1X, 0, vco1W, p);
    vco2Panel.setBounds(vco1X + vco1W, 0, juce::jmin(w - vco1X - vco1W, c), p);

    // These positions are in reference coordinates, which the helper converts, whereas the columns
    // above are computed from the actual width.
    sampleHoldPanel.setBounds(getLocalAreaFromReference(1110, 433, 355, 1065));
    mixerFilterPanel.setBounds(getLocalAreaFromReference(1472, 431, 741, 1065));
    envPanel.setBounds(getLocalAreaFromReference(2215, 431, 365, 1065));

    presetBar.setBounds(getCentredLocalArea({1303, 1559}, 1088, 68));
    cogButton.setBounds(getCentredLocalArea({2529, 1559}, 40, 40));

    // The bottom row starts up to 73 below the upper part. For a section of 2800 by 1700, y is
    // 1198, b is 502, the margin m is 26 and inner is 2748.
    const auto y = p + juce::jmin(h - p, 73);
    const auto b = h - y;
    const auto m = juce::jmin(w, static_cast<int>(static_cast<float>(w) / 1400.0f * 13.0f));
    const auto inner = w - m - juce::jmin(w - m, m);
    // Continuing that example, g is 357 and k is 18 percent of the remaining 2391, which is 430.
    // The keyboard takes the rest, 1961, from x = 383 to 2344, where the macros begin, so rounding
    // leaves no gap.
    const auto g = juce::jmin(inner, static_cast<int>(inner * 0.13));
    const auto k = juce::jmin(inner - g, static_cast<int>((inner - g) * 0.18));
    globalPanel.setBounds(m, y, g, b);
    macrosPanel.setBounds(m + inner - k, y, k, b);
    keyboardPanel.setBounds(m + g, y, inner - g - k, b);
}

void Zorvan_Main_Section::updateSkin(StyleSheet2::Skin skin)
{
    const auto name = sectionBackgroundName("main_section", skin);
    // An empty name gives an invalid image, so the previous skin's background does not linger.
    background = name.isNotEmpty() ? DataArchive::shared().getImage(name) : juce::Image();
    juce::Colour pressed;
    if (skin == StyleSheet2::white || skin == StyleSheet2::orange)
        pressed = juce::Colours::lightgrey.brighter(0.4f);
    else if (skin == StyleSheet2::blackGold)
        pressed = juce::Colour(0xff998a46);
    cogButton.setColours(pressed, pressed.darker(0.4f));
}

void Zorvan_Main_Section::openSettingsDialog()
{
    using Dialogue = TK_PluginSettingsDialogue;
    // Held by a unique pointer until the window takes it over, so it is freed if anything fails
    // before then.
    auto dialogue = std::make_unique<Dialogue>(settings, &processor);
    dialogue->setSize(Dialogue::defaultWidth, Dialogue::standaloneHeight);
    // Without the stand-alone application's audio and MIDI page the window is cut to the rows; with it the
    // body scrolls in the taller window.
    auto& body = dialogue->getBody();
    if (!dialogue->hasAudioMidiPage())
    {
        constexpr int row = TK_PluginSettingsComponent::rowHeight;
        // Two child components count as one row, and a row takes one and a half row heights. With
        // a row height of 20 and 10 children this gives 30 * 5 = 150.
        body.setSize(body.getWidth(), (row + row / 2) * (body.getList().getNumChildComponents() / 2));
    }
    // In a plug-in the dialogue shrinks or grows to the body just measured; the stand-alone
    // program keeps the height set at the start.
    if (processor.wrapperType != juce::AudioProcessor::wrapperType_Standalone)
        dialogue->setSize(dialogue->getWidth(), body.getHeight() + Dialogue::heightAboveRows);

    // Noted now because release() empties the pointer below, while the size is needed again once
    // the window exists.
    const auto width = dialogue->getWidth();
    const auto height = dialogue->getHeight();

    // A window of its own: the framework keeps it in front of the host's windows as it does its dialogues.
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "Settings";
    options.dialogBackgroundColour =
        dialogue->getDialogLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId);
    options.content.setOwned(dialogue.release());
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = true;
    options.useBottomRightCornerResizer = false;
    options.componentToCentreAround = nullptr;
    // create() leaves ownership with the caller and does not show the window. Storing it here
    // deletes one opened earlier, so at most one is kept.
    settingsWindow.reset(options.create());
    // The framework fits the window to the dialogue with its own title bar and frame and only then takes the
    // native title bar, which leaves the dialogue that much larger: it gets its size back.
    settingsWindow->setContentComponentSize(width, height);
    // Centred after the size is restored, so that the final width and height count.
    settingsWindow->centreAroundComponent(nullptr, settingsWindow->getWidth(), settingsWindow->getHeight());
    settingsWindow->setVisible(true);
}
