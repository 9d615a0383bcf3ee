#pragma once

#include "TK_SoftClip.h"

namespace dsp
{

/**
    The distortion's arctangent shaper, f(x) = atan(1.8 x) x 2/pi, run with antiderivative anti-aliasing:
    each output is the mean of the curve between the previous input and this one,
    (F(x) - F(p)) / (x - p), which removes most of the aliasing a plain curve would fold back; where the
    two inputs lie closer than the tolerance the curve at their midpoint stands in for the quotient, whose
    division would lose its precision. Each output is scaled by 1.8.

    One instance per channel: it remembers the previous input and its antiderivative. Audio thread.
*/
class TK_Arctan final : public TK_SoftClip
{
public:
    static constexpr double twoOverPi = 0.6366197723675814;
    static constexpr double tolerance = 1.0e-5;

    double curve(double x) const override { return curveOf(x); }
    double antiderivative(double x) const override { return antiderivativeOf(x); }

    static double curveOf(double x);
    static double antiderivativeOf(double x);

    /** One anti-aliased sample. */
    float process(float x);

    /** n samples in place. */
    void processBlock(float* samples, int n);

    /** frames pairs of samples in place, left and right alternating, each channel through its own shaper. */
    static void processInterleaved(TK_Arctan& left, TK_Arctan& right, float* samples, int frames);

    /** Forgets the previous input. */
    void reset();

private:
    double previousInput = 0.0;
    double previousAntiderivative = 0.0;
};

} // namespace dsp
