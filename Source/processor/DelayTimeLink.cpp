/*
 * Splits each copy in two: the listener call notes in moved which side leads and triggers an
 * update, and handleAsyncUpdate takes the note and writes the other side. Both steps test
 * isHolding, as a load or the switch may come between them.
 */
#include "processor/DelayTimeLink.h"

#include "processor/ParameterIDs.h"

DelayTimeLink::DelayTimeLink(juce::AudioProcessorValueTreeState& parameters,
                             TKJuce_UniversalPatchManager& manager)
    : patchManager(manager)
    , left(parameters.getParameter(ParamIDs::DelayTimeL))
    , right(parameters.getParameter(ParamIDs::DelayTimeR))
    , sync(parameters.getParameter(ParamIDs::DelayTimeSync))
{
    jassert(left != nullptr && right != nullptr && sync != nullptr);
    for (auto* p : {left, right, sync})
        p->addListener(this);
    patchManager.addListener(this);
}

DelayTimeLink::~DelayTimeLink()
{
    // Listeners go first: a change arriving after the cancel could otherwise trigger a new update
    // on a dying object.
    patchManager.removeListener(this);
    for (auto* p : {left, right, sync})
        p->removeListener(this);
    cancelPendingUpdate();
}

bool DelayTimeLink::isHolding() const
{
    return !loading.load() && sync->getValue() >= 0.5f;
}

void DelayTimeLink::patchLoadStarting(TKJuce_UniversalPatchManager&)
{
    // Set before the note is cleared, so changes that follow are not noted.
    loading = true;
    moved = nothingMoved;
}

void DelayTimeLink::patchChanged(TKJuce_UniversalPatchManager&)
{
    loading = false;
}

void DelayTimeLink::parameterValueChanged(int parameterIndex, float)
{
    // The thread test comes first because copying belongs to the message thread; changes from
    // other threads during a copy are still noted.
    if (juce::MessageManager::existsAndIsCurrentThread() && copying)
        return;
    if (!isHolding())
        return;

    if (parameterIndex == sync->getParameterIndex() || parameterIndex == left->getParameterIndex())
        moved = leftMoved;
    else if (parameterIndex == right->getParameterIndex())
        moved = rightMoved;
    else
        return;
    triggerAsyncUpdate();
}

void DelayTimeLink::handleAsyncUpdate()
{
    // Several changes merge into one copy, which uses the value as it is now.
    const auto which = moved.exchange(nothingMoved);
    if (which == nothingMoved || !isHolding())
        return;

    auto& from = which == leftMoved ? *left : *right;
    auto& to = which == leftMoved ? *right : *left;
    const auto value = from.getValue();
    if (to.getValue() == value)
        return;

    const juce::ScopedValueSetter<bool> ownChange(copying, true);
    to.setValueNotifyingHost(value);
}
