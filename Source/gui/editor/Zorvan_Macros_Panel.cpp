/*
 * Sets up the macro, pan, output and MIDI learn controls and controls when the macros' coronas
 * show. showMacroCoronas() writes a number into macroGUIState, the panel's own listener answers
 * the change by starting a timer, and the timer writes 0 to hide them. Learning follows the same
 * pattern through midiCCTree: the switch changes only a property, and the listener updates the
 * switch and the clear controls, so an undo shows as well. The panel registers with objects it
 * does not own, and the destructor has to take back each registration.
 */
#include "gui/editor/Zorvan_Macros_Panel.h"

#include "gui/editor/PanelLayouts.h"
#include "gui/foundation/DataArchive.h"
#include "parameters/TK_MacroProcessorParameter.h"
#include "processor/MidiCCManager.h"
#include "processor/Zorvan3AudioProcessor.h"

namespace
{
// Holds a number in spite of its name: 0 for none, 1 to 4 for one macro, 5 after a patch change.
const juce::Identifier coronasAreVisible{"coronasAreVisible"};
const juce::Identifier mappingAmount{"amount"};

juce::Point<int> macrosCentre(const juce::String& key)
{
    const auto& c = PanelLayout::macros[key.toRawUTF8()];
    return {c.x, c.y};
}

// Index 0 finds "macro1". The result is null if the parameter is missing or of another type, so
// callers check it.
TK_MacroProcessorParameter* macroParameterOf(juce::AudioProcessorValueTreeState& parameters, size_t index)
{
    return dynamic_cast<TK_MacroProcessorParameter*>(
        parameters.getParameter("macro" + juce::String(index + 1)));
}
} // namespace

Zorvan_Macros_Panel::Zorvan_Macros_Panel(juce::AudioProcessorValueTreeState& parametersToUse,
                                         juce::Component& editor, Zorvan_XMod_Panel& xmod,
                                         TKJuce_UPB_AlertManager& alerts)
    : Zorvan_Panel_With_Modded_Params(parametersToUse, editor, xmod)
    , macroGUIState(macroGUIStateType)
    , learnSwitch(DataArchive::shared().getImage("Undo-btn-on.png"),
                  DataArchive::shared().getImage("Undo-btn-off.png"))
    , clearMappingsButton(DataArchive::shared().getImage("Undo-btn-on.png"),
                          DataArchive::shared().getImage("Undo-btn-off.png"))
    , alertManager(&alerts)
{
    // The knobs receive the index from 0, whereas parameter ids and corona numbers count from 1.
    for (size_t i = 0; i < macroKnobs.size(); ++i)
        macroKnobs[i] = std::make_unique<MacroKnob>(parametersToUse, &macroGUIState, static_cast<int>(i));
    if (midiCCManager != nullptr)
        midiCCTree = midiCCManager->getTree();

    for (size_t i = 0; i < macroKnobs.size(); ++i)
    {
        auto& knob = *macroKnobs[i];
        const auto id = "macro" + juce::String(i + 1);
        initialiseMappableSlider(knob, id);
        knob.dragHandle.setMacroID(id);
        addAndMakeVisible(knob.dragHandle);
        addAndMakeVisible(knob.display);
        // A click on a child does not travel on to its parent in JUCE, so the panel listens to the
        // parts of the knob to get their clicks in mouseDown().
        for (juce::Component* c :
             {static_cast<juce::Component*>(&knob.filmStrip), static_cast<juce::Component*>(&knob.display),
              static_cast<juce::Component*>(&knob.dragHandle)})
            c->addMouseListener(this, false);
    }

    Zorvan_GUI_Base::initialiseSlider(panSpreadKnob, "PanSpread");
    panSpreadKnob.slider.setLookAndFeel(&panSpreadLookAndFeel);
    panSpreadKnob.slider.setSliderStyle(juce::Slider::RotaryVerticalDrag);

    initialiseModulatableKnob(outputAmpKnob, "OutputAmp");
    outputAmpKnob.slider.setLookAndFeel(&largeKnobLookAndFeel);
    outputAmpKnob.setIsDecibelSlider();

    addRockerSwitch(panModeSwitch, "PanMode", false);

    // The listeners come first, because initialiseMidiCCCallbacks() ends by resending the map's
    // properties, and that is what sets the learn switch to its present state.
    initialiseValueTreeListeners();
    initialiseMidiCCCallbacks();

    // With another kind of processor patchManager stays null, and patch changes are not heard.
    if (auto* processor = dynamic_cast<Zorvan3AudioProcessor*>(&parametersToUse.processor))
    {
        patchManager = processor->getPatchManager();
        if (patchManager != nullptr)
            patchManager->addListener(this);
    }
}

