#pragma once

#include "LfoOscNoiseFilter.h"
#include "LfoOscPhasor.h"

#include <cstdint>

namespace dsp
{

/** Random steps through two one-pole low-passes at the LFO frequency: smoother than the
    brown noise. Not clamped. */
class LfoOscNoiseRed : public LfoOscPhasor
{
public:
    LfoOscNoiseRed();

    void setSampleRate(float rate) override;
    void setPeriod(float seconds) override;
    void advance(int numSamples) override;
    float getValue() const override { return y2; }
    void reset() override;

private:
    std::int32_t seed = 1;
    LfoNoiseFilter filter;
    float y1 = 0.0f;
    float y2 = 0.0f;
    int stepCounter = 0;
};

} // namespace dsp
