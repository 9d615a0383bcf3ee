/*
 * Gathers events from parameters, patches, sliders and macro mappings into one name label and one
 * value label. Most displays start the one-shot timer, whose callback brings the patch name back
 * and ends macro amount mode. Typed text goes the other way, to the current parameter or, in macro
 * amount mode, to its mapping. When a patch's metadata arrives, parameter changes are ignored
 * until undoTimer finds no undo or redo running. The listeners added in the constructor must be
 * removed in the destructor.
 */
#include "gui/foundation/Zorvan_Parameter_Display.h"

#include "gui/foundation/EmbeddedFonts.h"
#include "parameters/EditHistory.h"
#include "parameters/MacroManager.h"
#include "parameters/MacroTreeIDs.h"
#include "parameters/ModulatorParameters.h"
#include "parameters/TK_MacroProcessorParameter.h"
#include "processor/Zorvan3AudioProcessor.h"

namespace
{
const juce::Identifier parameterDisplayMetadata{"metadata"};
const juce::Identifier parameterDisplayName{"name"};

// The parameter's value in its own units, from its normalised value.
float parameterDisplayUnits(const juce::RangedAudioParameter& parameter, float normalised)
{
    const auto& range = parameter.getNormalisableRange();
    // The clamp lets callers pass a sum outside 0 to 1, as showMacroAmount does, and the snap
    // keeps the result on a value the parameter can really take.
    return range.snapToLegalValue(range.convertFrom0to1(juce::jlimit(0.0f, 1.0f, normalised)));
}
} // namespace

Zorvan_Parameter_Display::Zorvan_Parameter_Display(juce::AudioProcessorValueTreeState& parameterTree,
                                                   Zorvan3AudioProcessor& owner)
    : TK_Parameter_Display(parameterTree)
    , processor(owner)
    , patchManager(&owner.getZorvanPatchManager())
    , macroManager(*owner.getZorvanPatchManager().macroManager)
    , undoManager(EditHistory::undoManagerOf(parameterTree))
{
    // Needs patchManager and macroManager, which the initialiser list has already set. Called from
    // a constructor, this runs the version in this class even if a subclass overrides it.
    addParameterListeners();
    nameLabel.setText(currentPatchNameOrWelcome(), juce::dontSendNotification);
    nameLabel.setJustificationType(juce::Justification::centredLeft);
    labelFont = loadDigital7ItalicTypeface();
    valueLabel.onTextEdited = [this] { applyTypedValue(); };
    undoTimer.callback = [this]
    {
        // An undo may still be changing parameters when the timer fires. Returning false here
        // leaves ignoreParameterChanges set, so those changes do not replace the patch name.
        if (undoManager != nullptr && undoManager->isPerformingUndoRedo())
            return false;
        showMessage(message);
        ignoreParameterChanges = false;
        return true;
    };
}

Zorvan_Parameter_Display::~Zorvan_Parameter_Display()
{
    // Listeners go first, so that no new callback can arrive while the pending update and the two
    // timers are being stopped.
    removeParameterListeners();
    cancelPendingUpdate();
    undoTimer.stopTimer();
    stopTimer();
    // The SafePointer is null once the slider has been deleted, so the mark is taken off a living
    // slider only.
    if (activeSlider != nullptr)
        activeSlider->isXModTarget = false;
}

juce::String Zorvan_Parameter_Display::currentPatchNameOrWelcome() const
{
    const auto name = patchManager->getCurrentPatchName();
    return name.isEmpty() ? welcomeText : name;
}

// Adding and removing listeners both go through this filter, so they cover the same parameters as
// long as the state holds the same children. A child whose ID matches no parameter is skipped.
void Zorvan_Parameter_Display::forEachListenedParameter(
    const std::function<void(const juce::String&)>& function)
{
    // The X-mod settings have a display of their own.
    for (const auto& child : parameters.state)
    {
        const auto id = child.getProperty("id").toString();
        auto* parameter = parameters.getParameter(id);
        if (parameter == nullptr || dynamic_cast<ModulatorParameterFloat*>(parameter) != nullptr ||
            dynamic_cast<ModulatorParameterInt*>(parameter) != nullptr)
            continue;
        function(id);
    }
}

