#pragma once

#include "LfoOscInterface.h"

namespace dsp
{

/** A sine N times slower than the period that jumps ahead by 1/N of its cycle each time a
    step counter passes a whole number. Parameter 0 sets the step rate (2^(8 p0) steps per
    period), parameter 1 the number of phase offsets N (2 at 0, 8 at 1). */
class LfoOscNPhase : public LfoOscInterface
{
public:
    LfoOscNPhase() { updateNPhase(); }

    void setSampleRate(float rate) override;
    void setPeriod(float seconds) override;
    void setPhase(double newPhase) override;
    void setParameter(int index, float value) override;
    bool hasParameter(int index) const override { return static_cast<unsigned>(index) < 2u; }
    void advance(int numSamples) override;
    float getValue() const override;
    double getPhase() const override { return phase; }
    void reset() override {}

    int getNumPhases() const { return numPhases; }

private:
    void updateNPhase();

    float sampleRate = 44100.0f;
    double phase = 0.0;
    double increment = 0.0;
    double stepCounter = 0.0;
    double stepIncrement = 0.0;
    float p0 = 0.0f;
    float p1 = 0.0f;
    float period = 1.0f;
    float stepRate = 1.0f;
    float reciprocalN = 0.5f;
    int numPhases = 2;
};

} // namespace dsp
