#pragma once

#include <cmath>

namespace dsp
{

/** Tracks a quarter of the signal's magnitude with separate attack, hold and release, and
    divides the signal by that level whenever it exceeds 1: a signal stays below about 4 in
    magnitude, however hard a self-oscillating filter drives it. */
class PeakLimiter
{
public:
    PeakLimiter();

    /** Rates and times in seconds; each change recomputes the coefficients. */
    void setSampleRate(float rate);
    void setTimes(float attackSeconds, float holdSeconds, float releaseSeconds);

    float processSample(float y)
    {
        // Selects instead of branches: the signal's own peaks and zero crossings decide them, and a
        // mispredicted branch would stall the filter recursions this runs beside. The sums are the same.
        const float v = std::fabs(y * 0.25f) - level;
        const bool rising = v > 0.0f;
        const bool releasing = !rising && holdCounter <= 0;
        const float moved = level + v * (rising ? attackCoefficient : releaseCoefficient);
        level = rising || releasing ? moved : level;
        holdCounter = rising ? holdLength : (releasing ? holdCounter : holdCounter - 1);
        return level > 1.0f ? y / level : y;
    }

    void process(float* block, int n)
    {
        // A copy in locals for the loop: the block pointer could otherwise alias the state.
        PeakLimiter local = *this;
        for (int i = 0; i < n; ++i)
            block[i] = local.processSample(block[i]);
        level = local.level;
        holdCounter = local.holdCounter;
    }

    void reset();

    float getLevel() const { return level; }

private:
    void updateCoefficients();

    float sampleRate = 44100.0f;
    float attackTime = 0.005f;
    float holdTime = 0.02f;
    float releaseTime = 0.25f;
    float level = 0.0f;
    float attackCoefficient = 1.0f;
    float releaseCoefficient = 1.0f;
    int holdLength = 0;
    int holdCounter = 0;
};

} // namespace dsp
