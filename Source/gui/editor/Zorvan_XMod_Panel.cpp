/*
 * Edits the X-mod settings of one selected parameter through two sub-panels, with buttons to copy,
 * paste and clear them and a cover that appears over a locked effect. The selection is one string
 * owned here; both sub-panels hold a reference to it, so it is changed first and they are then
 * told to re-bind. Button actions go to the clipboard or reset the parameters, with the clearing
 * done inside an undo action. Changes of the processor's tree arrive through listener callbacks
 * and end in the cover being shown or hidden on the message thread.
 */
#include "gui/editor/Zorvan_XMod_Panel.h"

#include "engine/XModClipboard.h"
#include "gui/browser/TKJuce_UPB_AlertManager.h"
#include "gui/foundation/DataArchive.h"
#include "parameters/ModulatorParameters.h"
#include "parameters/ParameterIDs.h"
#include "processor/Zorvan3AudioProcessor.h"

namespace
{
// A selection remembered by the clipboard wins over the default, so a reopened editor comes back
// to the same parameter.
juce::String initialXModSelection(const XModClipboard& clipboard)
{
    return clipboard.currentParameter != nullptr ? clipboard.currentParameter->getParameterID()
                                                 : Zorvan_XMod_Panel::firstSelection;
}

// The parameter tree records parameter values on a timer; recording them now keeps the changes in the
// transaction the panel has just opened.
void recordXModChanges(juce::AudioProcessorValueTreeState& parameters)
{
    parameters.copyState();
}
} // namespace

// The sub-panels take a reference to selectedParameterID, so that member has to be declared before
// them in the class. processorData points at the processor's own ValueTree object, not at a copy,
// because JUCE reports a redirection only to listeners of the very object that was reassigned.
Zorvan_XMod_Panel::Zorvan_XMod_Panel(juce::AudioProcessorValueTreeState& parametersToUse,
                                     juce::Component& editor, Zorvan3AudioProcessor& processor,
                                     XModClipboard& clipboardToUse,
                                     TKJuce_UPB_AlertManager& alertManagerToUse)
    : Zorvan_GUI_Base(parametersToUse, editor)
    , selectedParameterID(initialXModSelection(clipboardToUse))
    , clipboard(clipboardToUse)
    , patchManager(processor.getZorvanPatchManager())
    , xlfoPanel(parametersToUse, editor, selectedParameterID)
    , xadsrPanel(parametersToUse, editor, selectedParameterID)
    , processorData(&processor.getProcessorData())
    , alertManager(&alertManagerToUse)
    , modifierSource([] { return juce::ModifierKeys::getCurrentModifiersRealtime(); })
{
    addAndMakeVisible(xlfoPanel);
    addAndMakeVisible(xadsrPanel);

    const auto image = DataArchive::shared().getImage("ZR3-ORANGE-Button-dwn-43x43.png");
    const std::pair<juce::ImageButton*, std::function<void()>> buttons[]{
        {&copyButton, [this] { copySettings(); }},
        {&pasteButton, [this] { pasteSettings(); }},
        {&clearButton, [this] { clearButtonClicked(); }}};
    for (const auto& [button, action] : buttons)
    {
        // One picture serves the normal, hover and pressed states until updateSkin supplies the
        // skin's own.
        button->setImages(false, true, true, image, 1.0f, {}, image, 1.0f, {}, image, 1.0f, {});
        button->onClick = action;
        addAndMakeVisible(*button);
    }

    patchManager.addListener(this);
    // Added after the sub-panels and buttons so that it lies above them, and added hidden.
    addChildComponent(lockOverlay);
    processorData->addListener(this);
}

Zorvan_XMod_Panel::~Zorvan_XMod_Panel()
{
    // Both registrations made in the constructor are withdrawn before any member is destroyed, so
    // that no callback reaches a half-destroyed panel.
    processorData->removeListener(this);
    patchManager.removeListener(this);
}

