/*
 * Seeds a table with every parameter's value, then overwrites an entry at each delivery, so that
 * holds can compare both.
 */
#include "DeliveredValues.h"

DeliveredValues::DeliveredValues(juce::AudioProcessor& processorToFollow)
    : processor(processorToFollow)
    , count(processorToFollow.getParameters().size())
    , delivered(std::make_unique<std::atomic<float>[]>(static_cast<size_t>(count)))
{
    const auto& parameters = processor.getParameters();
    for (int i = 0; i < count; ++i)
    {
        // Stored before listening begins, so that this cannot overwrite a newer delivery.
        delivered[static_cast<size_t>(i)].store(parameters[i]->getValue());
        parameters[i]->addListener(this);
    }
}

DeliveredValues::~DeliveredValues()
{
    const auto& parameters = processor.getParameters();
    for (int i = 0; i < juce::jmin(count, parameters.size()); ++i)
        parameters[i]->removeListener(this);
}

bool DeliveredValues::holds(const juce::AudioProcessorParameter& parameter, float normalised) const
{
    const int index = parameter.getParameterIndex();
    // Another processor's parameter may carry the same index, so the object itself is compared
    // too.
    if (!juce::isPositiveAndBelow(index, count) || processor.getParameters()[index] != &parameter)
        return false;
    // A switch handed 0.7 that reads back 1.0 does not hold 1.0: its last delivery differs.
    return parameter.getValue() == normalised && delivered[static_cast<size_t>(index)].load() == normalised;
}

void DeliveredValues::parameterValueChanged(int parameterIndex, float newValue)
{
    if (juce::isPositiveAndBelow(parameterIndex, count))
        delivered[static_cast<size_t>(parameterIndex)].store(newValue);
}
