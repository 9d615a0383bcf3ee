/*
 * Builds the controls for the global parameters, places them from the layout table and connects
 * them to their parameters, the undo history or the processor's value tree. The keyboard mode
 * buttons never change their own picture: a click asks the parameter for a value, and a parameter
 * listener then redraws them. The tempo read-out has no parameter; in the stand-alone program it
 * exchanges its value with processorData instead.
 */
#include "gui/editor/Zorvan_Global_Effect_Panel.h"

#include "gui/editor/PanelLayouts.h"
#include "gui/editor/TempoSnaps.h"
#include "gui/foundation/DataArchive.h"
#include "parameters/EditHistory.h"
#include "processor/Zorvan3AudioProcessor.h"

namespace
{
// Gives the centre stored for a control; resized() hands it to helpers that add the size around
// it.
juce::Point<int> globalCentre(const char* key)
{
    const auto& c = PanelLayout::global[key];
    return {c.x, c.y};
}
} // namespace

// Static because it serves as the default argument of the constructor, evaluated before a panel
// exists.
bool Zorvan_Global_Effect_Panel::runsAsStandalone()
{
    return juce::PluginHostType::getPluginLoadedAs() == juce::AudioProcessor::wrapperType_Standalone;
}

Zorvan_Global_Effect_Panel::Zorvan_Global_Effect_Panel(juce::AudioProcessorValueTreeState& parametersToUse,
                                                       juce::Component& editor, Zorvan_XMod_Panel& xmod,
                                                       juce::ValueTree& data, bool standalone)
    : Zorvan_Panel_With_Modded_Params(parametersToUse, editor, xmod)
    , processorData(data)
    , processorDataListener(data)
    , undoButton(DataArchive::shared().getImage("Undo-btn-on.png"),
                 DataArchive::shared().getImage("Undo-btn-off.png"))
    , redoButton(DataArchive::shared().getImage("Undo-btn-on.png"),
                 DataArchive::shared().getImage("Undo-btn-off.png"))
{
    // An interval of 0 leaves the tempo continuous between 30 and 500. The range comes before
    // bindTempoDisplay(), so that the stored tempo meets the real limits when it is pushed in.
    tempoDisplay.setRange(30.0, 500.0, 0.0);

    addOnOffSwitch(holdSwitch, "Hold", false);

    for (auto* button : {&undoButton, &redoButton})
    {
        // Each click is a single action, so these buttons keep no on or off state.
        button->setClickingTogglesState(false);
        addAndMakeVisible(*button);
    }
    undoButton.setName("Undo");
    redoButton.setName("Redo");
    undoButton.onClick = [this] { EditHistory::undoStep(getUndoManager()); };
    redoButton.onClick = [this] { EditHistory::redoStep(getUndoManager()); };

    initialiseKeyboardModeSwitches();

    addAndMakeVisible(tempoDisplay);
    bindTempoDisplay(standalone);

    addSliderWithAttachment(polyphonyDisplay.display, polyphonyDisplay.attachment, "Polyphony");

    // Vintage is no X-mod target.
    Zorvan_GUI_Base::initialiseSlider(vintageKnob, "Vintage");
    vintageKnob.slider.setSliderStyle(juce::Slider::RotaryVerticalDrag);
    vintageKnob.slider.setLookAndFeel(&largeKnobLookAndFeel);

    addOnOffSwitch(trackTempoSwitch, "DontTrackHostTempo", true);
    // The user's switch to following the tempo puts the times on beat values, in the click's undo step.
    if (trackTempoSwitch.attachment != nullptr)
        trackTempoSwitch.attachment->onUserClick = [this]
        {
            // The parameter is phrased in the negative: a normalised value below 0.5 means the
            // tempo is followed. A click to the other position leaves the times as they are.
            if (trackTempoSwitch.attachment->getParameter().getValue() < 0.5f)
                TempoSnaps::snapTimeSliders(*this);
        };
    trackTempoListener.attachToParameter(
        getParameters().getParameter("DontTrackHostTempo"),
        [this](float value)
        {
            // The value 0 turns the flag on and 1 turns it off. This hangs on the parameter and
            // not on the click, so a change from elsewhere reaches the read-out too.
            tempoDisplay.followsHostTempo = value == 0.0f;
            tempoDisplay.repaint();
        },
        true);

    addSliderWithAttachment(a440Display.display, a440Display.attachment, "GlobalA440");
}

