#pragma once

#include "Biquad.h"
#include "PeakLimiter.h"

namespace dsp
{

/** A linear four-pole ladder response, (s + 1)^4 + k with k = 4.05 r, factored into two
    biquads. The first carries the resonant pole pair; its output passes a cubic soft clip
    and a peak limiter before the second, so that the filter self-oscillates at a bounded
    level once k passes 4. */
class BiquadLadder
{
public:
    static constexpr float softClipLimit = 256.0f;

    BiquadLadder();

    /** The rate the biquads run at (twice the voice's rate). Recomputes the coefficients. */
    void setSampleRate(float rate);

    /** Resonance 0..1; derives both prototypes. */
    void setResonance(float r);

    /** Moves both corners to hz: exact tangent, or the polynomial one for per-sample use. */
    void setCutoff(float hz);
    void setCutoffFast(float hz);

    /** A whole block: first stage with soft clip into out, limiter, second stage, in place. */
    void process(float* out, const float* in, int n);

    /** The three recursions' state and coefficients in locals, for a loop that runs the ladder sample by
        sample beside other work (begin, then step per sample, then end): the same sums as process. */
    struct Run
    {
        Biquad::Run first;
        PeakLimiter level;
        Biquad::Run second;
    };
    Run beginRun() const noexcept { return {stage1.beginRun(), limiter, stage2.beginRun()}; }
    static float step(Run& run, float x) noexcept
    {
        constexpr float inverseScale = Biquad::softClipInverseScale(softClipLimit);
        const float clipped =
            Biquad::step(run.first, x, [](float y) { return Biquad::softClip(y, inverseScale); });
        return Biquad::step(run.second, run.level.processSample(clipped), [](float y) { return y; });
    }
    void endRun(const Run& run) noexcept
    {
        stage1.endRun(run.first);
        limiter = run.level;
        stage2.endRun(run.second);
    }

    float processSample(float x)
    {
        float y = stage1.processSampleSoftClip(x, softClipLimit);
        y = limiter.processSample(y);
        stage2.process(&y, &y, 1);
        return y;
    }

    void reset();

    /** 0 leaves the DC gain at 1 / (1 + 4.05 r); 1 would restore unity DC gain. */
    float gainCompensation = 0.0f;
    // The cotangent of the last exact setCutoff: a block-rate corner often stays where it was.
    float cotangentCutoff = -1.0f;
    double cotangentOfCutoff = 0.0;

private:
    float rate = 88200.0f;
    float cutoff = 1000.0f;
    float resonance = 0.5f;
    Biquad stage1;
    PeakLimiter limiter;
    Biquad stage2;
};

} // namespace dsp
