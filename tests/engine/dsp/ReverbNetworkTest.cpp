/*
 * Holds the reverb's delay network, its delay line and the whole core to exact float equality with
 * a simpler way of getting the same sound. The network is compared with a sample-by-sample one
 * built here from eight delay lines, both fed the same calls while their state carries over from
 * call to call. The delay line's reads ahead are compared with its own process, and a core
 * prepared twice with a new one. Since nothing is compared with a tolerance, the order of the
 * float operations in the reference classes is part of what they define.
 */
#include "engine/dsp/BlockOperations.h"
#include "engine/dsp/ReverbCore.h"
#include "engine/dsp/ReverbNetwork.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace
{

/** The network as it ran sample by sample before its lines were read ahead in runs, kept as the
    reference the present one must match bit for bit. */
class RvnSampleBySampleLine
{
public:
    // Two cells beyond the longest delay are just enough: at that delay the cubic also reads one
    // sample further back, and the sample being written takes a cell too. The ring starts silent
    // with its head at 0.
    void prepare(float rate)
    {
        sampleRate = rate;
        maxDelay = static_cast<int>(static_cast<double>(rate) * dsp::ModulatedDelayLine::maxDelaySeconds);
        capacity = maxDelay + 2;
        ring.assign(static_cast<std::size_t>(capacity), 0.0f);
        writeIndex = 0;
    }

    void writeSilence(int n)
    {
        // Where the ring is already silent the present line only moves its head: the same contents.
        writeIndex = dsp::clearRing(ring.data(), capacity, writeIndex, n);
    }

    // Stores u first and reads afterwards, so a delay of 0 returns u itself. The delay is in
    // seconds and is clamped to what the ring holds. With 10 cells, the head at 3 and a delay of
    // 5.25 samples, the position is -2.25, wrapped to 7.75: the result lies three quarters of the
    // way from cell 7 to cell 8, with cells 6 and 9 shaping the curve.
    float process(float u, float delaySeconds)
    {
        // The interpolation needs four distinct cells. This also covers a line not yet prepared,
        // whose ring is empty; nothing is stored then and the head stays put.
        if (capacity < 4)
            return 0.0f;
        float* r = ring.data();
        r[writeIndex] = u;
        float d = delaySeconds * 1.0f * sampleRate;
        d = std::min(std::max(d, 0.0f), static_cast<float>(maxDelay));
        float position = static_cast<float>(writeIndex) - d;
        if (position < 0.0f)
            position += static_cast<float>(capacity);
        auto k = static_cast<int>(position);
        const float f = position - static_cast<float>(k);
        // A position just below 0 can round up to the capacity itself when the capacity is added:
        // -0.001 + 48002 is 48002 in float. Without this the read would start past the ring's end.
        if (k >= capacity)
            k -= capacity;
        const int km1 = k == 0 ? capacity - 1 : k - 1;
        const int k1 = k + 1 >= capacity ? k + 1 - capacity : k + 1;
        const int k2 = k + 2 >= capacity ? k + 2 - capacity : k + 2;
        const float ym1 = r[km1];
        const float y0 = r[k];
        const float y1 = r[k1];
        const float y2 = r[k2];
        // A cubic through y0 at f = 0 and y1 at f = 1, whose slope at each of them is half the
        // difference of its two neighbours. Regrouping these terms could change the last bit and
        // break the comparison.
        const float c1 = 0.5f * (y1 - ym1);
        const float c2 = ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
        const float c3 = 0.5f * (y2 - ym1) + 1.5f * (y0 - y1);
        const float out = ((c3 * f + c2) * f + c1) * f + y0;
        if (++writeIndex >= capacity)
            writeIndex = 0;
        return out;
    }

    int getMaxDelay() const { return maxDelay; }

private:
    std::vector<float> ring;
    int capacity = 0;
    int writeIndex = 0;
    float sampleRate = 44100.0f;
    int maxDelay = 0;
};

class RvnSampleBySampleNetwork
{
public:
    // Line lengths in seconds at size 0; larger sizes stretch all eight by one common factor.
    static constexpr std::array<float, 8> baseDelays{0.007f, 0.011f, 0.013f, 0.017f,
                                                     0.019f, 0.023f, 0.029f, 0.031f};

    // Clears the lines but leaves o, the filter states, currentSize and startAtTarget as they are,
    // so a clean start needs a new object.
    void prepare(float sampleRate)
    {
        for (auto& line : lines)
            line.prepare(sampleRate);
        radianStep = static_cast<float>(2.0 * 3.141592653589793 / static_cast<double>(sampleRate));
        const float lineSeconds = static_cast<float>(lines[0].getMaxDelay()) / sampleRate;
        // Size 1 stretches the longest line tenfold, from 31 to 310 ms. Lines that hold at least
        // that keep a scale of 1; shorter ones reduce the stretch in proportion.
        sizeScale = std::min(1.0f, lineSeconds * 0.1f / 0.031f);
        // The largest size change per sample: a change of 2 takes sizeGlideSeconds. The lower
        // bound of 1 keeps the divisor from reaching 0.
        sizeStep = 2.0f / std::max(1.0f, dsp::ReverbNetwork::sizeGlideSeconds * sampleRate);
    }

    // Leaves the state that n skipped samples stand for: zeros in the lines, filters and feedback
    // at rest, and the size glided on as if the samples had been played.
    void advanceSilent(float size, int n)
    {
        // The first call of either kind takes its size at once, as there is no earlier size to
        // glide from.
        if (startAtTarget)
        {
            currentSize = size;
            startAtTarget = false;
        }
        for (auto& line : lines)
            line.writeSilence(n);
        highPassState = lowPassState = 0.0f;
        o.fill(0.0f);
        currentSize = dsp::glideAfter(currentSize, size, sizeStep, n);
    }

    // Works in place on x. Gains and modulation are read per sample, with modulation and offset in
    // seconds; size and damping hold for the whole call, the size being approached by a glide.
    void process(float* x, float size, const float* gains, const float* modulation, float damping,
                 float offset, int n)
    {
        if (startAtTarget)
        {
            currentSize = size;
            startAtTarget = false;
        }
        const float c = std::min(std::max(damping, -1.0f), 1.0f);
        // Positive damping raises the high-pass from 20 Hz towards 2 kHz, negative damping lowers
        // the low-pass from 20 kHz towards 20 Hz, and 0 leaves both at their widest. At 0.5 the
        // high-pass is at 515 Hz; at -0.5 the low-pass is at 5015 Hz.
        const float high = std::max(c, 0.0f);
        const float low = std::min(1.0f, c + 1.0f);
        const float hc = 1.0f - std::exp(-(20.0f + 1980.0f * high * high) * radianStep);
        const float lc = 1.0f - std::exp(-(20.0f + 19980.0f * low * low) * radianStep);

        std::array<float, 8> base{};
        const auto setLengths = [&]
        {
            // With a scale of 1, size 0.5 gives a factor of 5.5, so the lines run from 38.5 to
            // 170.5 ms.
            const float e = 1.0f + 9.0f * sizeScale * currentSize;
            for (std::size_t j = 0; j < base.size(); ++j)
                base[j] = baseDelays[j] * e;
        };
        setLengths();
        const float startSize = currentSize;
        const float distance = size - startSize;
        // The glide is spread over the whole call unless that would exceed sizeStep per sample.
        // With a step of 0.001, a distance of 1 needs 1000 samples, so a call of 256 covers 0.256
        // and the next call goes on from there.
        const float increment =
            distance == 0.0f ? 0.0f
                             : distance / std::max(static_cast<float>(n), std::abs(distance) / sizeStep);

        for (int i = 0; i < n; ++i)
        {
            if (currentSize != size)
            {
                // Measured from the call's start rather than summed up, so rounding does not
                // accumulate. Once the distance is covered the size is set to the target exactly,
                // which is what ends the glide.
                const float moved = increment * static_cast<float>(i + 1);
                currentSize = std::abs(moved) >= std::abs(distance) ? size : startSize + moved;
                setLengths();
            }
            // Three rounds of sums and differences mix the previous sample's eight outputs by an 8
            // by 8 Hadamard matrix. It is left unscaled and so multiplies the energy by 8, which
            // is why the gains in these tests stay below 1 / sqrt(8), about 0.354.
            const float s01 = o[0] + o[1], d01 = o[0] - o[1];
            const float s23 = o[2] + o[3], d23 = o[2] - o[3];
            const float s45 = o[4] + o[5], d45 = o[4] - o[5];
            const float s67 = o[6] + o[7], d67 = o[6] - o[7];
            const float a0 = s01 + s23, a1 = d01 + d23, a2 = s01 - s23, a3 = d01 - d23;
            const float b0 = s45 + s67, b1 = d45 + d67, b2 = s45 - s67, b3 = d45 - d67;
            const std::array<float, 8> mixed{a0 + b0, a1 + b1, a2 + b2, a3 + b3,
                                             a0 - b0, a1 - b1, a2 - b2, a3 - b3};
            const float g = gains[i];
            const float in = x[i];
            const float shift = offset + modulation[i];
            std::array<float, 8> y{};
            for (std::size_t j = 0; j < y.size(); ++j)
            {
                // Even lines grow by the shift while odd ones shrink by it.
                const float delay = (j % 2 == 0) ? base[j] + shift : base[j] - shift;
                y[j] = lines[j].process(mixed[j] * g + in, delay);
            }
            // Only the first line is filtered: what a slow follower leaves over is the high-pass,
            // then comes the low-pass. The filtered value must be back in y[0] before o is taken,
            // since it feeds both the next mix and the output.
            highPassState += (y[0] - highPassState) * hc;
            const float v = y[0] - highPassState;
            lowPassState += (v - lowPassState) * lc;
            y[0] = lowPassState;
            o = y;
            x[i] = 0.35f * y[0];
        }
    }

    // The peak over the last sample's line outputs only, with the first line taken after its
    // filters; 0 after advanceSilent.
    float loudest() const
    {
        float m = 0.0f;
        for (const float y : o)
            m = std::max(m, std::abs(y));
        return m;
    }

    float getCurrentSize() const { return currentSize; }

private:
    std::array<RvnSampleBySampleLine, 8> lines;
    std::array<float, 8> o{};
    float highPassState = 0.0f, lowPassState = 0.0f;
    float radianStep = 0.0f, sizeScale = 1.0f, currentSize = 0.0f, sizeStep = 0.0f;
    bool startAtTarget = true;
};

/** One call: its length, the size aimed at, the modulation's depth and rate, damping, the channel
    offset, the feedback gain, and whether the input is silent (or the call is skipped as silent). */
struct RvnCall
{
    int n;
    float size;
    float depthSeconds;
    float modulationHz;
    float damping;
    float offset;
    float gain;
    // Silence still runs process, on zeros, so the tail plays on; skipped goes to advanceSilent,
    // which drops the tail. Calls that leave the field out get noise.
    enum class Input
    {
        noise,
        silence,
        skipped
    } input = Input::noise;
};

// The calls of one case run in order on the same pair of networks, so each starts from the state
// the one before left.
struct RvnCase
{
    const char* name;
    float sampleRate;
    std::vector<RvnCall> calls;
};

using RvnIn = RvnCall::Input;

TEST(ReverbNetwork, RunsTheSameFloatsAsTheSampleBySampleNetwork)
{
    const std::vector<RvnCase> cases{
        {"48 kHz, still, sub-blocks",
         48000.0f,
         {{32, 0.5f, 0.0f, 0.0f, 0.0f, -0.0005f, 0.3f},
          {32, 0.5f, 0.0f, 0.0f, 0.0f, -0.0005f, 0.3f},
          {32, 0.5f, 0.0f, 0.0f, 0.3f, -0.0005f, 0.3f}}},
        {"48 kHz, modulated, odd lengths",
         48000.0f,
         {{7, 1.0f, 0.001f, 3.0f, -0.4f, 0.0005f, 0.33f},
          {129, 1.0f, 0.001f, 3.0f, -0.4f, 0.0005f, 0.33f},
          {1, 1.0f, 0.001f, 3.0f, 0.9f, 0.0005f, 0.33f},
          {333, 1.0f, 0.0007f, 9.0f, -1.0f, 0.0005f, 0.34f}}},
        {"44.1 kHz, gliding sizes",
         44100.0f,
         {{32, 0.0f, 0.0005f, 1.0f, 0.0f, -0.0005f, 0.3f},
          {256, 2.0f, 0.0005f, 1.0f, 0.0f, -0.0005f, 0.3f},
          {32, 2.0f, 0.0005f, 1.0f, 0.0f, -0.0005f, 0.3f},
          {100, 0.0f, 0.001f, 5.0f, 0.5f, -0.0005f, 0.3f},
          {64, 0.7f, 0.001f, 5.0f, 0.5f, -0.0005f, 0.3f},
          {65, 0.3f, 0.001f, 5.0f, 0.5f, -0.0005f, 0.3f}}},
        {"96 kHz, long lines wrapping",
         96000.0f,
         {{256, 2.0f, 0.001f, 0.5f, 0.2f, 0.0005f, 0.35f},
          {256, 2.0f, 0.001f, 0.5f, 0.2f, 0.0005f, 0.35f},
          {200, 2.0f, 0.001f, 0.5f, 0.2f, 0.0005f, 0.35f}}},
        {"silence, sleep and wake",
         48000.0f,
         {{64, 0.4f, 0.001f, 2.0f, 0.0f, -0.0005f, 0.3f},
          {64, 0.4f, 0.001f, 2.0f, 0.0f, -0.0005f, 0.3f, RvnIn::silence},
          {4000, 0.9f, 0.0f, 0.0f, 0.0f, -0.0005f, 0.3f, RvnIn::skipped},
          {32, 0.9f, 0.001f, 2.0f, 0.0f, -0.0005f, 0.3f},
          {60000, 0.9f, 0.0f, 0.0f, 0.0f, -0.0005f, 0.3f, RvnIn::skipped},
          {96, 0.1f, 0.001f, 2.0f, 0.0f, -0.0005f, 0.3f},
          // The heads end 10 samples short of the ring's end: the next call's writes wrap round it.
          {31738, 0.1f, 0.0f, 0.0f, 0.0f, -0.0005f, 0.3f, RvnIn::skipped},
          {96, 0.1f, 0.001f, 2.0f, 0.0f, -0.0005f, 0.3f}}},
        // Lines a few samples long: the runs' reads would reach their own writes.
        {"short lines at a low rate",
         2000.0f,
         {{64, 0.0f, 0.001f, 7.0f, 0.0f, 0.0005f, 0.3f},
          {50, 0.0f, 0.001f, 7.0f, 0.0f, -0.0005f, 0.3f},
          {64, 0.2f, 0.001f, 7.0f, 0.0f, -0.0005f, 0.3f}}},
        {"delays shortened into the runs",
         8000.0f,
         {{64, 0.0f, 0.0015f, 40.0f, 0.0f, 0.0005f, 0.3f},
          {128, 0.0f, 0.0015f, 40.0f, 0.0f, 0.0005f, 0.3f},
          {64, 0.05f, 0.0015f, 40.0f, 0.0f, 0.0005f, 0.3f}}},
    };

    // One generator serves all the cases, so adding or changing a case also changes the noise of
    // those after it.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        dsp::ReverbNetwork network;
        RvnSampleBySampleNetwork reference;
        network.prepare(c.sampleRate);
        reference.prepare(c.sampleRate);
        // Carried across calls so that the modulation has no jump between calls of equal depth;
        // skipped calls do not advance it.
        double phase = 0.0;
        int callIndex = 0;
        for (const auto& call : c.calls)
        {
            SCOPED_TRACE(callIndex++);
            if (call.input == RvnIn::skipped)
            {
                network.advanceSilent(call.size, call.n);
                reference.advanceSilent(call.size, call.n);
                EXPECT_EQ(network.getCurrentSize(), reference.getCurrentSize());
                continue;
            }
            const auto length = static_cast<std::size_t>(call.n);
            std::vector<float> x(length), gains(length, call.gain), modulation(length);
            for (std::size_t i = 0; i < length; ++i)
            {
                x[i] = call.input == RvnIn::noise ? noise(random) : 0.0f;
                modulation[i] = call.depthSeconds * static_cast<float>(std::sin(phase));
                phase += 2.0 * 3.141592653589793 * call.modulationHz / c.sampleRate;
            }
            // Copied before the first process call overwrites x with its output.
            std::vector<float> expected = x;
            network.process(x.data(), call.size, gains.data(), modulation.data(), call.damping, call.offset,
                            call.n);
            reference.process(expected.data(), call.size, gains.data(), modulation.data(), call.damping,
                              call.offset, call.n);
            // Once the outputs differ the feedback would carry the difference into everything
            // after, so the test stops here.
            ASSERT_EQ(x, expected);
            EXPECT_EQ(network.getCurrentSize(), reference.getCurrentSize());
            EXPECT_EQ(network.getLoudestLineOutput(), reference.loudest());
        }
        // The tail goes on where the last call left it, through lines longer than the sound so far.
        constexpr int tail = 8192;
        std::vector<float> x(tail, 0.0f), expected(tail, 0.0f), gains(tail, 0.3f), modulation(tail, 0.0f);
        network.process(x.data(), 0.6f, gains.data(), modulation.data(), 0.0f, 0.0005f, tail);
        reference.process(expected.data(), 0.6f, gains.data(), modulation.data(), 0.0f, 0.0005f, tail);
        EXPECT_EQ(x, expected);
        // Rules out a match between two silent outputs.
        EXPECT_GT(dsp::peakOfBlock(x.data(), tail), 0.0f);
    }
}

