#include "ProcessorRig.h"
#include "parameters/ParameterIDs.h"
#include "processor/SettingsPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>

// The instrument at the edges of what hosts ask for: sample rates from 22.05 to 192 kHz, blocks from one
// sample to far beyond the engine's own buffers, while notes play, every effect is on and parameters jump
// to random values between blocks. Nothing that is not a number, nothing infinite, nothing that runs away.
namespace
{
constexpr int blockSizes[] = {1, 2, 64, 1000, 4096, 16384};

// Plenty for a peak of resonance, distortion and echo feedback together; far below a runaway.
constexpr float runawayLevel = 64.0f;

struct Rendered
{
    int nonFinite = 0;
    float peak = 0.0f;
};

class ProcessorEdgeRates : public ::testing::TestWithParam<double>
{
protected:
    void SetUp() override
    {
        const auto factory =
            test::testDataDir().getParentDirectory().getChildFile("Resources/Patches/Zorvan 3 Vovidavur.xml");
        getDefaultPatchFile().getParentDirectory().createDirectory();
        factory.copyFileTo(getDefaultPatchFile());
        processor = std::make_unique<Zorvan3AudioProcessor>();
    }

    void setEffectsOn()
    {
        for (const auto& id : {ParamIDs::DistState, ParamIDs::DelayState, ParamIDs::ReverbState})
            test::setNormalised(*processor, id, 1.0f);
    }

    /** Short renders: enough blocks to cross the engine's buffers and sub-blocks, few enough for a
        sanitized build. Eight notes start at once, half of them are released halfway and four new ones
        start; before every block two parameters jump to random values and the effects stay on. */
    Rendered render(double rate, int blockSize, std::mt19937& random)
    {
        processor->setRateAndBufferSizeDetails(rate, blockSize);
        processor->prepareToPlay(rate, blockSize);
        setEffectsOn();

        const int total = juce::jmax(2 * blockSize, blockSize < 64 ? 2048 : 4096);
        const int half = total / 2;
        juce::MidiBuffer score;
        for (int i = 0; i < 8; ++i)
            score.addEvent(juce::MidiMessage::noteOn(1, 36 + 5 * i, static_cast<juce::uint8>(40 + 10 * i)),
                           i);
        for (int i = 0; i < 4; ++i)
        {
            score.addEvent(juce::MidiMessage::noteOff(1, 36 + 10 * i), half);
            score.addEvent(juce::MidiMessage::noteOn(1, 70 + 3 * i, static_cast<juce::uint8>(100)), half + i);
        }

        auto& parameters = processor->getParameters();
        std::uniform_int_distribution<int> pick(0, parameters.size() - 1);
        std::uniform_real_distribution<float> value(0.0f, 1.0f);

        Rendered result;
        juce::AudioBuffer<float> buffer(2, blockSize);
        juce::MidiBuffer midi;
        for (int start = 0; start < total; start += blockSize)
        {
            for (int i = 0; i < 2; ++i)
                parameters[pick(random)]->setValueNotifyingHost(value(random));
            setEffectsOn();

            const int length = juce::jmin(blockSize, total - start);
            buffer.setSize(2, length, false, false, true);
            midi.clear();
            midi.addEvents(score, start, length, -start);
            processor->processBlock(buffer, midi);

            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < length; ++i)
                {
                    const float sample = buffer.getSample(ch, i);
                    if (!std::isfinite(sample))
                        ++result.nonFinite;
                    else
                        result.peak = juce::jmax(result.peak, std::abs(sample));
                }
        }
        return result;
    }

    test::ProcessorFolders folders;
    std::unique_ptr<Zorvan3AudioProcessor> processor;
};

TEST_P(ProcessorEdgeRates, EveryBlockSizeStaysFiniteWithRandomParameterJumps)
{
    const double rate = GetParam();
    std::mt19937 random(static_cast<unsigned>(rate));
    float loudest = 0.0f;
    for (const int blockSize : blockSizes)
    {
        const auto rendered = render(rate, blockSize, random);
        EXPECT_EQ(rendered.nonFinite, 0) << rate << " Hz, blocks of " << blockSize;
        EXPECT_LT(rendered.peak, runawayLevel) << rate << " Hz, blocks of " << blockSize;
        loudest = juce::jmax(loudest, rendered.peak);
    }
    EXPECT_GT(loudest, 0.01f) << "the notes sounded";
}

std::string rateName(const ::testing::TestParamInfo<double>& rate)
{
    return std::to_string(static_cast<int>(rate.param)) + "Hz";
}

INSTANTIATE_TEST_SUITE_P(Rates, ProcessorEdgeRates,
                         ::testing::Values(22050.0, 44100.0, 48000.0, 96000.0, 192000.0), rateName);
} // namespace
