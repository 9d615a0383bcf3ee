/*
 * Turns a vintage amount and an A4 reference into one voice's pitch deviations, taken from fixed
 * tables by voice index. Setting `amount` to a different value runs setVintage through onChange
 * before the listeners are told, so they read fresh scales and offsets.
 */
#include "VintageMod.h"

#include <cmath>

// Eight voices' worth of deviations, repeated for the second eight.
const float VintageMod::scaleA[numVoices] = {
    0.234693f, -0.316498f, 0.019416f, 0.330965f, -0.365428f, 0.306538f, 0.0497f, 0.071149f,
    0.234693f, -0.316498f, 0.019416f, 0.330965f, -0.365428f, 0.306538f, 0.0497f, 0.071149f};

const float VintageMod::scaleB[numVoices] = {
    -0.292302f, 0.136584f, -0.433158f, -0.152514f, 0.098773f, -0.188977f, 0.430436f, -0.246167f,
    -0.292302f, 0.136584f, -0.433158f, -0.152514f, 0.098773f, -0.188977f, 0.430436f, -0.246167f};

const float VintageMod::pivotFrequency1[numVoices] = {
    226.34644f, 70.0f, 38.109894f, 332.12265f, 50.0f, 137.005f, 107.99973f, 232.05952f,
    226.34644f, 70.0f, 38.109894f, 332.12265f, 50.0f, 137.005f, 107.99973f, 232.05952f};

const float VintageMod::pivotFrequency2[numVoices] = {
    10.0f, 202.37323f, 112.41171f, 201.0f, 212.35194f, 100.0f, 15.0f, 300.11713f,
    10.0f, 202.37323f, 112.41171f, 201.0f, 212.35194f, 100.0f, 20.0f, 300.11713f};

VintageMod::VintageMod(int index)
    : voiceIndex(juce::jlimit(0, numVoices - 1, index))
{
    setA4(440);
    amount.onChange = [this](float v) { setVintage(v); };
    // Called directly because `amount` already holds 0, and setting it to 0 again would not fire
    // onChange.
    setVintage(0.0f);
}

void VintageMod::setA4(int hz)
{
    a4 = static_cast<float>(hz);
    const int i = voiceIndex;
    // MIDI note of the pivot, with A4 as 69: 50 Hz against 440 Hz gives about 31.35.
    pivotNote1[i] = 12.0f * std::log2(pivotFrequency1[i] / a4) + 69.0f;
    pivotNote2[i] = 12.0f * std::log2(pivotFrequency2[i] / a4) + 69.0f;
}

void VintageMod::setVintage(float v)
{
    const int i = voiceIndex;
    // Offsets read the table from its other end, voice 0 taking entry 15. They do not vanish at
    // amount 0: 0.071149 gives about 0.0007 semitones there and 0.0043 at amount 1.
    const int mirrored = numVoices - 1 - i;
    const double amountValue = v;
    vco1Scale[i] = static_cast<float>(scaleA[i] * amountValue * 0.008);
    vco2Scale[i] = static_cast<float>(scaleB[i] * amountValue * 0.008);
    vco1Offset[i] = static_cast<float>(scaleA[mirrored] * (amountValue * 0.05 + 0.01));
    vco2Offset[i] = static_cast<float>(scaleB[mirrored] * (amountValue * 0.05 + 0.01));
}
