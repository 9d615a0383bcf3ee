#include "gui/foundation/TKJuce_Slider.h"

#include "gui/foundation/DataArchive.h"
#include "gui/foundation/FaderRepaint.h"
#include "gui/foundation/ParameterLock.h"
#include "parameters/ParameterIDs.h"
#include "parameters/TK_MacroProcessorParameter.h"
#include "parameters/TempoSyncTables.h"
#include "processor/Zorvan3AudioProcessor.h"

#include <cmath>
#include <utility>

namespace
{
// Holds the slider's value and tells the slider of a new one at once. The framework's own holder tells it
// through a message of its own for every new value, though the slider itself stored the value and shows it
// already: with a host automating, one more message on the message thread for every value.
class ImmediateValueSource : public juce::Value::ValueSource
{
public:
    explicit ImmediateValueSource(const juce::var& initialValue)
        : value(initialValue)
    {
    }

    juce::var getValue() const override { return value; }

    void setValue(const juce::var& newValue) override
    {
        if (newValue.equalsWithSameType(value))
            return;
        value = newValue;
        sendChangeMessage(true);
    }

private:
    juce::var value;
};
} // namespace

TKJuce_Slider::TKJuce_Slider(juce::Image thumb)
    : TK_MidiMappable_GUI_Base(static_cast<juce::Component&>(*this))
    , thumbImage(std::move(thumb))
{
    glowImage = DataArchive::shared().getImage("Slider Glow-99.png");
    setSliderStyle(juce::Slider::LinearVertical);
    setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    setWantsKeyboardFocus(true);
    // Dragging with Shift held uses the framework's velocity-based drag.
    setVelocityModeParameters(1.0, 0, 0.0, true, juce::ModifierKeys::shiftModifier);
    setSliderSnapsToMousePosition(false);
    setMouseClickGrabsKeyboardFocus(false);
    getValueObject().referTo(juce::Value(new ImmediateValueSource(getValue())));
    // A value alone repaints only where the thumb was and is.
    setCachedComponentImage(new FaderRepaint(*this));
}

TKJuce_Slider::~TKJuce_Slider()
{
    // The repaint filter listens to this slider: it goes while the slider is whole.
    setCachedComponentImage(nullptr);
    stopTimer();
    tempoModeListener.detach();
    // Ends the gesture of a macro-amount drag still in progress.
    macroDragNotification.reset();
    macroGUIState.removeListener(this);
}

void TKJuce_Slider::setValueTreeState(juce::AudioProcessorValueTreeState* tree)
{
    valueTreeState = tree;
}

void TKJuce_Slider::setModifier(Modifiers m, ModifierTest& test)
{
    switch (m)
    {
    case cmdCtrl:
        test = [](const juce::ModifierKeys& mods) { return mods.isCommandDown(); };
        break;
    case rightClick:
        test = [](const juce::ModifierKeys& mods) { return mods.isRightButtonDown(); };
        break;
    case alt:
        test = [](const juce::ModifierKeys& mods) { return mods.isAltDown(); };
        break;
    default:
        break;
    }
}

juce::ModifierKeys TKJuce_Slider::currentModifiers() const
{
    return modifierSource ? modifierSource() : juce::ModifierKeys::getCurrentModifiersRealtime();
}

void TKJuce_Slider::setIsTimebaseSlider(bool, std::vector<float> beats, bool followTempoMode)
{
    isTimebaseSlider = true;
    beatValues = std::move(beats);
    followsTempoMode = followTempoMode;
    if (followTempoMode && valueTreeState != nullptr)
        if (auto* mode = valueTreeState->getParameter(ParamIDs::DontTrackHostTempo))
            tempoModeListener.attachToParameter(
                mode, [this](float value) { setFollowsHostTempo(value == 0.0f); }, true);
    setScrollWheelEnabled(false);
}

void TKJuce_Slider::setFollowsHostTempo(bool follows)
{
    // Only the drags that follow snap: the value stays where it is until the user asks for a beat value
    // (snapToBeatValue). An editor that opens, a host that switches the mode, a project that comes back
    // move no value.
    followsHostTempo = follows;
}

