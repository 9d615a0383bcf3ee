/*
 * Turns a shape number and two parameters into the base Biquad's prototype; fields written
 * directly need updateShape afterwards.
 */
#include "ShapedBiquad.h"

namespace dsp
{

void ShapedBiquad::setShape(int newShape, float newP1, float newP2)
{
    shape = newShape;
    p1 = newP1;
    p2 = newP2;
    updateShape();
}

void ShapedBiquad::updateShape()
{
    switch (shape)
    {
    case lowPass:
        setPrototype(1.0f, 0.0f, 0.0f, 1.0f, 1.0f / p1, 1.0f);
        break;
    case highPass:
        setPrototype(0.0f, 0.0f, 1.0f, 1.0f, 1.0f / p1, 1.0f);
        break;
    case peak:
        // The two middle terms differ by the factor p1, so p1 = 1 leaves the signal flat.
        setPrototype(1.0f, p1 / p2, 1.0f, 1.0f, 1.0f / p2, 1.0f);
        break;
    case bandPass:
        setPrototype(0.0f, p1 / p2, 0.0f, 1.0f, 1.0f / p2, 1.0f);
        break;
    default:
        break;
    }
    updateCoefficients();
}

} // namespace dsp
