#include "ProcessorRig.h"
#include "engine/SignalAnalysis.h"
#include "engine/SynthVoice.h"
#include "parameters/AudioThread.h"
#include "parameters/ParameterIDs.h"
#include "processor/SettingsPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

// A new instance, with the factory default patch in its factory folder, played through processBlock as a
// host plays it: the chord sounds at its pitches in every keyboard mode and at any block size, without
// clipping, and every voice goes idle after the release.
namespace
{
constexpr double rate = 48000.0;

double keyHz(int key)
{
    return 440.0 * std::exp2((key - 69) / 12.0);
}

struct Played
{
    std::vector<float> left, right, mix;
    int activeAfterRelease = -1;
};

class DefaultPatchInstance
{
public:
    DefaultPatchInstance()
    {
        const auto patch =
            test::testDataDir().getParentDirectory().getChildFile("Resources/Patches/Zorvan 3 Vovidavur.xml");
        const auto installed = getDefaultPatchFile();
        installed.getParentDirectory().createDirectory();
        patch.copyFileTo(installed);
        processor = std::make_unique<Zorvan3AudioProcessor>();
    }

    /** The patch's echoes and room ring on after the voices stop; without them the output shows the voices
        alone. */
    void switchEffectsOff()
    {
        for (const auto& id : {ParamIDs::DelayState, ParamIDs::ReverbState})
            processor->getParameterTree().getParameter(id)->setValueNotifyingHost(0.0f);
    }

    /** Prepares at 48 kHz, holds the chord for `hold` seconds and renders `seconds` in blocks of blockSize.
     */
    Played play(const std::vector<int>& keys, int blockSize, double hold = 1.0, double seconds = 2.0,
                float keyboardMode = -1.0f)
    {
        processor->setRateAndBufferSizeDetails(rate, blockSize);
        processor->prepareToPlay(rate, blockSize);
        if (keyboardMode >= 0.0f)
        {
            auto* mode = processor->getParameterTree().getParameter(ParamIDs::KeyboardMode);
            mode->setValueNotifyingHost(mode->convertTo0to1(keyboardMode));
        }

        Played played;
        juce::AudioBuffer<float> buffer(2, blockSize);
        const int total = static_cast<int>(seconds * rate);
        const int releaseAt = static_cast<int>(hold * rate);
        const AudioThread::Scope audio;
        for (int start = 0; start < total; start += blockSize)
        {
            const int length = std::min(blockSize, total - start);
            buffer.setSize(2, length, false, false, true);
            juce::MidiBuffer midi;
            // A block before the chord lets parameter changes from the message thread arrive first.
            if (start <= blockSize && start + length > blockSize)
                for (int key : keys)
                    midi.addEvent(juce::MidiMessage::noteOn(1, key, static_cast<juce::uint8>(100)),
                                  blockSize - start);
            if (start <= releaseAt && start + length > releaseAt)
                for (int key : keys)
                    midi.addEvent(juce::MidiMessage::noteOff(1, key), releaseAt - start);
            processor->processBlock(buffer, midi);
            for (int i = 0; i < length; ++i)
            {
                played.left.push_back(buffer.getSample(0, i));
                played.right.push_back(buffer.getSample(1, i));
                played.mix.push_back(0.5f * (buffer.getSample(0, i) + buffer.getSample(1, i)));
            }
        }
        played.activeAfterRelease = 0;
        for (int i = 0; i < processor->getSynthesiser().getNumVoices(); ++i)
            played.activeAfterRelease += processor->getSynthesiser().getVoice(i)->isVoiceActive() ? 1 : 0;
        return played;
    }

    test::ProcessorFolders folders;
    std::unique_ptr<Zorvan3AudioProcessor> processor;
};

// How far the key's fundamental stands above the semitones either side of it, in dB, while it is held.
double prominence(const Played& p, int key, std::size_t from, std::size_t to)
{
    const double at = measure::toneAmplitude(p.mix, from, to, keyHz(key), rate);
    const double beside =
        std::max(measure::toneAmplitude(p.mix, from, to, keyHz(key) * std::exp2(-1.0 / 12.0), rate),
                 measure::toneAmplitude(p.mix, from, to, keyHz(key) * std::exp2(1.0 / 12.0), rate));
    return measure::gainToDb(at / beside);
}

void expectCleanOutput(const Played& p)
{
    EXPECT_TRUE(measure::allFinite(p.left) && measure::allFinite(p.right));
    const double peak =
        std::max(measure::peak(p.left, 0, p.left.size()), measure::peak(p.right, 0, p.right.size()));
    EXPECT_LT(measure::gainToDb(peak), -1.0);
}

class ProcessorChordBlocks : public ::testing::TestWithParam<int>
{
};

TEST_P(ProcessorChordBlocks, DefaultPatchPlaysTheChord)
{
    DefaultPatchInstance instance;
    instance.switchEffectsOff();
    const auto played = instance.play({57, 61, 64}, GetParam());

    expectCleanOutput(played);
    const std::size_t from = 9600, to = 48000;
    EXPECT_GT(measure::gainToDb(measure::rms(played.mix, from, to)), -40.0);
    for (int key : {57, 61, 64})
        EXPECT_GT(prominence(played, key, from, to), 12.0) << "key " << key;

    EXPECT_EQ(played.activeAfterRelease, 0);
    EXPECT_LT(measure::rms(played.mix, played.mix.size() - 4800, played.mix.size()), 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Processor, ProcessorChordBlocks, ::testing::Values(1, 64, 512, 4096, 16384));

struct ModeCase
{
    float mode;
    std::vector<int> sounding;
    std::vector<int> silent;
    int voices;
};

class ProcessorKeyboardModes : public ::testing::TestWithParam<ModeCase>
{
};

// The chord's keys arrive in the order 57, 61, 64: "Mono" and "Legato" play the last, "Duo" the lowest and
// the highest, "Poly" all three.
TEST_P(ProcessorKeyboardModes, ModeDecidesWhichKeysSound)
{
    const auto& c = GetParam();
    DefaultPatchInstance instance;
    const auto played = instance.play({57, 61, 64}, 512, 1.0, 1.0, c.mode);

    expectCleanOutput(played);
    int active = 0;
    for (int i = 0; i < instance.processor->getSynthesiser().getNumVoices(); ++i)
        active += instance.processor->getSynthesiser().getVoice(i)->isVoiceActive() ? 1 : 0;
    EXPECT_EQ(active, c.voices);

    const std::size_t from = 9600, to = 48000;
    for (int key : c.sounding)
        EXPECT_GT(prominence(played, key, from, to), 12.0) << "key " << key;
    for (int key : c.silent)
        EXPECT_LT(prominence(played, key, from, to), 6.0) << "key " << key;
}

INSTANTIATE_TEST_SUITE_P(Processor, ProcessorKeyboardModes,
                         ::testing::Values(ModeCase{0.0f, {64}, {57, 61}, 1},
                                           ModeCase{1.0f, {64}, {57, 61}, 1},
                                           ModeCase{2.0f, {57, 64}, {61}, 1},
                                           ModeCase{3.0f, {57, 61, 64}, {}, 3}));
} // namespace
