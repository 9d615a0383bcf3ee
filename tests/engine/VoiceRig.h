#pragma once

#include "AllocationGuard.h"
#include "engine/SynthRig.h"
#include "engine/VoiceBusLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace test
{
/** The equal-tempered frequency of a MIDI key (69 is 440 Hz); fractions of a key are cents. */
inline double keyHz(double key)
{
    return 440.0 * std::exp2((key - 69.0) / 12.0);
}

/**
    The synthesiser with its sixteen voices on the instrument's parameter tree (SynthRig), rendered the way
    the processor renders it: host blocks of any size with their MIDI, on the audio thread, into a stereo
    (or any other) buffer. What it renders is appended to left and right.
*/
class VoiceRig
{
public:
    static constexpr double sampleRate = SynthRig::sampleRate;

    explicit VoiceRig(int hostBlockSize = 256)
        : blockSize(hostBlockSize)
    {
    }

    /** A plain tone: VCO1's sawtooth alone, the filter open, the amplifier following the AR envelope. */
    void plainTone()
    {
        set(ParamIDs::VCO1Amp, 1.0f);
        set(ParamIDs::VCO1Shape, 1.0f);
    }

    /** Sets a host parameter to a value in its own range, as the editor does (message thread). */
    void set(const juce::String& id, float realValue) { rig.set(id, realValue); }

    void noteOn(int key, int velocity = 100)
    {
        pending.addEvent(juce::MidiMessage::noteOn(1, key, (juce::uint8)velocity), 0);
    }
    void noteOff(int key) { pending.addEvent(juce::MidiMessage::noteOff(1, key), 0); }
    /** Queues a message for the next render, at that sample of its first block. */
    void send(const juce::MidiMessage& message, int offset = 0) { pending.addEvent(message, offset); }

    /** Sets a host parameter to a normalised value, as the editor does. */
    void setNormalised(const juce::String& id, float value)
    {
        rig.host.parameter(id).setValueNotifyingHost(value);
    }

    /** Renders n samples in host blocks of blockSize; the queued events arrive at the start of the first. */
    void render(int n)
    {
        const AudioThread::Scope audio;
        juce::AudioBuffer<float> buffer(channels, blockSize);
        for (int done = 0; done < n;)
        {
            const int length = std::min(blockSize, n - done);
            buffer.clear();
            {
                const AllocationGuard guard;
                rig.synth->renderNextBlock(buffer, pending, 0, length);
                allocations += guard.getCount();
                frees += guard.getFreeCount();
            }
            pending.clear();
            const float* l = buffer.getReadPointer(0);
            const float* r = buffer.getReadPointer(channels > 1 ? 1 : 0);
            left.insert(left.end(), l, l + length);
            right.insert(right.end(), r, r + length);
            done += length;
        }
    }

    void renderSeconds(double seconds) { render(static_cast<int>(std::lround(seconds * sampleRate))); }

    /** Both channels summed, from sample `from` on. */
    std::vector<double> mono(std::size_t from = 0) const
    {
        std::vector<double> x;
        for (std::size_t i = from; i < left.size(); ++i)
            x.push_back(static_cast<double>(left[i]) + static_cast<double>(right[i]));
        return x;
    }

    std::size_t length() const { return left.size(); }

    /** What was rendered so far, to keep once the rig is gone. */
    struct Output
    {
        std::vector<float> left, right;
    };
    Output output() const { return {left, right}; }

    int activeVoices()
    {
        int count = 0;
        for (int i = 0; i < SynthRig::numVoices; ++i)
            count += rig.voice(i).isVoiceActive() ? 1 : 0;
        return count;
    }

    ZorvanVoice& voice(int index) { return rig.voice(index).voice; }

    /** Prepares the synthesiser again at another rate, as the processor does with audio stopped. */
    void prepare(double rate)
    {
        rig.synth->setCurrentPlaybackSampleRate(rate);
        rig.synth->setSampleRate(static_cast<float>(rate));
    }

    SynthRig rig;
    int blockSize;
    int channels = 2;
    juce::MidiBuffer pending;
    std::vector<float> left, right;
    /** Heap allocations and frees made inside the synthesiser's render calls so far. */
    std::int64_t allocations = 0, frees = 0;
};
} // namespace test