Zorvan_Macros_Panel::~Zorvan_Macros_Panel()
{
    stopTimer();
    if (patchManager != nullptr)
        patchManager->removeListener(this);
    for (size_t i = 0; i < macroKnobs.size(); ++i)
    {
        // JUCE keeps listeners with the individual ValueTree object and not with the shared data,
        // so removal has to go through the same object as registration.
        if (auto* macro = macroParameterOf(getParameters(), i))
            macro->getMappings().removeListener(this);
        // Detached before the knobs go, since the callback uses this panel.
        macroKnobs[i]->valueListener.detach();
        macroKnobs[i]->filmStrip.setLookAndFeel(nullptr);
    }
    midiCCTree.removeListener(this);
    macroGUIState.removeListener(this);
    panSpreadKnob.slider.setLookAndFeel(nullptr);
    outputAmpKnob.slider.setLookAndFeel(nullptr);
    panModeSwitch.imageSwitch.setLookAndFeel(nullptr);
    learnSwitch.setLookAndFeel(nullptr);
}

void Zorvan_Macros_Panel::initialiseValueTreeListeners()
{
    macroGUIState.addListener(this);
    // The listener is already registered but ignores 0, so this starts no timer.
    showMacroCoronas(0);
    for (size_t i = 0; i < macroKnobs.size(); ++i)
    {
        auto* macro = macroParameterOf(getParameters(), i);
        if (macro == nullptr)
            continue;
        macro->getMappings().addListener(this);
        // The callback needs only the macro's number, from 1, and not the new value.
        macroKnobs[i]->valueListener.attachToParameter(
            macro, [this, number = static_cast<int>(i) + 1](float) { showMacroCoronas(number); }, false);
    }
    midiCCTree.addListener(this);
}

void Zorvan_Macros_Panel::initialiseMidiCCCallbacks()
{
    addAndMakeVisible(learnSwitch);
    learnSwitch.setName("Learn");
    learnSwitch.setLookAndFeel(&rectangleToggleLookAndFeel);
    // The click must not flip the picture itself: valueTreePropertyChanged() does so once the
    // property has changed.
    learnSwitch.setClickingTogglesState(false);
    // Switching learning is a step of the editor's undo history of its own, as clearing the mappings is.
    learnSwitch.onClick = [this]
    {
        const EditHistory::UserAction action(getUndoManager());
        midiCCTree.setProperty(MidiCCManager::learn, !static_cast<bool>(midiCCTree[MidiCCManager::learn]),
                               getUndoManager());
    };

    // Added hidden, as is the label below; both appear only while learning is on.
    addChildComponent(clearMappingsButton);
    clearMappingsButton.setName("ClearMappings");
    clearMappingsButton.onClick = [this] { askToClearMappings(); };

    clearLabel.setImage(DataArchive::shared().getImage("CLEAR-white.png"), juce::RectanglePlacement::centred);
    addChildComponent(clearLabel);

    // Learning outlives the editor, but the controls built since only follow its changes: every listener of
    // the map (each learnable control, this panel, the manager) hears its present state again.
    for (int i = 0; i < midiCCTree.getNumProperties(); ++i)
        midiCCTree.sendPropertyChangeMessage(midiCCTree.getPropertyName(i));
}

void Zorvan_Macros_Panel::askToClearMappings()
{
    alertManager->createAndShowAlert(
        [this](int result)
        {
            // Only result 0 clears the mappings; any other answer leaves them alone.
            if (result != 0)
                return;
            auto* undoManager = getUndoManager();
            const EditHistory::UserAction action(undoManager);
            // Only the children go. The tree's own properties stay, so learning remains switched
            // on after clearing.
            midiCCTree.removeAllChildren(undoManager);
        },
        "Clear MIDI CC Mappings",
        "Pressing Yes will reset every current CC assignment for every parameter. Are you sure you want to "
        "do "
        "this? If you want to remove specific CC assignments, we suggest you press Cancel and then double "
        "click "
        "on the control to reset individual assignments.",
        &alertLookAndFeel, "Yes", "Cancel", "");
}