void TKJuce_Slider::snapToBeatValue()
{
    if (!isTimebaseSlider || !followsHostTempo)
        return;
    // An undo or redo gives back the values of its step, snapped as they were then.
    if (auto* undoManager = valueTreeState != nullptr ? EditHistory::undoManagerOf(*valueTreeState) : nullptr;
        undoManager != nullptr && undoManager->isPerformingUndoRedo())
        return;
    // A project gives back the values it saved, on a beat or not: neither its end nor a tempo mode it
    // switches back on (which reaches this slider after the restore when the host restored on a thread of
    // its own) moves them.
    if (valueTreeState != nullptr)
        if (const auto* owner = dynamic_cast<const Zorvan3AudioProcessor*>(&valueTreeState->processor);
            owner != nullptr && owner->isRestoringProject())
            return;

    // The parameter's own value: a change made on another thread may not have reached the slider yet, and
    // snapping the slider's older value would write that back over it.
    auto* parameter = valueTreeState != nullptr ? valueTreeState->getParameter(getName()) : nullptr;
    if (parameter != nullptr)
    {
        // A locked parameter keeps its value, and its slider keeps showing it.
        if (isParameterLocked(parameter))
            return;
        setValue(parameter->convertFrom0to1(parameter->getValue()), juce::dontSendNotification);
    }
    // The snapped value reaches the parameter through the attachment at once, and so the undo history's
    // present step: that of the click that made the slider follow the tempo, or of the patch selection.
    setValue(snapValue(getValue(), absoluteDrag), juce::sendNotificationSync);
}

void TKJuce_Slider::setMacroGUIState(juce::ValueTree& state)
{
    // A handle of our own: the panel that owns the state may go first.
    macroGUIState.removeListener(this);
    macroGUIState = state;
    macroGUIState.addListener(this);
}

void TKJuce_Slider::setThumbImage(juce::Image image)
{
    thumbImage = std::move(image);
    repaint();
}

void TKJuce_Slider::setLfoModDepth(float depth)
{
    lfoModDepth = depth;
    updateModulatedPosition();
}

void TKJuce_Slider::setEnvModAmount(float amount)
{
    envModAmount = std::abs(amount);
    updateModulatedPosition();
}

void TKJuce_Slider::updateModulatedPosition()
{
    // Listeners also report values that stay (a mapping tree replaced by an equal one at every load):
    // only a range that moves is drawn again.
    const auto depth = juce::jlimit(0.0f, 1.0f, lfoModDepth + envModAmount);
    if (depth == modulationDepth)
        return;
    modulationDepth = depth;
    repaint();
}

void TKJuce_Slider::setMacroAssigned(int macroIndex, bool assigned)
{
    if (!juce::isPositiveAndBelow(macroIndex, numMacros) ||
        macroAssigned[static_cast<size_t>(macroIndex)] == assigned)
        return;
    macroAssigned[static_cast<size_t>(macroIndex)] = assigned;
    repaint();
}

void TKJuce_Slider::setMacroAmount(int macroIndex, float amount)
{
    if (!juce::isPositiveAndBelow(macroIndex, numMacros) ||
        macroAmount[static_cast<size_t>(macroIndex)] == amount)
        return;
    macroAmount[static_cast<size_t>(macroIndex)] = amount;
    repaint();
}

bool TKJuce_Slider::hasMacroAssignment() const
{
    for (const auto assigned : macroAssigned)
        if (assigned)
            return true;
    return false;
}

float TKJuce_Slider::getTotalMacroAmount() const
{
    float sum = 0.0f;
    for (const auto amount : macroAmount)
        sum += amount;
    return sum;
}

TK_MacroProcessorParameter* TKJuce_Slider::getMacro(int macroIndex) const
{
    if (valueTreeState == nullptr || !juce::isPositiveAndBelow(macroIndex, numMacros))
        return nullptr;
    return dynamic_cast<TK_MacroProcessorParameter*>(valueTreeState->getParameter(macroIDs[macroIndex]));
}

bool TKJuce_Slider::isMappedTo(int macroIndex) const
{
    const auto* macro = getMacro(macroIndex);
    return macro != nullptr && macro->getMapping(getName()).isValid();
}

bool TKJuce_Slider::anyMacroMapped() const
{
    for (int i = 0; i < numMacros; ++i)
        if (isMappedTo(i))
            return true;
    return false;
}

int TKJuce_Slider::macroIndexOf(const juce::String& macroID) const
{
    return macroIDs.indexOf(macroID);
}

