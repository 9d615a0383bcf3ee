#include "processor/HostValueNotices.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <utility>

namespace zorvan_vst2
{
// The VST2 declarations the framework's wrapper and host are built with (its own namespace, as there).
#include "../../cmake/vst2/pluginterfaces/vst2.x/aeffectx.h"
} // namespace zorvan_vst2

class HostValueNotices::Gate : public juce::AudioProcessorListener
{
public:
    Gate(juce::AudioProcessorListener& listener, std::function<bool()> changeUnderWay, int numParameters)
        : wrapped(listener)
        , underWay(std::move(changeUnderWay))
        , changed(static_cast<size_t>(juce::jmax(0, numParameters)))
    {
    }

    void audioProcessorParameterChanged(juce::AudioProcessor* source, int index, float value) override
    {
        if (underWay())
        {
            if (juce::isPositiveAndBelow(index, static_cast<int>(changed.size())))
                changed[static_cast<size_t>(index)] = true;
            return;
        }
        wrapped.audioProcessorParameterChanged(source, index, value);
    }

    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor* source, int index) override
    {
        if (!underWay())
            wrapped.audioProcessorParameterChangeGestureBegin(source, index);
    }

    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor* source, int index) override
    {
        if (!underWay())
            wrapped.audioProcessorParameterChangeGestureEnd(source, index);
    }

    void audioProcessorChanged(juce::AudioProcessor* source, const ChangeDetails& details) override
    {
        wrapped.audioProcessorChanged(source, details);
    }

    std::vector<int> takeChanged()
    {
        std::vector<int> indices;
        for (size_t i = 0; i < changed.size(); ++i)
            if (changed[i].exchange(false))
                indices.push_back(static_cast<int>(i));
        return indices;
    }

    juce::AudioProcessorListener& wrapped;

private:
    const std::function<bool()> underWay;
    std::vector<std::atomic<bool>> changed;
};

HostValueNotices::HostValueNotices(juce::AudioProcessor& processorToUse, std::function<bool()> changeUnderWay)
    : processor(processorToUse)
    , underWay(std::move(changeUnderWay))
    // A host's threads are none of the framework's: the framework starts its threads (the private message
    // thread, pools) as its own thread objects, and a host's thread never is one of this binary's.
    , ownThread([] { return juce::Thread::getCurrentThread() != nullptr; })
{
}

HostValueNotices::~HostValueNotices()
{
    if (componentHandler != nullptr)
        componentHandler->release();
}

juce::AudioProcessorListener*
HostValueNotices::wrap(juce::AudioProcessorListener* listener,
                       const std::function<bool(juce::AudioProcessorListener*)>& hearsAll)
{
    if (listener == nullptr || hearsAll(listener))
        return listener;
    const juce::ScopedLock sl(gatesLock);
    for (auto& gate : gates)
        if (&gate->wrapped == listener)
            return gate.get();
    gates.push_back(std::make_unique<Gate>(*listener, underWay, processor.getParameters().size()));
    return gates.back().get();
}

juce::AudioProcessorListener* HostValueNotices::unwrap(juce::AudioProcessorListener* listener)
{
    Steinberg::FUnknown* dropped = nullptr;
    const juce::ScopeGuard releaseDropped{[&dropped]
                                          {
                                              if (dropped != nullptr)
                                                  dropped->release();
                                          }};
    const juce::ScopedLock sl(gatesLock);
    for (auto it = gates.begin(); it != gates.end(); ++it)
        if (&(*it)->wrapped == listener)
        {
            // A VST3 controller leaves when its host takes the instance apart, after the host withdrew its
            // component handler: nothing is told to that handler any more, and it is not kept alive. A
            // restart it queued would reach the host's instance after it is gone.
            if (dynamic_cast<Steinberg::Vst::IEditController*>(listener) != nullptr)
                dropped = std::exchange(componentHandler, nullptr);
            // The processor forgets the gate before it goes (see Zorvan3AudioProcessor::removeListener).
            retired.push_back(std::move(*it));
            gates.erase(it);
            return retired.back().get();
        }
    return listener;
}

