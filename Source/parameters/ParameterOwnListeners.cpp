/*
 * Calls a parameter's listeners directly, through member pointers to the framework's private list
 * and its lock. Each explicit instantiation of Reach defines the friend function reach for its
 * tag, and notify picks the list or the lock by the tag it passes.
 */
#include "parameters/ParameterOwnListeners.h"

namespace
{
// An explicit instantiation may name a private member; the friend it defines hands the member on.
template <typename Tag, typename Tag::type member> struct Reach
{
    friend typename Tag::type reach(Tag) { return member; }
};

struct Listeners
{
    using type = juce::Array<juce::AudioProcessorParameter::Listener*> juce::AudioProcessorParameter::*;
    friend type reach(Listeners);
};
template struct Reach<Listeners, &juce::AudioProcessorParameter::listeners>;

struct ListenerLock
{
    using type = juce::CriticalSection juce::AudioProcessorParameter::*;
    friend type reach(ListenerLock);
};
template struct Reach<ListenerLock, &juce::AudioProcessorParameter::listenerLock>;
} // namespace

void ParameterOwnListeners::notify(juce::AudioProcessorParameter& parameter, float normalised)
{
    const juce::ScopedLock lock(parameter.*reach(ListenerLock{}));
    auto& listeners = parameter.*reach(Listeners{});
    // Walking down from the end with a size-checked index lets a listener remove itself during its
    // callback: a slot that no longer exists reads as null and is skipped.
    for (int i = listeners.size(); --i >= 0;)
        if (auto* listener = listeners[i])
            listener->parameterValueChanged(parameter.getParameterIndex(), normalised);
}
