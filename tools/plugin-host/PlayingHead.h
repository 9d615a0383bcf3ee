#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace host
{
/** A host's transport playing at 120 BPM from the start; the audio thread moves `samples` on. */
struct PlayingHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying(true);
        info.setBpm(120.0);
        info.setTimeInSamples(samples.load());
        return info;
    }
    std::atomic<juce::int64> samples{0};
};
} // namespace host
