/*
 * Holds the effects strip and the main section at fixed design places and switches between the
 * extended and the collapsed view. The view follows the settings tree: toggleExtendedView flips
 * the stored property, the settings listener passes the change to handleSettingsPropertyChange,
 * and toggleFxSectionView applies it and calls onViewChanged. The same route carries the two drag
 * modifiers to the sliders. Editor commands end in perform, which acts on the sections, the
 * settings or the MIDI CC tree.
 */
#include "gui/editor/Zorvan_GUI.h"

#include "gui/editor/EditorTreeWalks.h"
#include "gui/foundation/Zorvan_UPB_StyleSheet.h"
#include "processor/MidiCCManager.h"
#include "processor/Zorvan3AudioProcessor.h"

namespace
{
constexpr int fxHeight = Zorvan_FX_XMod_Section::designHeight;
}

Zorvan_GUI::Zorvan_GUI(juce::AudioProcessorValueTreeState& parameterTree, Zorvan3AudioProcessor& owner,
                       std::shared_ptr<juce::ValueTree> userSettings)
    : Zorvan_GUI_Base(parameterTree, *this)
    , processor(owner)
    , settings(std::move(userSettings))
    , alertLook(std::make_unique<Zorvan_UPB_StyleSheet>(settings))
    , fxSection(parameterTree, *this, owner, owner.getXModClipboard(), alertManager)
    , mainSection(parameterTree, *this, owner, settings, fxSection.getXModPanel(), alertManager)
    , tempoSnaps(owner.getZorvanPatchManager(), parameterTree, *this)
{
    setSize(designWidth, designHeight);
    addAndMakeVisible(fxSection);
    addAndMakeVisible(mainSection);
    mainSection.getPatchBrowser().addComponentListener(this);
    addAndMakeVisible(extendButton);
    extendButton.onClick = [this] { toggleExtendedView(); };
    fxSection.getCollapseButton().onClick = [this] { toggleExtendedView(); };
    fxSection.setParameterDisplay(&mainSection.getParameterDisplay());
    // Reaches the panels through the component tree, so it has to follow the adding of both
    // sections.
    addMacroGUIStateListeners();

    settingsListener.tree = settings.get();
    settings->addListener(&settingsListener);
    settingsListener.onPropertyChanged = [this](juce::ValueTree& tree, const juce::Identifier& property)
    { handleSettingsPropertyChange(tree, property); };
    // The callback is set by now, so the stored view and drag modifiers can be applied to the
    // finished sections. constructed is still false, which keeps onViewChanged from running.
    settingsListener.resendAllProperties();

    // The clipboard is reached through the processor and may already hold a parameter when this
    // editor is built. The slider whose name equals the parameter's ID becomes the display's
    // active one; with no match the display is left alone.
    if (auto* target = owner.getXModClipboard().currentParameter)
    {
        const auto id = target->getParameterID();
        auto* slider = findSliderChild(*this, [&id](TKJuce_Slider* s) { return s->getName() == id; });
        if (slider != nullptr)
            mainSection.getParameterDisplay().setActiveSlider(slider);
    }
    setWantsKeyboardFocus(true);
    constructed = true;
}

Zorvan_GUI::~Zorvan_GUI()
{
    mainSection.getPatchBrowser().removeComponentListener(this);
    // The tree is shared and can outlive this object, so it must not keep a pointer to the
    // listener member.
    settings->removeListener(&settingsListener);
    clearOwnedModulatorParameters(ownedModulatorParameters);
}

juce::Rectangle<int> Zorvan_GUI::getVisibleDesignArea(bool extendedView)
{
    // The collapsed area is (0, 400, 2607, 1652).
    return extendedView ? juce::Rectangle<int>(0, 0, designWidth, designHeight)
                        : juce::Rectangle<int>(0, fxHeight, designWidth, designHeight - fxHeight);
}

void Zorvan_GUI::addMacroGUIStateListeners()
{
    auto& state = mainSection.getMacrosPanel().getMacroGUIState();
    forEachGuiBaseChild(*this, [&state](Zorvan_GUI_Base* panel) { panel->setMacroGUIState(state); });
}

