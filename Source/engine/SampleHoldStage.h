#pragma once

#include "engine/dsp/Int16Bus.h"

/** The signal side of a voice's sample-and-hold, at twice the voice's rate: mixes two inputs
    into bus 9, holds the mix's first sample of a sub-block when triggered and follows the held
    value with a one-pole lag.

    Input 1 is VCO1's pulse (source 0) or sawtooth (source 1), 16-bit, scaled by level1 / 16384
    and lifted by half its level. Input 2 is VCO2's pulse (source 0, 16-bit, scaled and lifted
    likewise) or the noise (source 1, float, at its raw level and not lifted).

    The lag coefficient is -1 / (lag x the voice's base rate), applied over the sub-block's
    count at the doubled rate, so the output's time constant is lag / 2 seconds. */
class SampleHoldStage
{
public:
    static constexpr int busLength = 8192;

    SampleHoldStage() = default;
    virtual ~SampleHoldStage() = default;

    /** The voice's base rate (the lag is measured against it). */
    void setSampleRate(float rate);
    float getSampleRate() const { return sampleRate; }

    /** Binds buses 2, 3, 5, 8 and 9 of the voice's block (bus n at block + n x 8192) and
        returns the sources to their defaults (VCO1 pulse, noise). */
    void setSignalBuses(float* block);

    void setLevel1(float level);
    /** Non-zero: VCO1's sawtooth; zero: its pulse. */
    void setSource1(int source);
    void setLevel2(float level);
    /** Non-zero: the noise; zero: VCO2's pulse. */
    void setSource2(int source);
    /** Lag in seconds (0 follows at once). */
    void setLag(float seconds);

    /** Mixes m samples into bus 9 from index 0, then lagStep. */
    float process(int m, bool trigger);
    /** Holds bus9[0] when triggered, then moves the output m samples towards the held value. */
    float lagStep(int m, bool trigger);
    /** Mixes one sample at the write index, which then moves on. */
    void mixSample();
    void resetWriteIndex() { writeIndex = 0; }

    float getOutput() const { return output; }
    float getHeld() const { return held; }

    /** Clears bus 9 and the held and output values. */
    void reset();

    /** The generator's buses (bits 1 << voicebus index) the mix reads: a source with a gain of 0 adds
        exactly 0 whatever its bus holds. */
    unsigned getOscillatorBusesRead() const noexcept
    {
        unsigned read = 0;
        if (gain1 != 0.0f)
            read |= source1 != 0 ? (1u << 2) : (1u << 3);
        if (gain2 != 0.0f)
            read |= source2 == 0 ? (1u << 5) : (1u << 8);
        return read;
    }

private:
    float mixAt(int i) const
    {
        const float in2 = source2 != 0 ? noiseBus[i] : static_cast<float>(pulseB.get(i));
        return static_cast<float>(input1.get(i)) * gain1 + in2 * gain2 + offset;
    }
    void recomputeInput2();
    void recomputeLagCoefficient();

    float sampleRate = 88200.0f;
    int writeIndex = 0;
    dsp::Int16Bus input1;
    int source1 = 0, source2 = 1;
    float level1 = 0.0f, gain1 = 0.0f;
    float level2 = 0.0f, level2Offset = 0.0f, gain2 = 0.0f;
    float offset = 0.0f;
    float lag = 0.0f, held = 0.0f, output = 0.0f, lagCoefficient = -100.0f;

    float* blockBase = nullptr;
    float* noiseBus = nullptr;
    dsp::Int16Bus sawA, pulseA, pulseB;
    float* mixBus = nullptr;
};
