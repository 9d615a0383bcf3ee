#pragma once

namespace dsp
{

/** One second-order section in direct form I, designed from an analog prototype

        H(s) = (B0 + B1 s + B2 s^2) / (A0 + A1 s + A2 s^2)

    with s normalised to the corner frequency, by the bilinear transform prewarped at the
    corner. Plain value type without virtual functions; audio thread only. */
class Biquad
{
public:
    Biquad() = default;

    void setSampleRate(float rate) { sampleRate = rate; }
    void setFrequency(float hz) { frequency = hz; }
    float getSampleRate() const { return sampleRate; }
    float getFrequency() const { return frequency; }

    void setPrototype(float numerator0, float numerator1, float numerator2, float denominator0,
                      float denominator1, float denominator2);

    /** Bilinear transform with the exact tangent. */
    void updateCoefficients();
    /** The exact tangent's cotangent that updateCoefficients uses, and that update for a cotangent
        already known (two sections at one corner need only one tangent). */
    double getCotangent() const;
    void updateCoefficientsWithCotangent(double k) { computeFromCotangent(k); }
    /** The same with the polynomial tangent, for corners that move every sample. */
    void updateCoefficientsFast();

    /** Filters n samples; out may be in. The state carries over between calls. */
    void process(float* out, const float* in, int n);
    /** As process, with a cubic soft clip y (1 - y^2 / (6 limit^2)) on every output; the
        clipped value is what the recursion sees. */
    void processSoftClip(float* out, const float* in, int n, float limit);
    float processSampleSoftClip(float x, float limit);

    /** The history and coefficients in locals, for a loop that runs this section sample by sample beside
        other work (begin, then step per sample, then end): the same sums as process. */
    struct Run
    {
        float x1, x2, y1, y2;
        float b0, b1, b2, a1, a2;
    };
    Run beginRun() const noexcept
    {
        const int older = newest ^ 1;
        return {inputHistory[newest],
                inputHistory[older],
                outputHistory[newest],
                outputHistory[older],
                b0,
                b1,
                b2,
                a1,
                a2};
    }
    /** One sample; shape acts on the sum before the recursion sees it. */
    template <typename Shape> static float step(Run& run, float x, Shape shape) noexcept
    {
        const float y =
            shape(run.b0 * x + run.b1 * run.x1 + run.b2 * run.x2 - run.a1 * run.y1 - run.a2 * run.y2);
        run.x2 = run.x1;
        run.x1 = x;
        run.y2 = run.y1;
        run.y1 = y;
        return y;
    }
    void endRun(const Run& run) noexcept
    {
        const int older = newest ^ 1;
        inputHistory[newest] = run.x1;
        inputHistory[older] = run.x2;
        outputHistory[newest] = run.y1;
        outputHistory[older] = run.y2;
    }
    /** The soft clip of processSoftClip, for the inverse of 6 limit^2: a multiply where a division would
        stand in the chain of the recursion that runs it, at the same values (the reference renders match
        to the bit). */
    static constexpr float softClip(float y, float inverseScale) noexcept
    {
        return y * (1.0f - y * y * inverseScale);
    }
    static constexpr float softClipInverseScale(float limit) noexcept
    {
        return 1.0f / (6.0f * limit * limit);
    }

    void reset();

    /** The prototype's normalised frequency of x: tan(pi x / fs) / tan(pi f / fs). */
    float prewarpRatio(float x) const;

    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    int valid = 0;

    float B0 = 1.0f, B1 = 2.0f, B2 = 1.0f;
    float A0 = 1.0f, A1 = 2.0f, A2 = 1.0f;

private:
    void computeFromCotangent(double k);
    float filterSample(float x);
    template <typename Shape> void processWith(float* out, const float* in, int n, Shape shape);
    void pushHistory(float x, float y);

    float inputHistory[2] = {0.0f, 0.0f};
    float outputHistory[2] = {0.0f, 0.0f};
    int newest = 0;

    float sampleRate = 44100.0f;
    float frequency = 1000.0f;
};

} // namespace dsp