void Zorvan_Parameter_Display::addParameterListeners()
{
    patchManager->addListener(this);
    patchManager->currentPatch.addListener(this);
    forEachListenedParameter([this](const juce::String& id) { parameters.addParameterListener(id, this); });
    // The mapping trees report changed amounts to valueTreePropertyChanged, which is how a macro
    // amount being dragged gets shown.
    for (int i = 0; i < MacroManager::numMacros; ++i)
        if (auto* macro = macroManager.getMacro(i))
            macro->getMappings().addListener(this);
}

void Zorvan_Parameter_Display::removeParameterListeners()
{
    patchManager->removeListener(this);
    patchManager->currentPatch.removeListener(this);
    forEachListenedParameter([this](const juce::String& id)
                             { parameters.removeParameterListener(id, this); });
    for (int i = 0; i < MacroManager::numMacros; ++i)
        if (auto* macro = macroManager.getMacro(i))
            macro->getMappings().removeListener(this);
}

void Zorvan_Parameter_Display::showIdleText()
{
    nameLabel.setText(currentPatchNameOrWelcome(), juce::dontSendNotification);
    if (nameLabel.getJustificationType() != juce::Justification::centredLeft)
        nameLabel.setJustificationType(juce::Justification::centredLeft);
}

void Zorvan_Parameter_Display::patchChanged(TKJuce_UniversalPatchManager& manager)
{
    showMessage(manager.getCurrentPatchName());
}

void Zorvan_Parameter_Display::currentPatchOverwritten(TKJuce_UniversalPatchManager&)
{
    showMessage(quickSavedText);
    startTimer(defaultTimerLength);
}

void Zorvan_Parameter_Display::timerCallback()
{
    patchChanged(*patchManager);
    // Once the patch name is back, a typed value goes to the parameter again and not to a mapping.
    macroAmountMode = false;
    stopTimer();
}

void Zorvan_Parameter_Display::sliderMouseDown(TKJuce_Slider* slider)
{
    // The slider's name serves as the parameter ID. A press is passed on like a change, before the
    // value has moved.
    parameterChanged(slider->getName(), (float)slider->getValue());
    setActiveSlider(slider);
    macroAmountMode = false;
}

void Zorvan_Parameter_Display::sliderMacroAssigned(TKJuce_Slider*)
{
    // With the default modifier this reads "Right-Click and drag to adjust macro amount".
    showMessage(modifierName + macroHint);
    startTimer(macroHintTimerLength);
}

void Zorvan_Parameter_Display::setActiveSlider(TKJuce_Slider* slider)
{
    // A slider that cannot be X-modulated leaves the earlier target marked. Otherwise the old mark
    // is cleared before the new one is set, so pressing the same slider twice still ends with it
    // marked.
    if (slider == nullptr || !slider->isXModulated)
        return;
    if (activeSlider != nullptr)
    {
        activeSlider->isXModTarget = false;
        activeSlider->repaint();
    }
    slider->isXModTarget = true;
    slider->repaint();
    activeSlider = slider;
}

void Zorvan_Parameter_Display::handleAsyncUpdate()
{
    const IgnoreChanges ignore(*this);
    // Loaded once into a local, so the null check and the name and unit below refer to the same
    // parameter even if another becomes current meanwhile.
    auto* parameter = currentParameter.load();
    if (parameter == nullptr)
        return;

    auto name = parameter->getName(50);
    if (auto* macro = dynamic_cast<TK_MacroProcessorParameter*>(parameter))
        name = macro->getMappings().getProperty(MacroTreeIDs::name).toString();
    nameLabel.setText(name + ": ", juce::dontSendNotification);
    valueLabel.setVisible(true);

    auto text = currentValueText();
    if (parameter->getLabel().isNotEmpty())
        text << " " << parameter->getLabel();
    valueLabel.setText(text, juce::dontSendNotification);
    startTimer(timerLength);
}

