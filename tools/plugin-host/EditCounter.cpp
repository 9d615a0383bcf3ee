/*
 * Listens to a set of parameters, tallies their value reports and gestures in atomics while armed,
 * and works out the total on request.
 */
#include "EditCounter.h"

#include <limits>

namespace host
{
EditCounter::EditCounter(const juce::Array<juce::AudioProcessorParameter*>& parametersToWatch, bool vst3Host)
    : parameters(parametersToWatch)
    , reports(static_cast<size_t>(parametersToWatch.size()))
    , isVst3Host(vst3Host)
{
    for (int i = 0; i < parameters.size(); ++i)
    {
        // Callbacks pass the parameter's own index, which may differ from its position in the
        // list.
        slotOf[parameters[i]->getParameterIndex()] = static_cast<size_t>(i);
        parameters[i]->addListener(this);
    }
}

EditCounter::~EditCounter()
{
    for (auto* parameter : parameters)
        parameter->removeListener(this);
}

int EditCounter::edits() const
{
    // Reports of 3, 1 and 1 with two gestures give 2 + 2 + 0 + 0 = 4 for a VST3 host, otherwise 7.
    int fewest = std::numeric_limits<int>::max();
    for (const auto& count : reports)
        fewest = juce::jmin(fewest, count.load());
    int total = gestures.load();
    for (const auto& count : reports)
        total += count.load() - (isVst3Host ? fewest : 0);
    return total;
}

void EditCounter::parameterValueChanged(int index, float)
{
    if (!armed.load())
        return;
    // An unknown index is ignored, and find() never inserts, so callbacks leave the map unchanged.
    if (const auto slot = slotOf.find(index); slot != slotOf.end())
        ++reports[slot->second];
}

void EditCounter::parameterGestureChanged(int, bool)
{
    if (armed.load())
        ++gestures;
}
} // namespace host
