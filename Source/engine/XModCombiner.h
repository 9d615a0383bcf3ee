#pragma once

/** How a modulatable parameter's modulation m offsets its value v (r the depth ratio). */
enum class XModParameterType
{
    Additive = 0,    ///< v + r m
    Exponential = 1, ///< v 2^(r m)
    Proportional = 2 ///< v (1 + r m)
};

/** The combine rule of one modulatable parameter, fixed at construction, with the clamp to
    the parameter's range. */
class XModCombiner
{
public:
    /** The depth ratio is numerator / denominator in single precision. */
    XModCombiner(XModParameterType type, int numerator, int denominator);

    /** Applies the rule, then clamps to rangeStart..rangeEnd (the start wins when the range
        is inverted; a NaN result gives the range end). */
    float combine(float value, float modulation, float rangeStart, float rangeEnd) const;

    /** As combine, except that a modulation of exactly 0 passes the value unchanged and
        unclamped. */
    float modulate(float value, float modulation, float rangeStart, float rangeEnd) const
    {
        return modulation == 0.0f ? value : combine(value, modulation, rangeStart, rangeEnd);
    }

    XModParameterType getType() const { return type; }
    float getDepthRatio() const { return depthRatio; }

private:
    XModParameterType type;
    float depthRatio;
};