void Zorvan_XMod_Panel::setSelectedParameter(const juce::String& parameterID)
{
    if (parameterID == selectedParameterID)
        return;
    // Has to come before the re-binding: the sub-panels take no argument and read the new ID
    // through their reference.
    selectedParameterID = parameterID;
    xlfoPanel.reattachControls();
    xadsrPanel.reattachControls();
    clipboard.setCurrentParameter(parameterID);
    lockOverlay.setVisible(false);
}

namespace
{
// Returns the parameter IDs covered by a lock, or nullptr for a property that is not a lock, which
// is how the caller tells the two apart. The lists are built once and are static, so the pointer
// stays valid after the return.
const juce::StringArray* lockedIDsOf(const juce::Identifier& lock)
{
    static const auto reverb = getReverbParameterIDs();
    static const auto delay = getDelayParameterIDs();
    static const auto distortion = getDistortionParameterIDs();
    if (lock == Zorvan3AudioProcessor::ReverbLock)
        return &reverb;
    if (lock == Zorvan3AudioProcessor::DelayLock)
        return &delay;
    if (lock == Zorvan3AudioProcessor::DistortionLock)
        return &distortion;
    return nullptr;
}
} // namespace

void Zorvan_XMod_Panel::reactToProcessorData(const juce::Identifier& property)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (const auto* ids = lockedIDsOf(property))
    {
        // A lock covers the panel only while the selection is one of its effect's parameters.
        if (ids->contains(selectedParameterID))
            lockOverlay.setVisible(static_cast<bool>(processorData->getProperty(property, false)));
        // Also reached for a lock of some other effect: the cover then keeps its state instead of
        // being hidden below.
        return;
    }
    // The tempo is written on every change of the host's tempo: hiding the cover for it would uncover a
    // locked selection at any moment.
    if (property != Zorvan3AudioProcessor::GlobalTempo)
        lockOverlay.setVisible(false);
}

// Runs on whichever thread wrote the property. On the message thread that one property decides;
// from another thread the request carries no property, so updateLockOverlay works the state out
// afresh from all three locks.
void Zorvan_XMod_Panel::valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier& property)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        reactToProcessorData(property);
    else
        lockRefresh.request();
}

void Zorvan_XMod_Panel::valueTreeRedirected(juce::ValueTree&)
{
    // A restored project replaces the whole tree, on the host's thread: its locks are looked at again on
    // the message thread.
    lockRefresh.request();
}

void Zorvan_XMod_Panel::updateLockOverlay()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto isLocked = [this](const juce::StringArray& ids, const juce::Identifier& lock) {
        // A tree without the lock property reads as false, so a missing lock counts as unlocked.
        return ids.contains(selectedParameterID) &&
               static_cast<bool>(processorData->getProperty(lock, false));
    };
    lockOverlay.setVisible(isLocked(getReverbParameterIDs(), Zorvan3AudioProcessor::ReverbLock) ||
                           isLocked(getDelayParameterIDs(), Zorvan3AudioProcessor::DelayLock) ||
                           isLocked(getDistortionParameterIDs(), Zorvan3AudioProcessor::DistortionLock));
}

// Needs the display of both sub-panels to exist already.
void Zorvan_XMod_Panel::refreshDisplays()
{
    xlfoPanel.getDisplay()->refreshFromTarget();
    xadsrPanel.getDisplay()->refreshFromTarget();
}

void Zorvan_XMod_Panel::patchChanged(TKJuce_UniversalPatchManager&)
{
    refreshDisplays();
}

void Zorvan_XMod_Panel::copySettings()
{
    XModClipboard::Entries entries;
    // The LFO panel fills the entries from 0 and returns the first free index, where the envelope
    // panel goes on. Had it filled 0 to 6, for example, it would return 7. The order of the two
    // calls thus fixes which entry holds which setting.
    const int next = xlfoPanel.collectSettings(entries, 0);
    xadsrPanel.collectSettings(entries, next);
    clipboard.entries = entries;
    clipboard.hasData = true;
}

void Zorvan_XMod_Panel::pasteSettings()
{
    clipboard.paste();
}

