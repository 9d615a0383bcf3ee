#pragma once

#include "Biquad.h"

namespace dsp
{

/** A Biquad whose prototype comes from a named shape:
    0 low-pass (p1 = Q), 1 high-pass (p1 = Q), 2 peak (p1 = gain, p2 = Q),
    3 band-pass (p1 = gain, p2 = Q). Other shape numbers keep the prototype. */
class ShapedBiquad : public Biquad
{
public:
    enum Shape
    {
        lowPass = 0,
        highPass = 1,
        peak = 2,
        bandPass = 3
    };

    ShapedBiquad() { updateShape(); }

    void setShape(int newShape, float newP1, float newP2);

    /** Derives the prototype from shape, p1 and p2, then the digital coefficients. */
    void updateShape();

    int shape = peak;
    float p1 = 1.0f;
    float p2 = 1.0f;
};

} // namespace dsp
