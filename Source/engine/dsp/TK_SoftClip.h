#pragma once

namespace dsp
{

/** A memoryless saturation curve together with its antiderivative, so that a shaper can run it with
    first-order antiderivative anti-aliasing. */
class TK_SoftClip
{
public:
    virtual ~TK_SoftClip() = default;

    /** The curve f(x). */
    virtual double curve(double x) const = 0;

    /** An antiderivative F(x) of the curve. */
    virtual double antiderivative(double x) const = 0;

    /** Returns x unchanged: the shaper bypassed. */
    virtual double bypass(double x) const { return x; }
};

} // namespace dsp