void Zorvan_GUI::toggleFxSectionView(bool extendedView)
{
    // Set before the call to resized below, which reads it to choose the alert area.
    extended = extendedView;
    forEachSliderChild(*this,
                       [extendedView](TKJuce_Slider* slider)
                       {
                           slider->showXModFocus = extendedView;
                           slider->repaint();
                       });
    const auto w = getWidth();
    const auto top = mainSection.getY();
    fxSection.setVisible(extendedView);
    if (extendedView)
        extendButton.setBounds(w - 45, top, 25, 25);
    else
        extendButton.setBounds(w - 55, top, 35, 35);
    // Shown with the collapsed view whatever the browser shows; only opening the browser hides it.
    extendButton.setVisible(!extendedView);
    // The size is unchanged, so JUCE makes no such call itself, yet the alert area has to move to
    // the new view.
    resized();
    repaint();
    if (constructed && onViewChanged)
        onViewChanged();
}

void Zorvan_GUI::toggleExtendedView()
{
    // Only the property is flipped here; the listener then changes the view. A missing property
    // counts as collapsed, and the null undo manager keeps the change out of any undo history.
    settings->setProperty(Zorvan3AudioProcessor::isExtended,
                          !static_cast<bool>(settings->getProperty(Zorvan3AudioProcessor::isExtended, false)),
                          nullptr);
}

void Zorvan_GUI::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // With a height below 400 the strip takes all of it and the main section gets 0.
    const auto t = juce::jmin(h, fxHeight);
    fxSection.setBounds(0, 0, w, t);
    mainSection.setBounds(0, t, w, h - t);

    // Insets of the view shown: the horizontal one from the height, the vertical one from the width.
    const auto view = extended ? getLocalBounds() : mainSection.getBounds();
    const auto dx = juce::roundToInt(static_cast<double>(0.05f * static_cast<float>(view.getHeight())));
    const auto dy = juce::roundToInt(static_cast<double>(0.2f * static_cast<float>(view.getWidth())));
    const auto cx = juce::roundToInt(static_cast<double>(0.1f * static_cast<float>(view.getHeight())));
    const auto cy = juce::roundToInt(static_cast<double>(0.1f * static_cast<float>(view.getWidth())));
    const auto ix = extended ? dx : cx;
    const auto iy = extended ? dy : cy;
    // At 2607 by 2052 the extended view has insets of 103 and 521, giving (103, 521, 2401, 1010).
    // The collapsed view, 1652 high from y = 400, has 165 and 261, giving (165, 661, 2277, 1130).
    // A view smaller than its insets ends at size 0.
    alertArea = {view.getX() + ix, view.getY() + iy, juce::jmax(0, view.getWidth() - 2 * ix),
                 juce::jmax(0, view.getHeight() - 2 * iy)};
    alertManager.layoutAlerts(alertArea);
}

juce::Rectangle<int> Zorvan_GUI::getExtendCaptionArea() const
{
    // With the collapsed view's button at (2552, 400) the caption starts at (2452, 405) and ends
    // at the button's left edge.
    return {extendButton.getX() - 100, extendButton.getY() + 5, 100, 20};
}

void Zorvan_GUI::paintOverChildren(juce::Graphics& g)
{
    // The caption lies on top of the main section, so it is drawn after the children, and only
    // while the collapsed view shows neither the browser nor the notice.
    if (fxSection.isVisible() || mainSection.getPatchBrowser().isVisible() || isResourceNoticeShown())
        return;
    g.setColour(styleSheet.getSkinColour2());
    g.setFont(juce::Font("Arial", 20.0f, juce::Font::plain));
    g.drawFittedText("EXTEND", getExtendCaptionArea(), juce::Justification::centredRight, 1);
}

void Zorvan_GUI::updateSkin(StyleSheet2::Skin)
{
    const auto off = extendButton.findColour(juce::TextButton::textColourOffId);
    const auto on = extendButton.findColour(juce::TextButton::textColourOnId);
    // Keeps five sixths of a channel and drops the fraction, so 200 becomes 166; alpha is passed
    // on unchanged.
    const auto dim = [](juce::uint8 c)
    { return static_cast<juce::uint8>(static_cast<float>(c) * 0.8333333f); };
    const auto over =
        juce::Colour(dim(off.getRed()), dim(off.getGreen()), dim(off.getBlue()), off.getAlpha());
    extendButton.setColours(off, over, on);
    extendButton.repaint();
}

void Zorvan_GUI::componentVisibilityChanged(juce::Component& component)
{
    if (&component != &mainSection.getPatchBrowser())
        return;
    // In the extended view the button stays hidden whatever the browser does, as the strip has its
    // own collapse button.
    if (!fxSection.isVisible())
        extendButton.setVisible(!component.isVisible());
    repaint();
}

