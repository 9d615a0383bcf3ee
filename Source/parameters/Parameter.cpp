/*
 * Connects a host parameter to its owner's value callback. Attachment takes the parameter's
 * present value and starts listening; later changes are stored in the smoother as a target and
 * routed by calling thread, either delivered at once or pushed into one of two queues.
 */
#include "Parameter.h"

#include "AudioThread.h"
#include "ParameterIndex.h"
#include "ParameterMath.h"
#include "ParameterQueue.h"
#include "TK_ProcessorParameterBase.h"

#include <cmath>

void LinearValueSmoother::setSampleRate(float newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    // A ramp time of zero gives length 0, and next() then jumps straight to a new target. A ramp
    // under way keeps its step count.
    rampLength = static_cast<int>(sampleRate * rampTime);
}

void LinearValueSmoother::resetToTarget() noexcept
{
    // lastTarget is set too, so a change still pending finds an equal target in next() and starts
    // no ramp.
    current = lastTarget = target.load();
    stepsLeft = 0;
}

//==============================================================================
Parameter::Parameter() = default;

Parameter::~Parameter()
{
    if (hostParameter != nullptr)
        hostParameter->removeListener(this);
}

void Parameter::attachToParameter(const ParameterIndex& parameters, const juce::String& id)
{
    const auto found = parameters.findWithFlags(id);
    hostParameter = found.parameter;
    // Every handle is bound to a parameter of the layout; anything else is a programming error.
    jassert(hostParameter != nullptr);
    if (hostParameter == nullptr)
        return;

    lockable = found.flags;
    // Needed before toRealValue below, which rounds to a step according to this flag.
    stepped = hostParameter->isDiscrete();

    const auto& range = hostParameter->getNormalisableRange();
    // What a change of the parameter would deliver: the value it reads back.
    const float value = toRealValue(hostParameter->getValue());

    smoother.current = smoother.lastTarget = value;
    smoother.target.store(value);
    smoother.stepsLeft = 0;
    smoother.markChanged();

    rangeStart = range.start;
    rangeEnd = range.end;
    pending.store(true);

    // Comes last, so that no change notification meets a half-initialised handle.
    hostParameter->addListener(this);
}

void Parameter::setSampleRate(float newSampleRate)
{
    smoother.setSampleRate(newSampleRate);
}

void Parameter::resetToTarget()
{
    smoother.resetToTarget();
}

float Parameter::getNextValue()
{
    return smoother.next();
}

void Parameter::setCallbackAndID(ValueCallback callback, juce::String id)
{
    valueCallback = std::move(callback);
    // Binding happens before the handle is shared with any other thread.
    parameterID.swapWith(id);
}

juce::String Parameter::getParameterID() const
{
    return parameterID;
}

void Parameter::setQueues(ParameterQueue* first, ParameterQueue* second) noexcept
{
    firstQueue = first;
    secondQueue = second;
}

bool Parameter::isHostParameterLocked() const noexcept
{
    return lockable != nullptr && lockable->locked.load(std::memory_order_relaxed);
}

bool Parameter::isUsableNormalisedValue(float value) noexcept
{
    return !std::isnan(value);
}

float Parameter::toRealValue(float normalised) const
{
    return parameter_math::valueAt(hostParameter->getNormalisableRange(), normalised, stepped);
}

void Parameter::setTarget(float realValue) noexcept
{
    // The target is stored before the count rises. In the reverse order next() could take the new
    // count with the old target and miss the change.
    smoother.target.store(realValue);
    smoother.markChanged();
}

void Parameter::deliverFromCallingThread()
{
    // Tested first, so a change inside the audio callback is delivered at once even if that
    // callback runs on the message thread.
    if (AudioThread::isCurrent())
        processPendingChange(0.0f);
    else if (juce::MessageManager::existsAndIsCurrentThread())
        callFirstEnqueue();
    else
        callSecondEnqueue();
}

void Parameter::callFirstEnqueue()
{
    // Without a queue nothing is scheduled; the new target just stays in the smoother.
    if (firstQueue != nullptr)
        firstQueue->push(this);
}

void Parameter::callSecondEnqueue()
{
    if (secondQueue != nullptr)
        secondQueue->push(this);
}
