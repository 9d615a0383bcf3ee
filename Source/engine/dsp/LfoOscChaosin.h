#pragma once

#include "LfoOscInterface.h"

#include <cstdint>

namespace dsp
{

/** A sine whose phase is pushed by random events. After an idle time of two thirds of a
    period an event of 1/4 to 4 periods begins: either a bump of random height that pushes
    the phase and lets it fall back, or a smooth step that adds a whole extra cycle (in
    either direction). */
class LfoOscChaosin : public LfoOscInterface
{
public:
    void setSampleRate(float rate) override;
    void setPeriod(float seconds) override;
    void setPhase(double newPhase) override { phase = newPhase; }
    void setParameter(int, float) override {}
    bool hasParameter(int) const override { return false; }
    void advance(int numSamples) override;
    float getValue() const override;
    double getPhase() const override { return phase; }
    void reset() override;

    bool isInEvent() const { return active; }
    float getPhaseOffset() const { return offset; }

private:
    void updateTiming();
    void startEvent();
    std::int32_t draw();

    int idleLength = 256;
    int idleCount = 0;
    float ramp = 0.0f;
    float rampIncrement = 0.0f;
    float offset = 0.0f;
    float amplitude = 1.0f;
    double phase = 0.0;
    double increment = 1.0 / 44100.0;
    float sampleRate = 44100.0f;
    float period = 1.0f;
    std::int32_t seed = 1;
    int mode = 0;
    int sign = 0;
    bool active = false;
};

} // namespace dsp
