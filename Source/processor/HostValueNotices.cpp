#include "processor/HostValueNotices.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>

class HostValueNotices::Gate : public juce::AudioProcessorListener
{
public:
    Gate(juce::AudioProcessorListener& listener, std::function<bool()> changeUnderWay, int numParameters)
        : wrapped(listener)
        , underWay(std::move(changeUnderWay))
        , changed(static_cast<size_t>(juce::jmax(0, numParameters)))
    {
    }

    void audioProcessorParameterChanged(juce::AudioProcessor* processor, int index, float value) override
    {
        if (underWay())
        {
            if (juce::isPositiveAndBelow(index, static_cast<int>(changed.size())))
                changed[static_cast<size_t>(index)] = true;
            return;
        }
        wrapped.audioProcessorParameterChanged(processor, index, value);
    }

    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor* processor, int index) override
    {
        if (!underWay())
            wrapped.audioProcessorParameterChangeGestureBegin(processor, index);
    }

    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor* processor, int index) override
    {
        if (!underWay())
            wrapped.audioProcessorParameterChangeGestureEnd(processor, index);
    }

    void audioProcessorChanged(juce::AudioProcessor* processor, const ChangeDetails& details) override
    {
        wrapped.audioProcessorChanged(processor, details);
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
{
}

HostValueNotices::~HostValueNotices()
{
    cancelPendingUpdate();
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
    const juce::ScopedLock sl(gatesLock);
    for (auto it = gates.begin(); it != gates.end(); ++it)
        if (&(*it)->wrapped == listener)
        {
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
    if (componentHandler != nullptr)
        componentHandler->release();
    componentHandler = handler;
}

void HostValueNotices::changeApplied()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr || mm->isThisTheMessageThread())
        tellHosts();
    else
        triggerAsyncUpdate();
}

void HostValueNotices::handleAsyncUpdate()
{
    tellHosts();
}

void HostValueNotices::tellHosts()
{
    cancelPendingUpdate();
    std::vector<std::pair<juce::AudioProcessorListener*, std::vector<int>>> told;
    {
        const juce::ScopedLock sl(gatesLock);
        retired.clear();
        for (auto& gate : gates)
            if (auto changed = gate->takeChanged(); !changed.empty())
                told.emplace_back(&gate->wrapped, std::move(changed));
    }
    if (held)
        return;
    bool displayUpdate = false;
    for (const auto& [listener, changed] : told)
        if (!tellVst3Controller(*listener, changed))
            displayUpdate = true;
    if (displayUpdate)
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