void Zorvan_XMod_Panel::resetToDefault(juce::RangedAudioParameter& parameter)
{
    // The gesture has to enclose the change so that the host sees one complete edit.
    // getDefaultValue is already normalised to 0..1, as setValueNotifyingHost expects, so nothing
    // is converted.
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost(parameter.getDefaultValue());
    parameter.endChangeGesture();
}

void Zorvan_XMod_Panel::clearButtonClicked()
{
    auto* undoManager = getUndoManager();
    // In JUCE the command modifier is Ctrl on Windows and Linux and Cmd on macOS.
    if (modifierSource().isCommandDown())
    {
        // The transaction opens with the answer: edits made while the question is open stay steps of
        // their own.
        juce::Component::SafePointer<Zorvan_XMod_Panel> safeThis(this);
        alertManager->createAndShowAlert(
            [safeThis, undoManager](int result)
            {
                // Zero is the answer that clears. The callback runs after this method has
                // returned, and the pointer is null if the panel was deleted while the question
                // was open.
                if (result != 0 || safeThis == nullptr)
                    return;
                const EditHistory::UserAction action(undoManager);
                safeThis->clearAllXModulation();
            },
            clearAllTitle, clearAllMessage, &alertLookAndFeel, "Yes", "Cancel", {});
        return;
    }

    // Lives to the end of the method, so the resets and their recording fall into the same undo
    // step.
    const EditHistory::UserAction action(undoManager);
    // Setting IDs are the parameter's ID plus a suffix, such as "VCFFreqLfoDepth"; a suffix
    // without a parameter is skipped.
    for (const auto& suffix : XModSuffixes::getAll())
        if (auto* setting = parameters->getParameter(selectedParameterID + suffix))
            resetToDefault(*setting);
    recordXModChanges(*parameters);
}

void Zorvan_XMod_Panel::clearAllXModulation()
{
    for (const auto& child : parameters->state)
    {
        // An unknown ID gives nullptr, and the cast of nullptr is nullptr again, so such children
        // are passed over, as are ordinary parameters that are not X-mod settings.
        auto* parameter = parameters->getParameter(child.getProperty("id").toString());
        if (dynamic_cast<const ModulatorParameterBase*>(parameter) != nullptr)
            resetToDefault(*parameter);
    }
    recordXModChanges(*parameters);
    refreshDisplays();
}

void Zorvan_XMod_Panel::resized()
{
    // Positions are centres in the reference layout. The LFO panel ends at 387 + 325 = 712 and the
    // envelope panel starts at 1071 - 275 = 796, which leaves the gap where the buttons stand at
    // 740.
    xlfoPanel.setBounds(getCentredLocalArea({387, 200}, 650, 380));
    xadsrPanel.setBounds(getCentredLocalArea({1071, 212}, 550, 350));
    copyButton.setBounds(getCentredArea43x43({740, 128}));
    pasteButton.setBounds(getCentredArea43x43({740, 205}));
    clearButton.setBounds(getCentredArea43x43({740, 279}));
    lockOverlay.setBounds(getLocalAreaFromReference(51, 29, 1322, 349));
}

void Zorvan_XMod_Panel::updateSkin(StyleSheet2::Skin skin)
{
    const auto up = styleSheet.getButtonUpImage();
    const auto down = styleSheet.getButtonDownImage();
    // The overlay colours are fully transparent, so the pictures are drawn untinted. The final
    // threshold of 0 makes the whole button area react, transparent pixels included.
    for (auto* button : {&copyButton, &pasteButton, &clearButton})
        button->setImages(false, true, true, up, 1.0f, juce::Colour(0x00ffffff), up, 1.0f,
                          juce::Colour(0x00ffffff), down, 1.0f, juce::Colour(0x00ffffff), 0.0f);

    lockOverlay.setCornersForSkin(skin);
}

// The displays of both sub-panels, the envelope's too, use this setting at rest to reach the
// parameter's name.
juce::String lfoDepthParameterID(const juce::String& parameterID)
{
    return parameterID + XModSuffixes::LfoDepth;
}