void Zorvan_GUI::childrenChanged()
{
    // Runs whenever a child comes or goes, so an alert that already has such a look, its own or
    // inherited, is passed over.
    for (auto* child : getChildren())
        if (auto* alert = dynamic_cast<TKJuce_UPB_Alert*>(child); alert != nullptr)
            if (dynamic_cast<TKJuce_UPB_LookAndFeel*>(&alert->getLookAndFeel()) == nullptr)
                alert->setLookAndFeel(&alertLook);
}

void Zorvan_GUI::handleSettingsPropertyChange(juce::ValueTree& tree, const juce::Identifier& property)
{
    // Read as a number for whichever property changed; one that matches none of the three names
    // has no effect here.
    const auto value = static_cast<int>(tree.getProperty(property));
    if (property == Zorvan3AudioProcessor::isExtended)
        toggleFxSectionView(value != 0);
    else if (property == Zorvan3AudioProcessor::macroAmountAdjustmentModifier)
        forEachSliderChild(*this, [value](TKJuce_Slider* slider) { slider->setMacroAmountModifier(value); });
    else if (property == Zorvan3AudioProcessor::steppedVcoTuneModifier)
        forEachSliderChild(*this, [value](TKJuce_Slider* slider) { slider->setSteppedTuneModifier(value); });
}

void Zorvan_GUI::getAllCommands(juce::Array<juce::CommandID>& commands)
{
    // Relies on the command IDs running without gaps from 1 to 9; a command added after setSkin3
    // needs a new upper bound.
    for (int id = showMacroCoronas; id <= setSkin3; ++id)
        commands.add(id);
}

namespace
{
struct EditorCommandRow
{
    const char* name;
    int key;
};

const EditorCommandRow* editorCommandRow(juce::CommandID id)
{
    // The rows stand in the order of CommandIDs, because the ID less 1 is the index: setSkin1 is 7
    // and takes rows[6]. IDs 0 and 10 give null.
    static const EditorCommandRow rows[] = {{"Show Macro Coronas", 'm'},
                                            {"Open settings", ','},
                                            {"Previous patch", juce::KeyPress::upKey},
                                            {"Next patch", juce::KeyPress::downKey},
                                            {"Show extended panel", 'x'},
                                            {"Show CC Map", 'c'},
                                            {"Set skin 1", '1'},
                                            {"Set skin 2", '2'},
                                            {"Set skin 3", '3'}};
    return id >= 1 && id <= static_cast<int>(std::size(rows)) ? &rows[id - 1] : nullptr;
}
} // namespace

void Zorvan_GUI::getCommandInfo(juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    const auto* row = editorCommandRow(commandID);
    // An unknown ID leaves the result as it was passed in.
    if (row == nullptr)
        return;
    result.setInfo(row->name, row->name, "Edit", 0);
    // The command modifier is Cmd on macOS and Ctrl elsewhere.
    result.addDefaultKeypress(row->key, juce::ModifierKeys::commandModifier);
}

bool Zorvan_GUI::perform(const juce::ApplicationCommandTarget::InvocationInfo& info)
{
    using P = Zorvan3AudioProcessor;
    auto& browser = mainSection.getPatchBrowser();
    switch (info.commandID)
    {
    case showMacroCoronas:
        mainSection.getMacrosPanel().showMacroCoronas(5);
        return true;
    case openSettings:
        mainSection.openSettingsDialog();
        return true;
    case previousPatch:
        browser.getPatchList().selectPrevious(false);
        return true;
    case nextPatch:
        browser.getPatchList().selectNext(false);
        return true;
    // The window gives a key to the component with the keyboard focus before the editor's key mappings hear
    // it, so in a text field Ctrl+X and Ctrl+C cut and copy, and reach these two only from elsewhere.
    case showExtendedPanel:
        toggleExtendedView();
        return true;
    case showCCMap:
    {
        auto& tree = processor.getMidiCCManager().getTree();
        // Flips the learn property; if it is missing it reads as false, so the first use turns it
        // on.
        tree.setProperty(MidiCCManager::learn, !static_cast<bool>(tree.getProperty(MidiCCManager::learn)),
                         nullptr);
        return true;
    }
    case setSkin1:
    case setSkin2:
    case setSkin3:
        // The three IDs, 7 to 9, become skin numbers 0 to 2, so they have to stay consecutive and
        // in skin order.
        settings->setProperty(P::EditorSkin, info.commandID - setSkin1, nullptr);
        return true;
    default:
        return false;
    }
}
