/*
 * Runs a loop between a set of switches and one parameter: a click writes to the parameter through
 * the listener, and showValue, called with the parameter's value, alone decides which switches
 * light.
 */
#include "gui/foundation/ValuedSwitchGroup.h"

ValuedSwitchGroup::~ValuedSwitchGroup()
{
    detach();
}

void ValuedSwitchGroup::detach()
{
    listener.detach();
    for (auto* member : members)
        member->imageSwitch.onClick = nullptr;
    members.clear();
}

void ValuedSwitchGroup::attach(juce::RangedAudioParameter& parameter,
                               std::vector<ValuedOnOffSwitch*> switches, juce::UndoManager* undoManager)
{
    // Must come before members is replaced, or the old switches would keep click handlers into
    // this group.
    detach();
    members = std::move(switches);
    undo = undoManager;
    for (auto* member : members)
    {
        // A click only asks for the value; the parameter's answer sets every switch.
        member->imageSwitch.setClickingTogglesState(false);
        member->imageSwitch.onClick = [this, member] { switchClicked(*member); };
    }
    listener.attachToParameter(
        &parameter, [this](float v) { showValue(v); }, true);
}

void ValuedSwitchGroup::showValue(float plainValue)
{
    const auto chosen = juce::roundToInt(plainValue);
    // Without a notification, so lighting a switch can't act like another click and set the
    // parameter again.
    for (auto* member : members)
        member->imageSwitch.setToggleState(member->value == chosen, juce::dontSendNotification);
}

void ValuedSwitchGroup::switchClicked(ValuedOnOffSwitch& clicked)
{
    listener.setValueAsCompleteGesture(static_cast<float>(clicked.value), undo);
    // A locked parameter keeps its value; the switches keep showing it.
    showValue(listener.getLastValue());
}
