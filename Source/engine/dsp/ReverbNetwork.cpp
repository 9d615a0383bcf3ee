#include "ReverbNetwork.h"

#include "BlockOperations.h"

#include <algorithm>
#include <cmath>

namespace dsp
{

namespace
{
constexpr std::array<float, ReverbNetwork::numLines> baseDelays{0.007f, 0.011f, 0.013f, 0.017f,
                                                                0.019f, 0.023f, 0.029f, 0.031f};
constexpr float outputGain = 0.35f;
} // namespace

void ReverbNetwork::prepare(float sampleRate)
{
    for (auto& line : lines)
        line.prepare(sampleRate);
    radianStep = static_cast<float>(2.0 * 3.141592653589793 / static_cast<double>(sampleRate));
    const float lineSeconds = static_cast<float>(lines[0].getMaxDelay()) / lines[0].getSampleRate();
    sizeScale = std::min(1.0f, lineSeconds * 0.1f / 0.031f);
    sizeStep = 2.0f / std::max(1.0f, sizeGlideSeconds * sampleRate);
    // The damping coefficients belong to the old rate: recompute them on first use.
    highPassCutoff = lowPassCutoff = -1.0f;
    clear();
}

double ReverbNetwork::longestLineSeconds(float size)
{
    // The lines hold a second, so the size reaches its full nine-fold stretch.
    const double e = 1.0 + 9.0 * static_cast<double>(std::clamp(size, 0.0f, 2.0f));
    return static_cast<double>(*std::max_element(baseDelays.begin(), baseDelays.end())) * e;
}

void ReverbNetwork::clear()
{
    for (auto& line : lines)
        line.clear();
    highPassState = lowPassState = 0.0f;
    outputs.fill(0.0f);
    startAtTarget = true;
}

void ReverbNetwork::advanceSilent(float size, int n)
{
    if (startAtTarget)
    {
        currentSize = size;
        startAtTarget = false;
    }
    if (n <= 0)
        return;
    for (auto& line : lines)
        line.writeSilence(n);
    highPassState = lowPassState = 0.0f;
    outputs.fill(0.0f);
    if (currentSize != size)
        currentSize = glideAfter(currentSize, size, sizeStep, n);
}

float ReverbNetwork::getLoudestLineOutput() const noexcept
{
    float loudest = 0.0f;
    for (const float y : outputs)
        loudest = std::max(loudest, std::abs(y));
    return loudest;
}

float ReverbNetwork::coefficientFor(float cutoff, float step)
{
    return 1.0f - std::exp(-cutoff * step);
}

void ReverbNetwork::process(float* x, float size, const float* gains, const float* modulation, float damping,
                            float offset, int n)
{
    for (auto& line : lines)
        line.endSilence();
    if (startAtTarget)
    {
        currentSize = size;
        startAtTarget = false;
    }

    const float c = std::min(std::max(damping, -1.0f), 1.0f);
    const float high = std::max(c, 0.0f);
    const float low = std::min(1.0f, c + 1.0f);
    const float fh = 20.0f + 1980.0f * high * high;
    const float fl = 20.0f + 19980.0f * low * low;
    if (fh != highPassCutoff)
    {
        highPassCutoff = fh;
        highPassCoefficient = coefficientFor(fh, radianStep);
    }
    if (fl != lowPassCutoff)
    {
        lowPassCutoff = fl;
        lowPassCoefficient = coefficientFor(fl, radianStep);
    }

    // The lines' lengths follow the size sample by sample: a step in them would be a click.
    std::array<float, numLines> base{};
    const auto setLengths = [&]
    {
        const float e = 1.0f + 9.0f * sizeScale * currentSize;
        for (std::size_t j = 0; j < base.size(); ++j)
            base[j] = baseDelays[j] * e;
    };
    setLengths();
    // Across the whole call, and no faster than the glide allows.
    const float startSize = currentSize;
    const float distance = size - startSize;
    const float increment =
        distance == 0.0f ? 0.0f : distance / std::max(static_cast<float>(n), std::abs(distance) / sizeStep);

    for (int start = 0; start < n; start += runLength)
    {
        const int m = std::min(runLength, n - start);
        RunTable delays;
        for (int i = 0; i < m; ++i)
        {
            if (currentSize != size)
            {
                const float moved = increment * static_cast<float>(start + i + 1);
                currentSize = std::abs(moved) >= std::abs(distance) ? size : startSize + moved;
                setLengths();
            }
            const float shift = offset + modulation[start + i];
            for (std::size_t j = 0; j < numLines; ++j)
                delays[j][static_cast<std::size_t>(i)] = (j % 2 == 0) ? base[j] + shift : base[j] - shift;
        }
        processRun(x + start, gains + start, delays, m);
    }
}

void ReverbNetwork::processRun(float* x, const float* gains, const RunTable& delays, int n)
{
    // The unnormalised Hadamard rows: sums and differences in pairs, then quads, then halves.
    const auto mix = [](const std::array<float, numLines>& o)
    {
        const float s01 = o[0] + o[1], d01 = o[0] - o[1];
        const float s23 = o[2] + o[3], d23 = o[2] - o[3];
        const float s45 = o[4] + o[5], d45 = o[4] - o[5];
        const float s67 = o[6] + o[7], d67 = o[6] - o[7];
        const float a0 = s01 + s23, a1 = d01 + d23, a2 = s01 - s23, a3 = d01 - d23;
        const float b0 = s45 + s67, b1 = d45 + d67, b2 = s45 - s67, b3 = d45 - d67;
        return std::array<float, numLines>{a0 + b0, a1 + b1, a2 + b2, a3 + b3,
                                           a0 - b0, a1 - b1, a2 - b2, a3 - b3};
    };
    // Kept in locals: the stores into x could otherwise alias them.
    std::array<float, numLines> o = outputs;
    float hp = highPassState;
    float lp = lowPassState;
    const float hc = highPassCoefficient;
    const float lc = lowPassCoefficient;
    const auto damp = [&](float y0)
    {
        hp += (y0 - hp) * hc;
        const float v = y0 - hp;
        lp += (v - lp) * lc;
        return lp;
    };

    // Where every line's reads for the run lie behind what the run writes, the reads come first, each
    // line in its own loop, and the writes last: the same values in the same order as sample by sample.
    RunTable y;
    bool ahead = true;
    for (std::size_t j = 0; j < numLines && ahead; ++j)
        ahead = lines[j].readAhead(delays[j].data(), y[j].data(), n);

    if (ahead)
    {
        // The run's outputs no longer wait for its inputs: line 0's are damped first, in their own loop,
        // and then each sample's inputs are mixed from the outputs before it.
        const float lastRead0 = y[0][static_cast<std::size_t>(n - 1)];
        for (std::size_t s = 0; s < static_cast<std::size_t>(n); ++s)
            y[0][s] = damp(y[0][s]);
        RunTable u;
        const auto mixInputs = [&](std::size_t s, const std::array<float, numLines>& before)
        {
            const std::array<float, numLines> mixed = mix(before);
            for (std::size_t j = 0; j < numLines; ++j)
                u[j][s] = mixed[j] * gains[s] + x[s];
            x[s] = outputGain * y[0][s];
        };
        mixInputs(0, o);
        for (std::size_t s = 1; s < static_cast<std::size_t>(n); ++s)
            mixInputs(s, {y[0][s - 1], y[1][s - 1], y[2][s - 1], y[3][s - 1], y[4][s - 1], y[5][s - 1],
                          y[6][s - 1], y[7][s - 1]});
        for (std::size_t j = 0; j < numLines; ++j)
        {
            o[j] = y[j][static_cast<std::size_t>(n - 1)];
            lines[j].writeAhead(u[j].data(), n, j == 0 ? lastRead0 : o[j]);
        }
    }
    else
    {
        // Sample by sample: the lines' outputs from their inputs, then the damping.
        for (int i = 0; i < n; ++i)
        {
            const auto s = static_cast<std::size_t>(i);
            const std::array<float, numLines> mixed = mix(o);
            const float g = gains[i];
            const float in = x[i];
            for (std::size_t j = 0; j < numLines; ++j)
                o[j] = lines[j].process(mixed[j] * g + in, delays[j][s]);
            o[0] = damp(o[0]);
            x[i] = outputGain * o[0];
        }
    }

    outputs = o;
    highPassState = hp;
    lowPassState = lp;
}

} // namespace dsp
