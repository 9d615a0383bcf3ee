/*
 * Couples a control and a host parameter in both directions: the control's callbacks write to the
 * parameter through the attachment, and the attachment's callback writes back into the control.
 * The flag gestureOpen decides whether a value joins the gesture in progress or forms a complete
 * one. An edit's start therefore has to be reported before its values.
 */
#include "gui/foundation/GUIAttachment.h"

GUIAttachment::GUIAttachment(juce::RangedAudioParameter* parameterToUse, TK_CustomComponent& componentToUse,
                             juce::UndoManager* undoManagerToUse, bool)
    : component(componentToUse)
    , attachment(
          *parameterToUse, [this](float value) { setComponentValue(value); }, undoManagerToUse)
    , parameter(parameterToUse)
    , undoManager(undoManagerToUse)
{
    component.setName(parameter->getParameterID());
    component.range = parameter->getNormalisableRange();
    component.defaultValue = parameter->convertFrom0to1(parameter->getDefaultValue());
    // A reading outside 0..1 is clamped before conversion, so 1.2 counts as 1; the result then
    // snaps to a value the range allows.
    component.value = component.range.snapToLegalValue(
        parameter->convertFrom0to1(juce::jlimit(0.0f, 1.0f, parameter->getValue())));
    component.addListener(this);

    // Bound while the user holds the control: the rest of that edit is one gesture too.
    if (component.isInUserEdit())
        customComponentEditStateChanged(&component, true);
}

GUIAttachment::~GUIAttachment()
{
    component.removeListener(this);
    // A binding destroyed in mid-edit still gives the host the end of its gesture.
    if (gestureOpen)
        attachment.endGesture();
}

void GUIAttachment::customComponentValueChanged(TK_CustomComponent*)
{
    // Touch and latch automation only record inside a gesture.
    if (gestureOpen)
        attachment.setValueAsPartOfGesture(component.value);
    else
        attachment.setValueAsCompleteGesture(component.value);
}

void GUIAttachment::customComponentEditStateChanged(TK_CustomComponent*, bool editStarting)
{
    // A repeated start or end is dropped, which keeps the host's begin and end calls paired.
    if (editStarting == gestureOpen)
        return;
    gestureOpen = editStarting;
    if (editStarting)
        attachment.beginGesture();
    else
        attachment.endGesture();
}

void GUIAttachment::setComponentValue(float plainValue)
{
    component.value = plainValue;
}