void Zorvan_Parameter_Display::showMacroAmount(const juce::String& parameterID, float amount)
{
    macroAmountMode = true;
    auto* parameter = parameters.getParameter(parameterID);
    if (parameter == nullptr)
        return;
    const auto normalised = parameter->getValue();
    // Both ends are clamped and snapped before subtracting, so the text shows the travel that is
    // really available. For a linear range of 0 to 100 in steps of 1, value 0.8 and amount 0.5
    // give 100 - 80 = 20, not 50.
    const auto end = parameterDisplayUnits(*parameter, normalised + amount);
    const auto start = parameterDisplayUnits(*parameter, normalised);
    const auto text = juce::String((double)(end - start)) + " " + parameter->getLabel();

    const IgnoreChanges ignore(*this);
    nameLabel.setText(parameter->getName(50) + " Macro Amount: ", juce::dontSendNotification);
    valueLabel.setVisible(true);
    valueLabel.setText(text, juce::dontSendNotification);
    startTimer(timerLength);
}

void Zorvan_Parameter_Display::applyTypedValue()
{
    auto* parameter = currentParameter.load();
    auto text = valueLabel.getText();
    // -1 stands for no matching step. Step names are not tried in macro amount mode, where the
    // text has to parse as a value.
    const auto named =
        parameter != nullptr && !macroAmountMode ? positionOfNamedStep(*parameter, text, 5) : -1.0f;
    if (named < 0.0f && !parseTypedValue(text))
    {
        // Text that is neither a step name nor a value changes nothing; the current parameter's
        // own name and value are written back over it.
        handleAsyncUpdate();
        return;
    }
    if (parameter == nullptr)
        return;

    // A typed value is an action of the user's like a drag: one step to undo (one gesture for a value).
    const EditHistory::UserAction action(undoManager);

    if (macroAmountMode)
    {
        const auto id = parameter->getParameterID();
        macroManager.setMappingAmountForParameter(id, (float)text.getDoubleValue());
        // The amount is read back from the macro, so the label shows what the mapping now holds
        // rather than what was typed.
        if (auto* macro = macroManager.findMacroForParameter(id))
            showMacroAmount(id, macro->getMappingAmount(id));
        return;
    }

    parameter->beginChangeGesture();
    // Both sources are normalised: a step's position already lies in 0 to 1, and getValueForText
    // returns the same scale.
    parameter->setValueNotifyingHost(named >= 0.0f ? named : parameter->getValueForText(text));
    parameter->endChangeGesture();
    // The parameter's own text replaces what was typed, also when the value stayed the same.
    currentValue = parameter->convertFrom0to1(parameter->getValue());
    handleAsyncUpdate();
}

void Zorvan_Parameter_Display::valueTreePropertyChanged(juce::ValueTree& tree,
                                                        const juce::Identifier& property)
{
    if (property == MacroTreeIDs::amount)
    {
        const auto id = tree.getProperty(MacroTreeIDs::id).toString();
        auto* parameter = parameters.getParameter(id);
        if (parameter == nullptr)
            return;
        // Makes the mapping's target the current parameter, because applyTypedValue takes from it
        // the ID of the mapping to change.
        currentParameter = parameter;
        currentValue = parameterDisplayUnits(*parameter, parameter->getValue());
        showMacroAmount(id, (float)tree.getProperty(MacroTreeIDs::amount));
    }
    else if (property == Zorvan3AudioProcessor::parameterDisplayTimerLength)
    {
        // Items 0..13 of the settings stand for 2..15 seconds.
        timerLength = (int)tree.getProperty(property) * 1000 + 2000;
    }
    else if (property == Zorvan3AudioProcessor::macroAmountAdjustmentModifier)
    {
        static const char* const names[] = {"Cmd/Ctrl", "Right", "Alt"};
        const int index = tree.getProperty(property);
        // An index outside 0 to 2 keeps the previous modifier name and never reads past the table.
        if (juce::isPositiveAndBelow(index, 3))
            modifierName = names[index];
    }
}

void Zorvan_Parameter_Display::valueTreeChildAdded(juce::ValueTree&, juce::ValueTree& child)
{
    if (!child.hasType(parameterDisplayMetadata))
        return;
    // A patch became current: its parameter changes, and those of an undo that brought it back, are not
    // shown.
    showMessage(child.getProperty(parameterDisplayName).toString());
    // Stays set until the undoTimer callback clears it, so the timer must be started whenever this
    // is set; otherwise parameter changes would stay hidden.
    ignoreParameterChanges = true;
    undoTimer.startTimer(undoWaitInterval);
}
