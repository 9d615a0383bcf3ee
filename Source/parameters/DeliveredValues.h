#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

/**
    The value each host parameter of a processor last delivered to its listeners: the value the engine's
    handles took, which is not always the parameter's own value. A whole-number or switch parameter set
    between its steps reads back its nearest step while the engine was handed the value as it was set; a
    restore or a patch that brings that step must still send it, or the engine would keep the value off its
    step.

    Listens to every parameter; a delivery (on any thread, the audio thread included) is one atomic store.
*/
class DeliveredValues : private juce::AudioProcessorParameter::Listener
{
public:
    explicit DeliveredValues(juce::AudioProcessor& processor);
    ~DeliveredValues() override;

    /** Whether the parameter holds the normalised value and delivered exactly it last: sending it again
        would change nothing anywhere. Any thread. */
    bool holds(const juce::AudioProcessorParameter& parameter, float normalised) const;

private:
    void parameterValueChanged(int parameterIndex, float newValue) override;
    void parameterGestureChanged(int, bool) override {}

    juce::AudioProcessor& processor;
    int count = 0;
    std::unique_ptr<std::atomic<float>[]> delivered;

    JUCE_DECLARE_NON_COPYABLE(DeliveredValues)
};
