/*
 * Scales the modulation by a fixed ratio, applies it to the value by one of three rules and clamps
 * the result.
 */
#include "XModCombiner.h"

#include <cmath>

XModCombiner::XModCombiner(XModParameterType typeToUse, int numerator, int denominator)
    : type(typeToUse)
    , depthRatio(static_cast<float>(numerator) / static_cast<float>(denominator))
{
}

float XModCombiner::combine(float value, float modulation, float rangeStart, float rangeEnd) const
{
    const float offset = depthRatio * modulation;
    float result;
    switch (type)
    {
    // An offset of 1 doubles the value and -1 halves it.
    case XModParameterType::Exponential:
        result = value * std::exp2(offset);
        break;
    case XModParameterType::Proportional:
        result = value * (1.0f + offset);
        break;
    case XModParameterType::Additive:
    default:
        result = value + offset;
        break;
    }
    if (rangeStart > result)
        return rangeStart;
    // NaN fails both comparisons and so ends as rangeEnd; testing result > rangeEnd instead would
    // let it through.
    return result < rangeEnd ? result : rangeEnd;
}