void HostValueNotices::setComponentHandler(Steinberg::FUnknown* handler)
{
    if (handler != nullptr)
        handler->addRef();
    Steinberg::FUnknown* previous = nullptr;
    {
        const juce::ScopedLock sl(gatesLock);
        previous = std::exchange(componentHandler, handler);
    }
    if (previous != nullptr)
        previous->release();
}

void HostValueNotices::setOwnThreadCheck(std::function<bool()> isOwnThread)
{
    ownThread = std::move(isOwnThread);
}

void HostValueNotices::setVst2HostCallback(
    std::function<juce::VSTCallbackHandler::VstHostCallbackType> callback)
{
    const juce::ScopedLock sl(gatesLock);
    vst2Host = std::move(callback);
}

bool HostValueNotices::onOwnThread() const
{
    return ownThread != nullptr && ownThread();
}

void HostValueNotices::changeApplied()
{
    // Made in a host's call (a restore on its thread, or the message thread while the host's run loop drives
    // it): the host hears of it before its call returns, on its thread, as the framework's own controller
    // tells it of a component state it takes. Made on a thread the plug-in runs itself (a MIDI program
    // change or a patch load completed on the private message thread while no editor is attached): no
    // host call is under way to tell it in, so it waits for the host's next one.
    if (onOwnThread())
        kept = true;
    else
        tellHosts();
}

void HostValueNotices::hostCalls()
{
    if (kept.load() && !onOwnThread())
        tellHosts();
}

void HostValueNotices::tellHosts()
{
    kept = false;
    bool displayUpdate = false;
    std::function<juce::VSTCallbackHandler::VstHostCallbackType> vst2Notice;
    {
        // Told while the lock keeps them: a controller that leaves on the host's thread meanwhile (and the
        // component handler it leaves with) is told nothing once it has gone.
        const juce::ScopedLock sl(gatesLock);
        retired.clear();
        const bool drop = held;
        for (auto& gate : gates)
            if (auto changed = gate->takeChanged(); !changed.empty() && !drop)
                if (!tellVst3Controller(gate->wrapped, changed))
                    displayUpdate = true;
        vst2Notice = vst2Host;
    }
    if (!displayUpdate)
        return;
    // A VST2 host is told on this thread: the framework's wrapper would hand a display update over to its
    // message thread, the plug-in's own on Linux.
    if (vst2Notice != nullptr)
        vst2Notice(static_cast<juce::int32>(zorvan_vst2::audioMasterUpdateDisplay), 0, 0, nullptr, 0.0f);
    else
        processor.updateHostDisplay(juce::AudioProcessor::ChangeDetails().withParameterInfoChanged(true));
}

bool HostValueNotices::tellVst3Controller(juce::AudioProcessorListener& listener,
                                          const std::vector<int>& changed)
{
    auto* controller = dynamic_cast<Steinberg::Vst::IEditController*>(&listener);
    if (controller == nullptr)
        return false;

    // The controller lists the processor's parameters first, in the processor's order, each under the
    // parameter's name: a parameter found otherwise is left alone rather than given another's value.
    const auto& parameters = processor.getParameters();
    const auto listed = controller->getParameterCount();
    for (const int index : changed)
    {
        Steinberg::Vst::ParameterInfo info{};
        if (index >= parameters.size() || index >= listed ||
            controller->getParameterInfo(index, info) != Steinberg::kResultOk)
            continue;
        const juce::String title(
            juce::CharPointer_UTF16(reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(info.title)));
        auto* parameter = parameters[index];
        if (title != parameter->getName(128))
            continue;
        // Held as the controller's own, and told to the host by no edit (the value stands already).
        controller->setParamNormalized(info.id, static_cast<double>(parameter->getValue()));
    }
    if (componentHandler != nullptr)
        static_cast<Steinberg::Vst::IComponentHandler*>(componentHandler)
            ->restartComponent(Steinberg::Vst::kParamValuesChanged);
    return true;
}