void TKJuce_Slider::removeMacroAssignment(const juce::String& macroID)
{
    // The macro re-sends its value when the amount returns to 0, then drops the mapping, as one undo step.
    if (auto* macro = getMacro(macroIndexOf(macroID)))
        macro->removeMapping(getName());
    repaint();
}

void TKJuce_Slider::removeAllMacroAssignments()
{
    // One gesture of the user's, one undo step, however many macros let go of the parameter.
    beginUndoStep();
    for (int i = 0; i < numMacros; ++i)
        if (auto* macro = getMacro(i); macro != nullptr && isMappedTo(i))
            macro->removeMapping(getName(), false);
    repaint();
}

void TKJuce_Slider::assignToMacro(const juce::String& macroID)
{
    // The mapping moves to the macro in one undo step: undoing a drop half way would leave the parameter
    // mapped by no macro, which the user never had.
    beginUndoStep();
    for (int i = 0; i < numMacros; ++i)
        if (auto* macro = getMacro(i); macro != nullptr && isMappedTo(i))
            macro->removeMapping(getName(), false);
    if (auto* macro = getMacro(macroIndexOf(macroID)))
        macro->addMapping(getName(), false);
    repaint();
}

void TKJuce_Slider::beginUndoStep()
{
    if (auto* history = undoManager())
        history->beginNewTransaction();
}

juce::UndoManager* TKJuce_Slider::undoManager() const
{
    return valueTreeState != nullptr ? EditHistory::undoManagerOf(*valueTreeState) : nullptr;
}

void TKJuce_Slider::showCoronaForMacro(const juce::String& macroID)
{
    const auto index = macroIndexOf(macroID);
    if (macroGUIState.isValid() && index >= 0)
        macroGUIState.setProperty(coronasAreVisible, index + 1, nullptr);
}

void TKJuce_Slider::setCoronaVisible(bool visible)
{
    if (coronaVisible == visible)
        return;
    coronaVisible = visible;
    // Every patch change shows the coronas and hides them again ten seconds later: a slider that no macro
    // drives draws none either way.
    if (hasMacroAssignment() || getTotalMacroAmount() != 0.0f)
        repaint();
}

double TKJuce_Slider::dragProportion(const juce::MouseEvent& e)
{
    const auto style = getSliderStyle();
    if (style == juce::Slider::LinearVertical)
        return 1.0 - static_cast<double>(e.position.y) / juce::jmax(1, getHeight());
    if (style == juce::Slider::RotaryVerticalDrag)
        return valueToProportionOfLength(baseValue) +
               static_cast<double>(pressPosition.y - e.position.y) / juce::jmax(1, getMouseDragSensitivity());
    return 0.0;
}

void TKJuce_Slider::mouseDown(const juce::MouseEvent& e)
{
    // The press, its drag and its release are one action of the user's.
    const EditHistory::UserAction action(undoManager(), pressContinues(e));
    notePress(action);
    const auto mods = currentModifiers();
    const bool amountDrag = macroAmountModifierTest(mods);
    pressIgnored = false;

    if (getSliderStyle() == juce::Slider::LinearVertical && !amountDrag && !thumbArea.contains(e.position))
    {
        pressIgnored = true;
        if (onDragStart)
            onDragStart();
        listeners.call([this](Listener& l) { l.sliderMouseDown(this); });
        return;
    }

    steppedDrag = steppedTuneEnabled && steppedTuneModifierTest(mods);

    if (amountDrag && anyMacroMapped())
    {
        // Opens the gesture and undo transaction through the attachment.
        macroDragNotification = std::make_unique<juce::Slider::ScopedDragNotification>(*this);
        pressPosition = lastDragPosition = e.position;
        baseValue = getValue();
        lastDragProportion = getSliderStyle() == juce::Slider::RotaryVerticalDrag
                                 ? valueToProportionOfLength(baseValue)
                                 : 1.0 - static_cast<double>(e.position.y) / juce::jmax(1, getHeight());
        return;
    }

    juce::Slider::mouseDown(e);
    listeners.call([this](Listener& l) { l.sliderMouseDown(this); });
}

