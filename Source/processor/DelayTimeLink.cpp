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
    patchManager.removeListener(this);
    for (auto* p : {left, right, sync})
        p->removeListener(this);
}

bool DelayTimeLink::isHolding() const
{
    return !loading.load() && sync->getValue() >= 0.5f;
}

void DelayTimeLink::patchLoadStarting(TKJuce_UniversalPatchManager&)
{
    loading = true;
}

void DelayTimeLink::patchChanged(TKJuce_UniversalPatchManager&)
{
    loading = false;
}

void DelayTimeLink::parameterValueChanged(int parameterIndex, float normalisedValue)
{
    if (!isHolding())
        return;

    if (parameterIndex == sync->getParameterIndex())
        copy(*right, left->getValue());
    else if (parameterIndex == left->getParameterIndex())
        copy(*right, normalisedValue);
    else if (parameterIndex == right->getParameterIndex())
        copy(*left, normalisedValue);
}

void DelayTimeLink::copy(juce::RangedAudioParameter& to, float normalisedValue)
{
    // The copy comes back through this listener once; it finds both times equal and stops there.
    if (to.getValue() == normalisedValue || copying.exchange(true))
        return;
    to.setValueNotifyingHost(normalisedValue);
    copying = false;
}
