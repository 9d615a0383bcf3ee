#pragma once

#include "engine/VoiceStageRig.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace test::fx
{
constexpr double twoPi = 6.283185307179586;

/** A buffer of `channels` channels holding a sine on every channel. */
inline juce::AudioBuffer<float> sine(int channels, int n, double hz, float amplitude, double rate,
                                     int firstSample = 0)
{
    juce::AudioBuffer<float> buffer(channels, n);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < n; ++i)
            buffer.setSample(ch, i,
                             amplitude * static_cast<float>(std::sin(twoPi * hz * (i + firstSample) / rate)));
    return buffer;
}

/** A silent buffer with a single sample of `value` at `position` on the chosen channels. */
inline juce::AudioBuffer<float> impulse(int channels, int n, int position, float value = 1.0f,
                                        bool onAllChannels = true)
{
    juce::AudioBuffer<float> buffer(channels, n);
    buffer.clear();
    for (int ch = 0; ch < (onAllChannels ? channels : 1); ++ch)
        buffer.setSample(ch, position, value);
    return buffer;
}

inline std::vector<float> channel(const juce::AudioBuffer<float>& buffer, int ch)
{
    const float* x = buffer.getReadPointer(ch);
    return {x, x + buffer.getNumSamples()};
}

/** What a stage added: output minus input, per sample. */
inline std::vector<float> difference(const juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& in,
                                     int ch)
{
    std::vector<float> d(static_cast<std::size_t>(out.getNumSamples()));
    for (int i = 0; i < out.getNumSamples(); ++i)
        d[static_cast<std::size_t>(i)] = out.getSample(ch, i) - in.getSample(ch, i);
    return d;
}

inline bool identical(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (std::memcmp(a.getReadPointer(ch, i), b.getReadPointer(ch, i), sizeof(float)) != 0)
                return false;
    return true;
}

/** Runs a stage's in-place call over [start, start + length) of the buffer in sub-blocks of `subBlock`
    samples, as the processor runs its effects. */
template <typename Process>
void inSubBlocks(juce::AudioBuffer<float>& buffer, int subBlock, Process&& process, int start = 0,
                 int length = -1)
{
    const int end = length < 0 ? buffer.getNumSamples() : start + length;
    for (int s = start; s < end; s += subBlock)
        process(s, std::min(subBlock, end - s), buffer);
}

/** The instrument's parameter tree, macros and time unit (120 bpm), with the voices' bus block, for the
    effect stages. Host changes made by the test arrive as the editor's do. */
struct EffectsHost : VoiceParameterHost
{
};
} // namespace test::fx
