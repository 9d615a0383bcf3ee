#include "engine/dsp/IirArithmetic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
using IirMaker = juce::dsp::IIR::ArrayCoefficients<float>;

std::vector<float> iirTestSignal(int n, float scale)
{
    juce::Random random(1234);
    std::vector<float> x(static_cast<std::size_t>(n));
    for (auto& v : x)
        v = scale * (2.0f * random.nextFloat() - 1.0f);
    return x;
}

bool iirSameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}
} // namespace

// Our loops must give JUCE's filter's results bit for bit: single samples, blocks (with the state snapped
// to zero at their ends) and both lanes of the two-channel form, for shelves and a one-pole, loud and tiny.
TEST(IirArithmetic, MatchesJucesFilterBitForBit)
{
    struct Case
    {
        const char* name;
        std::vector<float> coefficients; // as JUCE's ArrayCoefficients make them
        float scale;
    };
    const std::vector<Case> cases{
        {"low shelf +6 dB", {}, 1.0f},
        {"high shelf -19 dB", {}, 3.0f},
        {"one-pole low-pass", {}, 0.5f},
        {"low shelf, denormal-sized input", {}, 2.0e-8f},
    };
    const auto lowShelf = IirMaker::makeLowShelf(192000.0, 100.0f, 0.70710677f, 2.0f);
    const auto highShelf = IirMaker::makeHighShelf(192000.0, 3000.0f, 0.70710677f, 0.11f);
    const auto onePole = IirMaker::makeFirstOrderLowPass(48000.0, 2000.0f);

    for (std::size_t c = 0; c < cases.size(); ++c)
    {
        SCOPED_TRACE(cases[c].name);
        juce::dsp::IIR::Coefficients<float>::Ptr coefficients;
        if (c == 2)
            coefficients = new juce::dsp::IIR::Coefficients<float>(onePole);
        else
            coefficients = new juce::dsp::IIR::Coefficients<float>(c == 1 ? highShelf : lowShelf);
        const int order = static_cast<int>(coefficients->getFilterOrder());
        const float* raw = coefficients->getRawCoefficients();

        const auto left = iirTestSignal(300, cases[c].scale);
        auto right = left;
        std::reverse(right.begin(), right.end());

        // JUCE: the first 37 samples one by one, then blocks of 64 and the rest.
        const auto viaJuce = [&](std::vector<float> x)
        {
            juce::dsp::IIR::Filter<float> filter(coefficients);
            std::size_t i = 0;
            for (; i < 37; ++i)
                x[i] = filter.processSample(x[i]);
            for (; i < x.size(); i += 64)
            {
                float* channels[] = {x.data() + i};
                juce::dsp::AudioBlock<float> block(channels, 1, std::min<std::size_t>(64, x.size() - i));
                filter.process(juce::dsp::ProcessContextReplacing<float>(block));
            }
            return x;
        };
        const auto wantLeft = viaJuce(left);
        const auto wantRight = viaJuce(right);

        // Ours, one channel at a time.
        const auto viaOurs = [&](std::vector<float> x)
        {
            float state[2] = {};
            std::size_t i = 0;
            for (; i < 37; ++i)
                x[i] = order == 1 ? dsp::iir::firstOrderSample(raw, state, x[i])
                                  : dsp::iir::secondOrderSample(raw, state, x[i]);
            for (; i < x.size(); i += 64)
            {
                const auto count = static_cast<int>(std::min<std::size_t>(64, x.size() - i));
                if (order == 1)
                    dsp::iir::firstOrderBlock(raw, state, x.data() + i, count);
                else
                    dsp::iir::secondOrderBlock(raw, state, x.data() + i, count);
            }
            return x;
        };
        EXPECT_TRUE(iirSameBits(viaOurs(left), wantLeft));
        EXPECT_TRUE(iirSameBits(viaOurs(right), wantRight));

        // Both channels in lanes, one block per 64 (no snap after the single samples: start at a block edge
        // by running the first 37 as a short block of the lane form on both sides of the comparison).
        if (order == 2)
        {
            auto l = left;
            auto r = right;
            float leftState[2] = {};
            float rightState[2] = {};
            std::vector<float> oneByOneL = left, oneByOneR = right;
            float sl[2] = {}, sr[2] = {};
            for (std::size_t i = 0; i < l.size(); i += 64)
            {
                const auto end = std::min<std::size_t>(i + 64, l.size());
                dsp::iir::PairFilter<2> lanes(raw, leftState, rightState);
                for (std::size_t k = i; k < end; ++k)
                {
                    const auto y = lanes.step(dsp::FloatPair::of(l[k], r[k]));
                    l[k] = y.left();
                    r[k] = y.right();
                }
                lanes.store();
                dsp::iir::secondOrderBlock(raw, sl, oneByOneL.data() + i, static_cast<int>(end - i));
                dsp::iir::secondOrderBlock(raw, sr, oneByOneR.data() + i, static_cast<int>(end - i));
            }
            EXPECT_TRUE(iirSameBits(l, oneByOneL));
            EXPECT_TRUE(iirSameBits(r, oneByOneR));
        }
    }
}
