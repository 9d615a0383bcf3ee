#include "processor/WholeStateCache.h"

#include "patches/PatchIdentifiers.h"

#include <cstring>

WholeStateCache::WholeStateCache(juce::AudioProcessorValueTreeState& parameterTree)
    : tree(parameterTree)
{
}

void WholeStateCache::findSavedParameters()
{
    // The tree's parameters are fixed once it is built: found at the first read, kept from then on.
    for (auto* hosted : tree.processor.getParameters())
        if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*>(hosted);
            parameter != nullptr && tree.getParameter(parameter->paramID) == parameter)
            saved.push_back(parameter);
    savedFound = true;
}

namespace
{
// The part of that type the state holds equals the one given (or neither holds one).
bool samePart(const juce::ValueTree& state, const juce::Identifier& type, const juce::ValueTree& part)
{
    const auto held = state.getChildWithName(type);
    if (held.isValid() != part.isValid())
        return false;
    return !part.isValid() || held.isEquivalentTo(part);
}
} // namespace

bool WholeStateCache::keptStateHolds(const std::vector<float>& values, const juce::ValueTree& metadata,
                                     const juce::ValueTree& macroData,
                                     const juce::ValueTree& processorData) const
{
    // Compared bit for bit: a value the parameter gives back unchanged is the one the state holds.
    if (!kept.isValid() || values.size() != keptValues.size() ||
        std::memcmp(values.data(), keptValues.data(), values.size() * sizeof(float)) != 0)
        return false;
    return samePart(kept, PatchIds::metadata, metadata) && samePart(kept, PatchIds::macro_data, macroData) &&
           (!processorData.isValid() || samePart(kept, processorData.getType(), processorData)) &&
           kept.getNumChildren() == 2 + (metadata.isValid() ? 1 : 0) + (processorData.isValid() ? 1 : 0);
}

juce::ValueTree WholeStateCache::read(const juce::Identifier& stateType, juce::ValueTree metadata,
                                      juce::ValueTree macroData, juce::ValueTree processorData)
{
    const std::lock_guard<std::mutex> guard(lock);
    if (!savedFound)
        findSavedParameters();

    std::vector<float> values(saved.size());
    for (size_t i = 0; i < saved.size(); ++i)
        values[i] = saved[i]->getValue();

    if (kept.getType() == stateType && keptStateHolds(values, metadata, macroData, processorData))
        return kept;

    // The state is made from the values just read, so that the values kept beside it are the ones it holds.
    juce::ValueTree state(stateType);
    if (metadata.isValid())
        state.appendChild(metadata, nullptr);
    juce::ValueTree data(PatchIds::parameter_data);
    for (size_t i = 0; i < saved.size(); ++i)
        data.appendChild(
            juce::ValueTree(PatchIds::PARAM, {{PatchIds::id, saved[i]->paramID},
                                              {PatchIds::value, static_cast<double>(values[i])}}),
            nullptr);
    state.appendChild(data, nullptr);
    state.appendChild(macroData, nullptr);
    if (processorData.isValid())
        state.appendChild(processorData, nullptr);

    kept = state;
    keptValues = std::move(values);
    return state;
}
