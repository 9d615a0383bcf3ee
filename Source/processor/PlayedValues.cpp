/*
 * Works out how far a parameter's played value can stray from its host value, in real units. The
 * others build on withMacros: modulationReach adds up the largest sizes of the LFO and envelope
 * settings, and highest passes that sum with the top of the macro range to the handle's combine
 * rule. Results are not cached, so each call reflects the offsets of that moment.
 */
#include "PlayedValues.h"

#include "engine/XModParameter.h"
#include "parameters/MacroManager.h"
#include "parameters/ParameterIDs.h"

#include <cmath>

PlayedValues::PlayedValues(const juce::AudioProcessorValueTreeState& treeToRead, const MacroManager& manager)
    : tree(treeToRead)
    , macros(manager)
{
}

juce::Range<float> PlayedValues::withMacros(const juce::String& parameterID) const
{
    const auto* parameter = tree.getParameter(parameterID);
    if (parameter == nullptr)
        return {};

    // A parameter no macro handle reaches plays at its host value.
    float lowestOffset = 0.0f;
    float highestOffset = 0.0f;
    if (const auto* handles = macros.getRegisteredHandles(parameterID))
    {
        // The first finite offset replaces the zeros instead of being compared with them: offsets
        // 0.2 and 0.3 give 0.2 to 0.3, not 0 to 0.3.
        bool first = true;
        for (const auto* handle : *handles)
        {
            const auto* ramped = dynamic_cast<const RampedParameter*>(handle);
            if (ramped == nullptr)
                continue;
            const float offset = ramped->getMacroOffset();
            if (!std::isfinite(offset))
                continue;
            lowestOffset = first ? offset : std::min(lowestOffset, offset);
            highestOffset = first ? offset : std::max(highestOffset, offset);
            first = false;
        }
    }

    const float value = parameter->getValue();
    // Offsets add in normalised units, before the conversion: a host value of 0.9 with offset 0.3
    // stops at 1.0, the end of the range.
    const auto played = [parameter, value](float offset)
    { return parameter->convertFrom0to1(juce::jlimit(0.0f, 1.0f, value + offset)); };
    return juce::Range<float>::between(played(lowestOffset), played(highestOffset));
}

// Sign is dropped because a negative depth swings as far as a positive one: -3 to 2 gives 3.
float PlayedValues::largestMagnitude(const juce::String& parameterID) const
{
    const auto range = withMacros(parameterID);
    return std::max(std::abs(range.getStart()), std::abs(range.getEnd()));
}

// Depth 0.5, amount 0.4 and sensitivity 1 reach 0.5 + 0.4 x 2 = 1.3.
float PlayedValues::modulationReach(const juce::String& parameterID) const
{
    using namespace XModSuffixes;
    // The envelope's output is its amount times a level of at most 1, scaled by (velocity - 1) x sensitivity
    // + 1 for a velocity of 0 to 2.
    return largestMagnitude(parameterID + LfoDepth) +
           largestMagnitude(parameterID + EnvAmp) * (1.0f + largestMagnitude(parameterID + EnvVelo));
}

float PlayedValues::highest(const juce::String& parameterID) const
{
    const float top = withMacros(parameterID).getEnd();

    const auto* handles = macros.getRegisteredHandles(parameterID);
    if (handles == nullptr || handles->empty())
        return top;
    // Every handle of one parameter combines by the same rule.
    const auto* modulated = dynamic_cast<const XModParameter*>(handles->front());
    if (modulated == nullptr)
        return top;
    return modulated->highestModulatedValue(top, modulationReach(parameterID));
}