TEST(ModulatedDelayLine, ReadsAheadWhatProcessWouldGiveAndRefusesReadsOfTheRunsOwnWrites)
{
    // A short ring, so that runs cross its end often, with delays anywhere from the refusal bound to the
    // longest the line holds.
    constexpr float rate = 1000.0f;
    dsp::ModulatedDelayLine ahead, sampleBySample;
    ahead.prepare(rate);
    sampleBySample.prepare(rate);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int refused = 0;
    for (int run = 0; run < 400; ++run)
    {
        const int n = 1 + run % dsp::ModulatedDelayLine::maxRun;
        // Reading ahead happens before any of the run's own samples are written, so each delay
        // must reach back past the run's start. With n = 10 the bound is 14 samples: the last read
        // then touches nothing newer than three samples before the run. About one run in five may
        // go below the bound, to provoke refusals.
        const float shortest = unit(random) < 0.2f ? 0.0f : static_cast<float>(n + 4) / rate;
        std::vector<float> delays(static_cast<std::size_t>(n)), in(delays.size()), out(delays.size());
        for (std::size_t i = 0; i < delays.size(); ++i)
        {
            delays[i] = shortest + unit(random) * (1.05f - shortest);
            in[i] = noise(random);
        }
        // A refusal must leave the line untouched, because process then carries on from the same
        // state and still has to agree.
        if (!ahead.readAhead(delays.data(), out.data(), n))
        {
            ++refused;
            for (std::size_t i = 0; i < delays.size(); ++i)
                EXPECT_EQ(ahead.process(in[i], delays[i]), sampleBySample.process(in[i], delays[i]));
            continue;
        }
        for (std::size_t i = 0; i < delays.size(); ++i)
            ASSERT_EQ(out[i], sampleBySample.process(in[i], delays[i])) << "run " << run << ", sample " << i;
        // The second half of a read-ahead run: the inputs go into the ring only after all reads
        // are done. The last output is handed back because getLastOutput must report it as process
        // would.
        ahead.writeAhead(in.data(), n, out.back());
        EXPECT_EQ(ahead.getLastOutput(), sampleBySample.getLastOutput());
    }
    // Most runs are read ahead; those with a delay inside them are refused.
    EXPECT_GT(refused, 20);
    // About 80 of the 400 runs may draw short delays, and only those that really draw one are
    // refused, hence the wide bounds.
    EXPECT_LT(refused, 200);
}

} // namespace

