#pragma once

#include "FloatPair.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstddef>

namespace dsp::iir
{

/*
    The arithmetic of juce::dsp::IIR::Filter<float> for first and second order (transposed direct form II),
    operation for operation in JUCE's order, with the state kept by the caller so that two channels can run
    in the lanes of a FloatPair and several filters can share one loop. Coefficients are JUCE's raw ones
    (b0 b1 [b2] a1 [a2], already divided by a0). A block ends, as JUCE's block call does, by snapping a tiny
    state to zero; single samples do not.
*/

// One sample; Value is a float, or a FloatPair for two channels with the same coefficients.
template <typename Value> inline Value secondOrderSample(const Value* c, Value* state, Value input) noexcept
{
    const Value output = (input * c[0]) + state[0];
    state[0] = (input * c[1]) - (output * c[3]) + state[1];
    state[1] = (input * c[2]) - (output * c[4]);
    return output;
}

template <typename Value> inline Value firstOrderSample(const Value* c, Value* state, Value input) noexcept
{
    const Value output = input * c[0] + state[0];
    state[0] = (input * c[1]) - (output * c[2]);
    return output;
}

inline void snapState(float* state, int order) noexcept
{
    for (int i = 0; i < order; ++i)
        juce::dsp::util::snapToZero(state[i]);
}

inline void secondOrderBlock(const float* c, float* state, float* samples, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        samples[i] = secondOrderSample(c, state, samples[i]);
    snapState(state, 2);
}

inline void firstOrderBlock(const float* c, float* state, float* samples, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        samples[i] = firstOrderSample(c, state, samples[i]);
    snapState(state, 1);
}

/** One filter's coefficients for both lanes and the two channels' states, loaded from and stored back to
    per-channel state arrays; store() snaps like the end of a block. */
template <std::size_t order> class PairFilter
{
public:
    PairFilter(const float* coefficients, float* leftState, float* rightState) noexcept
        : left(leftState)
        , right(rightState)
    {
        for (std::size_t i = 0; i <= 2 * order; ++i)
            c[i] = FloatPair::both(coefficients[i]);
        for (std::size_t i = 0; i < order; ++i)
            state[i] = FloatPair::of(left[i], right[i]);
    }

    FloatPair step(FloatPair input) noexcept
    {
        if constexpr (order == 1)
            return firstOrderSample(c.data(), state.data(), input);
        else
            return secondOrderSample(c.data(), state.data(), input);
    }

    void store() noexcept
    {
        for (std::size_t i = 0; i < order; ++i)
        {
            left[i] = state[i].left();
            right[i] = state[i].right();
        }
        snapState(left, static_cast<int>(order));
        snapState(right, static_cast<int>(order));
    }

private:
    float* left;
    float* right;
    std::array<FloatPair, 2 * order + 1> c;
    std::array<FloatPair, order> state;
};

} // namespace dsp::iir
