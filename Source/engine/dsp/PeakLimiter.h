#pragma once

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
        const float v = abs(y * 0.25f) - level;
        if (v > 0.0f)
        {
            holdCounter = holdLength;
            level += v * attackCoefficient;
        }
        else if (holdCounter <= 0)
        {
            level += v * releaseCoefficient;
        }
        else
        {
            holdCounter -= 1;
        }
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
    static float abs(float x) { return x < 0.0f ? -x : x; }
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