Zorvan_Global_Effect_Panel::~Zorvan_Global_Effect_Panel()
{
    // JUCE expects no component to refer to a LookAndFeel when that is destroyed, so the controls
    // let go of theirs first.
    trackTempoSwitch.imageSwitch.setLookAndFeel(nullptr);
    holdSwitch.imageSwitch.setLookAndFeel(nullptr);
    vintageKnob.slider.setLookAndFeel(nullptr);
    for (auto& s : keyboardModeSwitches)
        s->button.setLookAndFeel(nullptr);
}

// The array position is the mode number: element 2 asks for value 2 and lights up when the
// parameter is 2. The order on screen comes from the layout entries alone.
void Zorvan_Global_Effect_Panel::initialiseKeyboardModeSwitches()
{
    const auto& archive = DataArchive::shared();
    for (size_t i = 0; i < keyboardModeSwitches.size(); ++i)
    {
        auto s = std::make_unique<KeyboardModeSwitch>(archive.getImage("Grey switch-on-41x61.png"),
                                                      archive.getImage("Grey switch-off-41x61.png"),
                                                      static_cast<int>(i));
        auto& button = s->button;
        addAndMakeVisible(button);
        button.setName("KeyboardMode");
        if (midiCCManager != nullptr)
            button.setMidiCCManager(*midiCCManager);
        button.setLookAndFeel(&onOffRockerSwitchLookAndFeel);
        // The parameter sets the switches: a click only asks for its mode.
        button.setClickingTogglesState(false);
        // The mode is copied into the closure, because i no longer exists when the click comes.
        button.onClick = [this, mode = static_cast<float>(i)]
        { keyboardModeListener.setValueAsCompleteGesture(mode, getUndoManager()); };
        keyboardModeSwitches[i] = std::move(s);
    }
    // Attached after the loop, since the callback dereferences every array slot and they are null
    // until filled.
    keyboardModeListener.attachToParameter(
        getParameters().getParameter("KeyboardMode"),
        [this](float value)
        {
            // All the switches are set, so that the previous mode goes dark as the new one lights.
            // Without dontSendNotification the change would count as a click and request the mode
            // again.
            for (auto& s : keyboardModeSwitches)
                s->button.setToggleState(s->index == static_cast<int>(value), juce::dontSendNotification);
        },
        true);
}

void Zorvan_Global_Effect_Panel::bindTempoDisplay(bool standalone)
{
    tempoDisplay.runsStandalone = standalone;
    if (!standalone)
    {
        // A plug-in's tempo is the host's: the read-out is no control there.
        tempoDisplay.setInterceptsMouseClicks(false, false);
        return;
    }
    // The tree also carries other properties, which are ignored here. The round trip between tree
    // and read-out ends by itself, because a ValueTree sends no message when a property is given
    // the value it already holds.
    processorDataListener.onPropertyChanged = [this](juce::ValueTree& tree, const juce::Identifier& property)
    {
        if (property == Zorvan3AudioProcessor::GlobalTempo)
            tempoDisplay.setValue(static_cast<double>(tree[property]), juce::sendNotificationAsync);
    };
    processorDataListener.resendAllProperties();
    // No undo manager is passed, so undo does not bring back an earlier tempo.
    tempoDisplay.onValueChange = [this]
    { processorData.setProperty(Zorvan3AudioProcessor::GlobalTempo, tempoDisplay.getValue(), nullptr); };
}

void Zorvan_Global_Effect_Panel::resized()
{
    // Index 2 looks up "KeyboardMode2". The temporary string lives until the end of the whole
    // expression, so the raw pointer stays valid during the lookup.
    for (auto& s : keyboardModeSwitches)
        s->button.setBounds(
            getCentredArea41x61(globalCentre(("KeyboardMode" + juce::String(s->index)).toRawUTF8())));
    tempoDisplay.setBounds(getCentredArea77x61(globalCentre("GlobalTempo")));
    a440Display.display.setBounds(getCentredArea77x61(globalCentre("GlobalA440")));
    polyphonyDisplay.display.setBounds(getCentredArea77x61(globalCentre("Polyphony")));
    trackTempoSwitch.imageSwitch.setBounds(getCentredArea41x61(globalCentre("DontTrackHostTempo")));
    holdSwitch.imageSwitch.setBounds(getCentredArea41x61(globalCentre("Hold")));
    vintageKnob.slider.setBounds(getCentredArea131x131(globalCentre("Vintage")));
    undoButton.setBounds(getCentredLocalArea(globalCentre("Undo"), 69, 45));
    redoButton.setBounds(getCentredLocalArea(globalCentre("Redo"), 69, 45));
}