namespace
{
// Without modulation: the modulation runs on through a preparation, which is all a new core differs in.
dsp::ReverbCore::Settings rvcSettings()
{
    dsp::ReverbCore::Settings settings;
    settings.predelaySeconds = 0.02f;
    settings.size = 0.6f;
    settings.decay = 0.8f;
    settings.modulationDepth = 0.0f;
    settings.damping = 0.1f;
    return settings;
}

// An impulse on both channels and what the reverb makes of it over the next 8192 samples.
std::vector<float> rvcImpulseResponse(dsp::ReverbCore& core)
{
    constexpr int n = 8192;
    std::vector<float> left(n, 0.0f), right(n, 0.0f);
    left[0] = right[0] = 1.0f;
    const float* inputs[] = {left.data(), right.data()};
    float* outputs[] = {left.data(), right.data()};
    core.process(inputs, outputs, 2, n, rvcSettings());
    // Right is appended to left so that a single comparison covers both channels.
    left.insert(left.end(), right.begin(), right.end());
    return left;
}
} // namespace

// Prepared again, at its own rate or another, whatever it held before, a core plays as a new core prepared
// at that rate: it held sound, or slept after it, or never played.
TEST(ReverbCore, PreparedAgainItPlaysAsANewCoreAtThatRate)
{
    enum class Before
    {
        nothing,
        sound,
        silenceAfterSound
    };
    // Equal rates are included on purpose: a preparation that kept its buffers because the rate
    // had not changed would let the old sound through.
    for (const float first : {44100.0f, 48000.0f})
        for (const float second : {44100.0f, 48000.0f})
            for (const auto before : {Before::nothing, Before::sound, Before::silenceAfterSound})
            {
                SCOPED_TRACE(testing::Message() << first << " Hz then " << second
                                                << " Hz, before: " << static_cast<int>(before));
                dsp::ReverbCore core;
                core.prepare(first);
                if (before != Before::nothing)
                {
                    // Seeded anew for each combination, so the sound held beforehand is the same
                    // in all of them.
                    std::mt19937 random(7);
                    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
                    std::vector<float> left(4096), right(4096);
                    for (std::size_t i = 0; i < left.size(); ++i)
                        left[i] = right[i] = noise(random);
                    const float* inputs[] = {left.data(), right.data()};
                    float* outputs[] = {left.data(), right.data()};
                    core.process(inputs, outputs, 2, 4096, rvcSettings());
                }
                // Silence past every line's length: the lines hold silence only, and know it.
                if (before == Before::silenceAfterSound)
                    for (int i = 0; i < 8; ++i)
                        core.advanceSilent(2, dsp::ReverbCore::capacity, rvcSettings());
                core.prepare(second);

                dsp::ReverbCore fresh;
                fresh.prepare(second);
                // Playing the impulse changes both cores, so each is used for one response only.
                EXPECT_EQ(rvcImpulseResponse(core), rvcImpulseResponse(fresh));
            }
}
