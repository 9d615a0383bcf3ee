#include "gui/foundation/AsyncAudioParameterListener.h"

#include "gui/foundation/ParameterLock.h"
#include "parameters/EditHistory.h"
#include "parameters/ParameterMath.h"

namespace Tarvik
{
AsyncAudioParameterListener::~AsyncAudioParameterListener()
{
    detach();
}

void AsyncAudioParameterListener::detach()
{
    // The parameter's listener lock makes this wait for a notification in flight on another thread.
    if (parameter != nullptr)
        parameter->removeListener(this);
    // A change queued for the parameter left behind is not one of the next parameter's.
    cancelQueued();
    parameter = nullptr;
    lockFlags = nullptr;
    callback = nullptr;
}

void AsyncAudioParameterListener::attachToParameter(juce::RangedAudioParameter* parameterToFollow,
                                                    Callback newCallback, bool callNow)
{
    // Controls attach while the editor is built: on the message thread, or under its lock on a host's thread.
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    detach();

    parameter = parameterToFollow;
    lockFlags = getParameterLockFlags(parameter);
    callback = std::move(newCallback);
    if (parameter == nullptr)
        return;

    lastValue.store(valueAt(parameter->getValue()));
    parameter->addListener(this);

    if (callNow)
    {
        jassert(callback != nullptr);
        handleAsyncUpdate();
    }
}

void AsyncAudioParameterListener::setValueAsCompleteGesture(float plainValue, juce::UndoManager* undoManager)
{
    if (parameter == nullptr)
        return;

    // A control with no attachment set by the user: one action of the user's, one gesture.
    const EditHistory::UserAction action(undoManager);
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost(
        parameter->convertTo0to1(parameter->getNormalisableRange().snapToLegalValue(plainValue)));
    parameter->endChangeGesture();
}

void AsyncAudioParameterListener::deliverNowOrAsync()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        handleAsyncUpdate();
    else
        queue();
}

void AsyncAudioParameterListener::parameterValueChanged(int, float normalisedValue)
{
    if (lockFlags != nullptr && lockFlags->locked.load())
        return;

    lastValue.store(valueAt(normalisedValue));
    deliverNowOrAsync();
}

float AsyncAudioParameterListener::valueAt(float normalisedValue) const
{
    // A host may send a position between two steps of a switch or a list: the parameter holds the nearest
    // step, and so does what follows it here (a switch at 0.3 is off, not "not 0").
    return parameter_math::valueAt(parameter->getNormalisableRange(), normalisedValue,
                                   parameter->isDiscrete());
}

void AsyncAudioParameterListener::handleAsyncUpdate()
{
    // The value the parameter holds now: notifications of two threads setting it at once may arrive in the
    // other order than their stores, and the last to arrive is not always the value that stayed.
    if (parameter != nullptr && (lockFlags == nullptr || !lockFlags->locked.load()))
        lastValue.store(valueAt(parameter->getValue()));
    if (callback)
        callback(lastValue.load());
}
} // namespace Tarvik
