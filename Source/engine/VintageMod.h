#pragma once

#include "TK_Value.h"

/**
    The analogue character of one voice: small, fixed deviations of each oscillator's tuning and tracking
    that grow with the "Vintage" amount, so that no two voices sound quite alike.

    Each oscillator's tuning t (semitones) becomes (t + offset) x (1 + scale) - scale x pivotNote: it is
    shifted by a small offset and stretched around a pivot key. The tables hold one entry per voice index;
    a voice computes and uses only its own entry. The sub-oscillator is detuned by subDetune x amount.

    The generator stage listens to `amount` and retunes when it changes. Audio thread only after
    construction.
*/
class VintageMod
{
public:
    static constexpr int numVoices = 16;

    explicit VintageMod(int voiceIndex);

    /** The A4 reference in Hz; moves the pivot keys so that they stay at their frequencies. */
    void setA4(int hz);

    /** Recomputes this voice's scales and offsets for amount v (0..1). */
    void setVintage(float v);

    int getVoiceIndex() const noexcept { return voiceIndex; }
    float getVco1Scale() const noexcept { return vco1Scale[voiceIndex]; }
    float getVco2Scale() const noexcept { return vco2Scale[voiceIndex]; }
    float getVco1Offset() const noexcept { return vco1Offset[voiceIndex]; }
    float getVco2Offset() const noexcept { return vco2Offset[voiceIndex]; }
    float getPivotNote1() const noexcept { return pivotNote1[voiceIndex]; }
    float getPivotNote2() const noexcept { return pivotNote2[voiceIndex]; }
    float getSubDetune() const noexcept { return subDetune; }
    float getA4() const noexcept { return a4; }

    const int voiceIndex;
    TK_Value<float> amount{"Vintage"};

    /** Semitones of sub-oscillator detune per unit of vintage amount. */
    const float subDetune = -0.4453f;

private:
    static const float scaleA[numVoices];
    static const float scaleB[numVoices];
    static const float pivotFrequency1[numVoices];
    static const float pivotFrequency2[numVoices];

    float pivotNote1[numVoices] = {};
    float pivotNote2[numVoices] = {};
    float vco1Scale[numVoices] = {};
    float vco2Scale[numVoices] = {};
    float vco1Offset[numVoices] = {};
    float vco2Offset[numVoices] = {};
    float a4 = 440.0f;

    JUCE_DECLARE_NON_COPYABLE(VintageMod)
};
