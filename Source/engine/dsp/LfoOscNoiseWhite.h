#pragma once

#include "LfoOscMath.h"
#include "LfoOscPhasor.h"

#include <cstdint>

namespace dsp
{

/** A new uniform random value in -1..1 at every advance, held until the next one: one
    value per control sub-block, whatever the period. */
class LfoOscNoiseWhite : public LfoOscPhasor
{
public:
    void advance(int numSamples) override
    {
        advancePhase(numSamples);
        seed = lfomath::nextRandom(seed);
        value = static_cast<float>(seed) * 9.31322574615478515625e-10f - 1.0f;
    }
    float getValue() const override { return value; }
    void reset() override
    {
        seed = 1;
        value = 0.0f;
    }

private:
    std::int32_t seed = 1;
    float value = 0.0f;
};

} // namespace dsp
