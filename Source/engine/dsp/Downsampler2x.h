#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace dsp
{

/** Halves the rate with a polyphase half-band IIR: one chain of allpass sections takes the
    later input sample, the other the earlier one, and their mean is the output. */
class Downsampler2xInterface
{
public:
    virtual ~Downsampler2xInterface() = default;

    /** Takes as many coefficients as the filter has (extra ones are ignored). */
    virtual void setCoefficients(const std::vector<double>& coefficients) = 0;
    virtual void setCoefficients(const float* coefficients) = 0;

    /** One output from two successive inputs (in0 the earlier). */
    virtual float processSample(float in0, float in1) = 0;

    /** out[i] from in[2i] and in[2i + 1]; out may be in (it never overtakes the input). */
    virtual void processBlock(float* out, const float* in, int numOutputs) = 0;

    virtual void clearBuffers() = 0;

    /** False while any output history value is denormal. */
    virtual bool isDenormalFree() const = 0;
};

template <int N> class Downsampler2x final : public Downsampler2xInterface
{
    static_assert(N >= 1, "a half-band filter needs at least one allpass section");

public:
    Downsampler2x() { clearBuffers(); }

    void setCoefficients(const std::vector<double>& values) override
    {
        for (int i = 0; i < N && i < static_cast<int>(values.size()); ++i)
            coefficient[static_cast<std::size_t>(i)] =
                static_cast<float>(values[static_cast<std::size_t>(i)]);
    }

    void setCoefficients(const float* values) override
    {
        for (int i = 0; i < N; ++i)
            coefficient[static_cast<std::size_t>(i)] = values[i];
    }

    float processSample(float in0, float in1) override
    {
        float path0 = in1;
        for (int j = 0; j < N; j += 2)
            path0 = section(j, path0);
        float path1 = in0;
        for (int j = 1; j < N; j += 2)
            path1 = section(j, path1);
        return (path0 + path1) * 0.5f;
    }

    void processBlock(float* out, const float* in, int numOutputs) override
    {
        Run run = beginRun();
        for (int i = 0; i < numOutputs; ++i)
            out[i] = step(run, in[2 * i], in[2 * i + 1]);
        endRun(run);
    }

    /** The coefficients and state in locals, for a loop that decimates sample by sample beside other work
        (begin, then step per output, then end): through an output pointer the compiler would otherwise
        have to store and reload the state every sample. The sums are those of processSample. */
    struct Run
    {
        std::array<float, static_cast<std::size_t>(N)> c, xh, yh;
    };
    Run beginRun() const noexcept { return {coefficient, inputHistory, outputHistory}; }
    /** One output from two successive inputs (in0 the earlier). */
    static float step(Run& run, float in0, float in1) noexcept
    {
        float path0 = in1;
        float path1 = in0;
        for (std::size_t j = 0; j < static_cast<std::size_t>(N); j += 2)
        {
            const float y = (path0 - run.yh[j]) * run.c[j] + run.xh[j];
            run.xh[j] = path0;
            run.yh[j] = y;
            path0 = y;
        }
        for (std::size_t j = 1; j < static_cast<std::size_t>(N); j += 2)
        {
            const float y = (path1 - run.yh[j]) * run.c[j] + run.xh[j];
            run.xh[j] = path1;
            run.yh[j] = y;
            path1 = y;
        }
        return (path0 + path1) * 0.5f;
    }
    void endRun(const Run& run) noexcept
    {
        inputHistory = run.xh;
        outputHistory = run.yh;
    }

    void clearBuffers() override
    {
        inputHistory.fill(0.0f);
        outputHistory.fill(0.0f);
    }

    bool isDenormalFree() const override
    {
        for (float y : outputHistory)
        {
            std::uint32_t bits;
            std::memcpy(&bits, &y, sizeof bits);
            const bool zeroExponent = (bits & 0x7f800000u) == 0;
            if (zeroExponent && bits != 0)
                return false;
        }
        return true;
    }

    float getCoefficient(int i) const { return coefficient[static_cast<std::size_t>(i)]; }

private:
    // A first-order allpass in z^-2 of the high rate, which is z^-1 here.
    float section(int j, float x)
    {
        const auto s = static_cast<std::size_t>(j);
        const float y = (x - outputHistory[s]) * coefficient[s] + inputHistory[s];
        inputHistory[s] = x;
        outputHistory[s] = y;
        return y;
    }

    std::array<float, static_cast<std::size_t>(N)> coefficient{};
    std::array<float, static_cast<std::size_t>(N)> inputHistory{};
    std::array<float, static_cast<std::size_t>(N)> outputHistory{};
};

} // namespace dsp
