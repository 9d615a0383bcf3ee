/*
 * Turns sample rate and period into a phase step and accumulates it, wrapping at one cycle. A
 * subclass that overrides advance has to call advancePhase itself to keep the phase moving.
 */
#pragma once

#include "LfoOscInterface.h"

namespace dsp
{

/** Common state of the shapes that are a plain function of one phase accumulator. */
class LfoOscPhasor : public LfoOscInterface
{
public:
    void setSampleRate(float rate) override
    {
        sampleRate = rate;
        updateIncrement();
    }
    void setPeriod(float seconds) override
    {
        period = seconds;
        updateIncrement();
    }
    void setPhase(double newPhase) override { phase = newPhase; }
    void setParameter(int, float) override {}
    bool hasParameter(int) const override { return false; }
    void advance(int numSamples) override { advancePhase(numSamples); }
    double getPhase() const override { return phase; }
    void reset() override {}

protected:
    // Cycles per sample, so the product must be nonzero: 44100 Hz and 2 s give 1/88200.
    void updateIncrement() { increment = 1.0 / static_cast<double>(sampleRate * period); }

    void advancePhase(int numSamples)
    {
        phase += numSamples * increment;
        // Drops every whole cycle at once, so long blocks wrap too: 2.25 becomes 0.25.
        if (phase >= 1.0)
            phase -= static_cast<double>(static_cast<long long>(phase));
    }

    double phase = 0.0;
    double increment = 1.0 / 44100.0;
    float sampleRate = 44100.0f;
    float period = 1.0f;
};

} // namespace dsp
