#pragma once

#include "LfoOscNoiseFilter.h"
#include "LfoOscPhasor.h"

#include <cstdint>

namespace dsp
{

/** Random steps through one one-pole low-pass at the LFO frequency. Not clamped. */
class LfoOscNoiseBrown : public LfoOscPhasor
{
public:
    LfoOscNoiseBrown();

    void setSampleRate(float rate) override;
    void setPeriod(float seconds) override;
    void advance(int numSamples) override;
    float getValue() const override { return y; }
    void reset() override;

private:
    std::int32_t seed = 1;
    LfoNoiseFilter filter;
    float y = 0.0f;
    int stepCounter = 0;
};

} // namespace dsp