void TKJuce_Slider::mouseDrag(const juce::MouseEvent& e)
{
    if (pressIgnored)
        return;
    const auto action = pressGoesOn();

    if (macroDragNotification != nullptr && macroAmountModifierTest(currentModifiers()) && anyMacroMapped())
    {
        for (int i = 0; i < numMacros; ++i)
            if (isMappedTo(i))
                showCoronaForMacro(macroIDs[i]);

        const auto proportion = dragProportion(e);
        const auto delta = static_cast<float>(proportion - lastDragProportion);
        lastDragProportion = proportion;
        for (int i = 0; i < numMacros; ++i)
            if (auto* macro = getMacro(i); macro != nullptr && isMappedTo(i))
                macro->setMappingAmount(getName(), macro->getMappingAmount(getName()) + delta);
        lastDragPosition = e.position;
        repaint();
        return;
    }

    if (macroDragNotification == nullptr && isEnabled())
        juce::Slider::mouseDrag(e);
}

void TKJuce_Slider::mouseUp(const juce::MouseEvent& e)
{
    const auto action = pressEnds();
    steppedDrag = false;
    if (pressIgnored)
    {
        pressIgnored = false;
        if (onDragEnd)
            onDragEnd();
        return;
    }
    if (macroDragNotification != nullptr)
    {
        macroDragNotification.reset();
        return;
    }
    juce::Slider::mouseUp(e);
}

void TKJuce_Slider::mouseDoubleClick(const juce::MouseEvent& e)
{
    const auto action = doubleClickEdit();
    if (macroAmountModifierTest(currentModifiers()))
    {
        removeAllMacroAssignments();
        return;
    }
    if (isEnabled())
        juce::Slider::mouseDoubleClick(e);
}

void TKJuce_Slider::modifierKeysChanged(const juce::ModifierKeys& mods)
{
    if (!macroGUIState.isValid() || !isMouseOver())
        return;
    for (int i = 0; i < numMacros; ++i)
    {
        if (isMappedTo(i))
        {
            macroGUIState.setProperty(coronasAreVisible, i + 1, nullptr);
            return;
        }
    }
    if (!macroAmountModifierTest(mods))
        macroGUIState.setProperty(coronasAreVisible, 0, nullptr);
}

void TKJuce_Slider::focusGained(FocusChangeType cause)
{
    if (cause == focusChangedByMouseClick)
        selectAsLearnTarget(getName());
}

void TKJuce_Slider::focusLost(FocusChangeType cause)
{
    if (cause == focusChangedByMouseClick)
        repaint();
}

double TKJuce_Slider::snapValue(double attemptedValue, DragMode)
{
    if (steppedDrag)
        return std::round(attemptedValue);
    if (isTimebaseSlider && followsHostTempo && !beatValues.empty() && !currentModifiers().isShiftDown())
        return ::snapToNearestTableValue(beatValues, static_cast<float>(attemptedValue));
    return attemptedValue;
}

void TKJuce_Slider::itemDragEnter(const SourceDetails& details)
{
    showCoronaForMacro(details.description.toString());
    dropBlink = true;
    repaint();
}

void TKJuce_Slider::itemDragExit(const SourceDetails&)
{
    dropBlink = false;
    repaint();
}

void TKJuce_Slider::itemDropped(const SourceDetails& details)
{
    // A macro dropped on the slider maps it: an action of the user's.
    const EditHistory::UserAction action(undoManager());
    dropBlink = true;
    startTimer(blinkIntervalMs);

    const auto index = macroIndexOf(details.description.toString());
    if (index >= 0 && !isMappedTo(index))
    {
        assignToMacro(macroIDs[index]);
        listeners.call([this](Listener& l) { l.sliderMacroAssigned(this); });
    }
    setCoronaVisible(true);
    repaint();
}

void TKJuce_Slider::valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property)
{
    if (property != coronasAreVisible)
        return;
    const int v = tree.getProperty(property, 0);
    if (v == 0)
        setCoronaVisible(false);
    else if (v == 5)
        setCoronaVisible(true);
    else if (v >= 1 && v <= numMacros)
        setCoronaVisible(isMappedTo(v - 1));
}

void TKJuce_Slider::timerCallback()
{
    if (blinkCount > 4 || isMouseButtonDown())
    {
        endBlink();
    }
    else
    {
        ++blinkCount;
        dropBlink = !dropBlink;
    }
    repaint();
}

void TKJuce_Slider::endBlink()
{
    stopTimer();
    dropBlink = false;
    blinkCount = 0;
}