void Zorvan_Macros_Panel::showMacroCoronas(int macro)
{
    // Display state is no edit, so it stays out of the undo history.
    macroGUIState.setProperty(coronasAreVisible, macro, nullptr);
}

// Serves the GUI state, the mappings of the macros and the MIDI map, telling them apart mainly by
// the property's name.
void Zorvan_Macros_Panel::valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property)
{
    if (property == coronasAreVisible)
    {
        if (static_cast<int>(tree[property]) != 0)
            startTimer(coronaTimeoutMs);
    }
    else if (property == mappingAmount)
        startTimer(coronaTimeoutMs);
    else if (property == MidiCCManager::learn && tree == midiCCTree)
    {
        const auto learning = static_cast<bool>(tree[property]);
        learnSwitch.setToggleState(learning, juce::dontSendNotification);
        clearMappingsButton.setVisible(learning);
        clearLabel.setVisible(learning);
    }
}

void Zorvan_Macros_Panel::timerCallback()
{
    // The panel has nothing to do on 0, so only the other listeners are told.
    macroGUIState.setPropertyExcludingListener(this, coronasAreVisible, 0, nullptr);
}

void Zorvan_Macros_Panel::patchChanged(TKJuce_UniversalPatchManager&)
{
    // 5 lies beyond the macro numbers 1 to 4 and so stands for no single macro.
    showMacroCoronas(5);
}

void Zorvan_Macros_Panel::mouseDown(const juce::MouseEvent& e)
{
    // The event may come from a part of a knob, with a position relative to that part. A click at
    // (10, 5) in a part placed at (100, 200) becomes (110, 205) here, which can be compared with
    // the hot areas.
    const auto p = e.getEventRelativeTo(this).position;
    const juce::Point<int> point(static_cast<int>(p.x), static_cast<int>(p.y));
    for (size_t i = 0; i < macroKnobs.size(); ++i)
        if (macroKnobs[i]->hotArea.contains(point))
        {
            showMacroCoronas(static_cast<int>(i) + 1);
            return;
        }
}

void Zorvan_Macros_Panel::resized()
{
    for (size_t i = 0; i < macroKnobs.size(); ++i)
    {
        auto& knob = *macroKnobs[i];
        const auto id = "macro" + juce::String(i + 1);
        // The hot area is a stored rectangle and no component, so it has to be worked out again at
        // each layout for mouseDown() to test against.
        knob.hotArea = getCentredLocalArea(macrosCentre(id + "Area"), 180, 110);
        knob.filmStrip.setBounds(getCentredArea91x91(macrosCentre(id)));
        knob.dragHandle.setBounds(getCentredArea43x43(macrosCentre(id + "Handle")));
        knob.display.setBounds(getCentredLocalArea(macrosCentre(id + "Display"), 53, 29));
    }
    panSpreadKnob.slider.setBounds(getCentredArea91x91(macrosCentre("PanSpread")));
    panModeSwitch.imageSwitch.setBounds(getCentredArea41x61(macrosCentre("PanMode")));
    outputAmpKnob.slider.setBounds(getCentredArea131x131(macrosCentre("OutputAmp")));
    clearLabel.setBounds(getCentredLocalArea(macrosCentre("ClearLabel"), 55, 13));
    clearMappingsButton.setBounds(getCentredLocalArea(macrosCentre("ClearMappings"), 69, 45));
    learnSwitch.setBounds(getCentredLocalArea(macrosCentre("Learn"), 69, 45));
}

void Zorvan_Macros_Panel::updateSkin(StyleSheet2::Skin skin)
{
    // The colour is read from styleSheet and not derived from the argument.
    for (auto& knob : macroKnobs)
        knob->dragHandle.setColour(styleSheet.getSkinColour5());
    // Skins 0 and 2 share the white picture; another number would keep the current one.
    if (skin == 1)
        clearLabel.setImage(DataArchive::shared().getImage("CLEAR-gold.png"),
                            juce::RectanglePlacement::centred);
    else if (skin == 0 || skin == 2)
        clearLabel.setImage(DataArchive::shared().getImage("CLEAR-white.png"),
                            juce::RectanglePlacement::centred);
    panSpreadLookAndFeel.setSkin(skin);
}

void Zorvan_Macros_Panel::setEditorTransform(juce::AffineTransform transform)
{
    // The read-outs' row height depends on the editor's transform, so it is set again when that
    // changes.
    for (auto& knob : macroKnobs)
        knob->display.itemHeight = popupItemHeight(transform);
}
