#include "engine/VoiceRig.h"
#include "engine/dsp/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// The pitch of the voices, measured on the rendered signal: keys, octave shift, bend, glides and the
// sample rate.
namespace
{
using test::VoiceRig;

// The frequency of what the rig rendered between two times, from upward zero crossings.
double frequencyBetween(const VoiceRig& rig, double fromSeconds, double toSeconds,
                        double rate = VoiceRig::sampleRate)
{
    const auto all = rig.mono();
    const auto from = static_cast<std::size_t>(fromSeconds * rate);
    const auto to = std::min(all.size(), static_cast<std::size_t>(toSeconds * rate));
    const std::vector<double> window(all.begin() + static_cast<long>(from),
                                     all.begin() + static_cast<long>(to));
    return measure::zeroCrossingFrequency(window, rate);
}

struct ShiftCase
{
    int key;
    float octaveShift;
    int bendRange;
    int wheel; // 0..16383, 8192 centre
    double expectedKey;
};

class VoicePitch : public ::testing::TestWithParam<ShiftCase>
{
};

TEST_P(VoicePitch, KeysOctaveShiftAndBendMoveBothOscillators)
{
    const auto c = GetParam();
    VoiceRig rig;
    rig.plainTone();
    rig.set(ParamIDs::VCO2Amp, 1.0f); // both oscillators follow the same key
    rig.set(ParamIDs::VCO2Shape, 1.0f);
    rig.set(ParamIDs::OctaveShift, c.octaveShift);
    rig.set(ParamIDs::BendRange, static_cast<float>(c.bendRange));
    rig.send(juce::MidiMessage::pitchWheel(1, c.wheel));
    rig.noteOn(c.key);
    rig.renderSeconds(0.4);

    // The bend takes 20 ms to arrive.
    EXPECT_NEAR(measure::cents(frequencyBetween(rig, 0.1, 0.4), test::keyHz(c.expectedKey)), 0.0, 3.0);
}

INSTANTIATE_TEST_SUITE_P(
    Voice, VoicePitch,
    ::testing::Values(ShiftCase{57, 0.0f, 2, 8192, 57.0}, ShiftCase{57, 1.0f, 2, 8192, 69.0},
                      ShiftCase{45, 2.0f, 2, 8192, 69.0}, ShiftCase{81, -2.0f, 2, 8192, 57.0},
                      ShiftCase{57, 0.0f, 2, 16383, 59.0}, ShiftCase{57, 0.0f, 12, 0, 45.0},
                      ShiftCase{60, -1.0f, 7, 16383, 55.0}));

// Portamento: the pitch moves exponentially in octaves, 90 % of the interval at half the glide time and
// 99 % at the glide time.
TEST(VoiceGlide, PitchGlidesExponentiallyOverThePortamentoTime)
{
    VoiceRig rig;
    rig.plainTone();
    rig.set(ParamIDs::Portamento, 0.4f);
    rig.noteOn(45);
    rig.renderSeconds(1.0);
    rig.noteOn(69);
    rig.renderSeconds(0.8);

    const double start = 1.0;
    const double halfTime = start + 0.2;
    const double glideTime = start + 0.4;
    const double window = 0.02;
    const auto octavesAbove110 = [&](double t)
    { return std::log2(frequencyBetween(rig, t - window / 2, t + window / 2) / test::keyHz(45)); };

    EXPECT_NEAR(octavesAbove110(start - 0.05), 0.0, 0.005);
    EXPECT_NEAR(octavesAbove110(halfTime), 2.0 * 0.9, 0.05);
    EXPECT_NEAR(octavesAbove110(glideTime), 2.0 * 0.99, 0.03);
    EXPECT_NEAR(octavesAbove110(start + 0.7), 2.0, 0.005);
}

// A voice that has never played rests on A3: its first note glides from there, not from far below.
TEST(VoiceGlide, FirstNoteGlidesFromA3)
{
    VoiceRig rig;
    rig.plainTone();
    rig.set(ParamIDs::Portamento, 0.4f);
    rig.noteOn(45);
    rig.renderSeconds(0.6);

    const double early = frequencyBetween(rig, 0.01, 0.03);
    EXPECT_GT(early, test::keyHz(45));
    EXPECT_LT(early, test::keyHz(57) * 1.01);
    EXPECT_NEAR(measure::cents(frequencyBetween(rig, 0.45, 0.6), test::keyHz(45)), 0.0, 3.0);
}

// "VCO2 Glide" adds to VCO2's time; switching portamento off makes VCO1 jump while VCO2 keeps gliding.
TEST(VoiceGlide, Vco2GlidesOnWhenPortamentoIsOff)
{
    VoiceRig rig;
    rig.set(ParamIDs::VCO2Amp, 1.0f);
    rig.set(ParamIDs::VCO2Shape, 1.0f);
    rig.set(ParamIDs::Portamento, 0.2f);
    rig.set(ParamIDs::VCO2Portamento, 0.3f);
    rig.set(ParamIDs::PortamentoState, 0.0f);
    rig.noteOn(45);
    rig.renderSeconds(0.8);
    rig.noteOn(69);
    rig.renderSeconds(0.8);

    // VCO2 alone sounds: it takes 0.5 s; at 0.25 s it is 90 % of the way.
    const double octaves = std::log2(frequencyBetween(rig, 0.8 + 0.24, 0.8 + 0.26) / test::keyHz(45));
    EXPECT_NEAR(octaves, 1.8, 0.06);
    EXPECT_NEAR(measure::cents(frequencyBetween(rig, 1.4, 1.6), test::keyHz(69)), 0.0, 3.0);

    // VCO1 alone: no glide.
    rig.set(ParamIDs::VCO2Amp, 0.0f);
    rig.set(ParamIDs::VCO1Amp, 1.0f);
    rig.set(ParamIDs::VCO1Shape, 1.0f);
    rig.noteOn(45);
    rig.renderSeconds(0.3);
    const double at = 1.6 + 0.3;
    rig.noteOn(69);
    rig.renderSeconds(0.2);
    EXPECT_NEAR(measure::cents(frequencyBetween(rig, at + 0.02, at + 0.1), test::keyHz(69)), 0.0, 3.0);
}

// In "Duo" VCO1 plays the lowest and VCO2 the highest held key.
TEST(VoiceDuo, OscillatorsSplitTheLowestAndHighestKey)
{
    VoiceRig rig;
    rig.set(ParamIDs::KeyboardMode, 2.0f);
    rig.plainTone();
    rig.noteOn(57);
    rig.noteOn(64);
    rig.noteOn(69);
    rig.renderSeconds(0.3);
    EXPECT_NEAR(measure::cents(frequencyBetween(rig, 0.1, 0.3), test::keyHz(57)), 0.0, 3.0);

    rig.set(ParamIDs::VCO1Amp, 0.0f);
    rig.set(ParamIDs::VCO2Amp, 1.0f);
    rig.set(ParamIDs::VCO2Shape, 1.0f);
    rig.renderSeconds(0.3);
    EXPECT_NEAR(measure::cents(frequencyBetween(rig, 0.4, 0.6), test::keyHz(69)), 0.0, 3.0);
}

// A new sample rate while a note is held: the oscillators take their increments at the new rate at once.
TEST(VoiceSampleRate, ANewRateKeepsThePitch)
{
    VoiceRig rig;
    rig.plainTone();
    rig.noteOn(69);
    rig.renderSeconds(0.2);
    EXPECT_NEAR(measure::cents(frequencyBetween(rig, 0.05, 0.2), 440.0), 0.0, 3.0);

    const std::size_t before = rig.length();
    rig.prepare(96000.0);
    rig.render(static_cast<int>(0.2 * 96000.0));
    const auto all = rig.mono();
    const std::vector<double> after(all.begin() + static_cast<long>(before) + 4800, all.end());
    EXPECT_NEAR(measure::cents(measure::zeroCrossingFrequency(after, 96000.0), 440.0), 0.0, 3.0);
}
} // namespace
