/*
 * Checks the LFO that bends the pitch of all voices together. Two tests run a whole synthesiser
 * block by block, collect the pitch word the voices share and measure the depth and frequency of
 * that series. The last test hands a pitch word straight to a single generator and measures how
 * far the rendered tones move. Words count 65536 to the octave throughout.
 */
#include "engine/GeneratorRig.h"
#include "engine/SynthRig.h"
#include "engine/dsp/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
using test::SynthRig;

// The LFO pitch word of one voice after each of `blocks` blocks, checking that every voice gets the same.
std::vector<double> recordPpcWords(SynthRig& rig, int blocks)
{
    std::vector<double> words;
    for (int b = 0; b < blocks; ++b)
    {
        rig.render();
        // Voice 0 is the reference for the others. A mismatch is reported without stopping, so the
        // series still gets one entry per block.
        const int word = rig.voice(0).voice.generator.getSignal().getPpcLfoPitchWord();
        for (int v = 1; v < SynthRig::numVoices; ++v)
            EXPECT_EQ(rig.voice(v).voice.generator.getSignal().getPpcLfoPitchWord(), word) << "voice " << v;
        words.push_back(word);
    }
    return words;
}

// 48000 / 64 = 750 words per second, the rate at which the recorded series are sampled.
constexpr double blocksPerSecond = SynthRig::sampleRate / SynthRig::blockSize;
constexpr double unitsPerOctave = 65536.0;

TEST(PpcLfo, DepthSwingsEveryVoiceByUpToAnOctaveAtTheTempoRate)
{
    SynthRig rig;
    rig.set(ParamIDs::PPCLfoRate, 1.0f); // one beat: half a second at 120 beats per minute
    rig.set(ParamIDs::PPCLfoDepth, 0.5f);
    const auto words = recordPpcWords(rig, static_cast<int>(2.0 * blocksPerSecond));

    // Leaves out the first 8 blocks, about 11 ms, so the start after the parameter change does not
    // count. The other 1492 still span almost four cycles, so both extremes occur.
    const auto [low, high] = std::minmax_element(words.begin() + 8, words.end());
    EXPECT_NEAR(*high / unitsPerOctave, 0.5, 0.005);
    EXPECT_NEAR(*low / unitsPerOctave, -0.5, 0.005);
    EXPECT_NEAR(measure::zeroCrossingFrequency(words, blocksPerSecond, 8), 2.0, 0.02);

    // The rate is in beats: a tempo change alone moves the period (one beat at 60 bpm is one second).
    rig.host.timeUnit.setBpm(60.0);
    const auto later = recordPpcWords(rig, static_cast<int>(3.0 * blocksPerSecond));
    EXPECT_NEAR(measure::zeroCrossingFrequency(later, blocksPerSecond), 1.0, 0.02);
}

TEST(PpcLfo, AftertouchAddsDepth)
{
    SynthRig rig;
    rig.set(ParamIDs::PPCLfoRate, 1.0f);
    rig.set(ParamIDs::PPCLfoDepthATAmount, 1.0f);
    const auto before = recordPpcWords(rig, static_cast<int>(blocksPerSecond));
    EXPECT_EQ(*std::max_element(before.begin(), before.end()), 0.0);

    // No note is played in this test, yet the pressure must reach the voices. 64 / 127 gives a
    // peak of 0.504 octave, a word near 33026.
    rig.play(juce::MidiMessage::channelPressureChange(1, 64));
    const auto words = recordPpcWords(rig, static_cast<int>(blocksPerSecond));
    EXPECT_NEAR(*std::max_element(words.begin(), words.end()) / unitsPerOctave, 64.0 / 127.0, 0.005);

    // Polyphonic aftertouch drives it the same way; an amount of 0 takes the aftertouch depth away.
    rig.play(juce::MidiMessage::aftertouchChange(1, 60, 127));
    const auto full = recordPpcWords(rig, static_cast<int>(blocksPerSecond));
    EXPECT_NEAR(*std::max_element(full.begin(), full.end()) / unitsPerOctave, 1.0, 0.005);
    // The pressure stays at 127, so the zero peak has to come from the amount.
    rig.set(ParamIDs::PPCLfoDepthATAmount, 0.0f);
    const auto none = recordPpcWords(rig, static_cast<int>(blocksPerSecond));
    EXPECT_EQ(*std::max_element(none.begin() + 8, none.end()), 0.0);
}

double measuredFrequency(test::GeneratorRig& rig, int signal)
{
    const auto x = rig.render(signal, static_cast<int>(rig.rate() / 2));
    return measure::zeroCrossingFrequency(x, rig.rate());
}

TEST(PpcLfo, PitchWordMovesTheOscillatorsThatFollowTheKeyboard)
{
    using test::GeneratorRig;
    struct Case
    {
        int signal;
        bool lfoMode;
        double centsUp;
    };
    const Case cases[] = {{GeneratorRig::sawA, false, 100.0},
                          {GeneratorRig::sawB, false, 100.0},
                          {GeneratorRig::sawSub, false, 100.0},
                          // In LFO mode oscillator A leaves the keyboard, and its vibrato with it.
                          {GeneratorRig::sawA, true, 0.0},
                          {GeneratorRig::sawSub, true, 100.0}};
    for (const auto& c : cases)
    {
        GeneratorRig rig(48000.0);
        rig.generator.setNoteWord(test::keyWord(57));
        rig.generator.setVco2NoteWord(test::keyWord(57));
        rig.generator.setVco1LfoMode(c.lfoMode);
        if (c.lfoMode)
            rig.generator.setVco1TuneWord(test::keyWord(45));
        // Only the ratio to this measurement counts, so it must be taken before the pitch word is
        // set.
        const double before = measuredFrequency(rig, c.signal);

        // One semitone in both forms: 65536 / 12 = 5461.33, cut to 5461, is 99.99 cents.
        rig.generator.setPpcLfo(1.0f / 12.0f, 5461);
        EXPECT_NEAR(measure::cents(measuredFrequency(rig, c.signal), before), c.centsUp, 0.5)
            << c.signal << (c.lfoMode ? " in LFO mode" : "");
        EXPECT_FLOAT_EQ(rig.generator.getPpcLfoValue(), 1.0f / 12.0f);
    }
}
} // namespace
