#pragma once

#include "gui/foundation/AsyncAudioParameterListener.h"
#include "gui/foundation/AttachedImageSwitch.h"

#include <vector>

/**
    Switches that together choose one value of a parameter: each switch carries its value, the one whose
    value the parameter holds is on. A click on a switch sets the parameter to its value as one host gesture
    and one undo step; the parameter's changes (automation, patches, undo) turn the matching switch on.
*/
class ValuedSwitchGroup
{
public:
    ValuedSwitchGroup() = default;
    ~ValuedSwitchGroup();

    /** The switches must outlive the group or be detached first; each keeps its value. */
    void attach(juce::RangedAudioParameter& parameter, std::vector<ValuedOnOffSwitch*> switches,
                juce::UndoManager* undoManager);
    void detach();

    /** Shows the parameter's present value. */
    void showValue(float plainValue);

private:
    void switchClicked(ValuedOnOffSwitch& clicked);

    Tarvik::AsyncAudioParameterListener listener;
    std::vector<ValuedOnOffSwitch*> members;
    juce::UndoManager* undo = nullptr;

    JUCE_DECLARE_NON_COPYABLE(ValuedSwitchGroup)
};
