/*
 * Renders each listed sound through a fresh processor and checks the result against a gzipped file
 * of raw floats kept for that sound. The sound's settings go in first, then one note script shared
 * by the sounds is fed block by block, and both channels are gathered into a single vector.
 * Rendering, writing, reading and comparing all rely on that vector's layout and length. With the
 * environment variable set, the run stores its render and skips the comparison.
 */
#include "ProcessorRig.h"
#include "parameters/ParameterIDs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

/*
    The instrument's output, sample for sample, against renders kept from an earlier build: work on the
    engine's speed must leave its sound alone. Four sounds, the default patch and three variations of it that
    between them use every filter type, hard sync, FM (at audio rate too), noise, sample-and-hold, pulse-width
    modulation, fast modulation, glides, three keyboard modes and every effect. Each plays a chord with a
    late note, lets go, and plays again once the voices of the short sounds have fallen silent; the host's
    blocks change length as they go.

    After an intended change of the sound, new references are written with
      ZORVAN_WRITE_REFERENCE_RENDERS=1 zorvan3_tests --gtest_filter='Sounds/OutputReference*'
*/
namespace
{
constexpr double refRate = 48000.0;
// The processor is prepared for this size and the render buffer holds this many frames, so no
// entry of refBlockLengths may exceed it.
constexpr int refLongestBlock = 512;
constexpr int refFrames = 14400; // 0.3 s
// Absolute difference allowed per sample, about -100 dB against full scale; a difference of
// exactly this much still passes.
constexpr float refTolerance = 1.0e-5f;
// Host blocks of changing length, so that the voices' and the effects' pieces fall differently.
constexpr int refBlockLengths[] = {256, 192, 320, 77, 512, 128};

struct RefEvent
{
    // Counted from the start of the render, not of a block.
    int frame;
    int key;
    int velocity; // 0: note off
};

struct RefSound
{
    // Names both the reference file and the test, so it must be unique among the sounds.
    const char* name;
    std::vector<std::pair<juce::String, float>> settings; // normalised values over the default patch
};

// Must stay sorted by frame, since the renderer walks it once and stops at the first event beyond
// the current block. The last note ends at 13440, which leaves 960 frames of its release in the
// render.
const std::vector<RefEvent> refScript = {
    {0, 48, 100},  {0, 55, 80},   {0, 60, 110},  {0, 64, 64},   {2880, 67, 127}, {5760, 48, 0},
    {5760, 55, 0}, {5760, 60, 0}, {5760, 64, 0}, {5760, 67, 0}, {10560, 62, 90}, {13440, 62, 0},
};

juce::String xmod(const juce::String& id, const juce::String& suffix)
{
    return id + suffix;
}

std::vector<RefSound> refSounds()
{
    using namespace ParamIDs;
    using namespace XModSuffixes;
    return {
        {"default", {}},
        {"ladder-sync-fm-legato",
         {{KeyboardMode, 1.0f / 3.0f},
          {Portamento, 0.3f},
          {FilterType, 0.5f},
          {VCFResonance, 0.7f},
          {VCOSync, 1.0f},
          {VCO2FreqCoarse, 0.6f},
          {VCO1FmLfoShape, 1.0f},
          {VCO1FmLfoDepth, 0.4f},
          {VCO1FmEnvDepth, 0.3f},
          {VCO2FmLfoShape, 1.0f},
          {VCO2FmLfoDepth, 0.2f},
          {VCO2FmEnvDepth, 0.3f},
          {LFOFreq, 0.9f},
          {xmod(VCFFreq, LfoDepth), 0.6f},
          {xmod(VCFFreq, LfoRate), 0.15f},
          {DistState, 1.0f},
          {DistGain, 0.6f},
          {DistTone, 0.5f},
          {DelayState, 1.0f},
          {DelayPPMode, 1.0f},
          {DelayFeedback, 0.6f},
          {ReverbState, 1.0f}}},
        {"svf-noise-sample-hold", {{FilterType, 1.0f},      {VCFResonance, 0.5f},
                                   {NoiseAmp, 0.5f},        {NoiseType, 1.0f},
                                   {NoiseRingMod, 1.0f},    {SHLevel1, 0.6f},
                                   {SHLevel2, 0.6f},        {SHSource2, 1.0f},
                                   {SHTriggerSource, 1.0f}, {KeyboardTrackSwitch, 0.0f},
                                   {KbrdTrack, 0.7f},       {VCO2FmLfoShape, 0.0f},
                                   {VCO2FmLfoDepth, 0.3f},  {LFOFreq, 0.8f},
                                   {PanMode, 1.0f},         {PanSpread, 1.0f},
                                   {DistState, 1.0f},       {DistGain, 0.3f},
                                   {DelayState, 1.0f},      {ReverbState, 1.0f},
                                   {ReverbDecay, 0.9f}}},
        {"biquad-pwm-duo-short",
         {{KeyboardMode, 2.0f / 3.0f},
          {FilterType, 0.0f},
          {VCFResonance, 0.9f},
          {VCO1Shape, 0.0f},
          {VCO1PwmSource, 1.0f},
          {VCO1PwmDepth, 0.5f},
          {VCO2Shape, 0.0f},
          {VCO2PwmDepth, 0.4f},
          {VCFEnvModDepth, 0.6f},
          {VCFLfoModDepth, 0.3f},
          {xmod(VCAGain, LfoDepth), 0.3f},
          {xmod(VCAGain, LfoRate), 0.1f},
          {ADSRRelease, 0.05f},
          {ARRelease, 0.05f},
          {DistState, 1.0f},
          {DelayState, 1.0f},
          {ReverbState, 1.0f}}},
    };
}

/** Left then right, refFrames each. */
std::vector<float> renderRefSound(const RefSound& sound)
{
    // Declared before the processor, so it is destroyed after it.
    test::ProcessorFolders folders;
    Zorvan3AudioProcessor processor;
    processor.setRateAndBufferSizeDetails(refRate, refLongestBlock);
    processor.prepareToPlay(refRate, refLongestBlock);
    // Applied in list order before the first block, so the whole render hears them; the default
    // sound's list is empty.
    for (const auto& [id, value] : sound.settings)
        test::setNormalised(processor, id, value);

    std::vector<float> out(2 * static_cast<std::size_t>(refFrames));
    juce::AudioBuffer<float> buffer(2, refLongestBlock);
    std::size_t next = 0;
    std::size_t b = 0;
    for (int frame = 0; frame < refFrames; ++b)
    {
        // The last block is cut to what remains: nine rounds of the six lengths give 13365 frames,
        // four more blocks reach 14210, and the 512 block shrinks to 190.
        const int n = std::min(refBlockLengths[b % std::size(refBlockLengths)], refFrames - frame);
        juce::MidiBuffer midi;
        // The index carries over between blocks, so each event is sent once, at an offset within
        // its block. The note at 2880 falls in the block starting at 2842 and gets offset 38.
        for (; next < refScript.size() && refScript[next].frame < frame + n; ++next)
        {
            const auto& e = refScript[next];
            // The cast picks the overload that takes a velocity of 0 to 127 instead of the one
            // taking a float from 0 to 1.
            midi.addEvent(e.velocity > 0
                              ? juce::MidiMessage::noteOn(1, e.key, static_cast<juce::uint8>(e.velocity))
                              : juce::MidiMessage::noteOff(1, e.key),
                          e.frame - frame);
        }
        // A view of the first n frames of the buffer, without a copy, so the processor sees the
        // block's true length.
        juce::AudioBuffer<float> block(buffer.getArrayOfWritePointers(), 2, n);
        processor.processBlock(block, midi);
        std::copy_n(block.getReadPointer(0), n, out.begin() + frame);
        std::copy_n(block.getReadPointer(1), n, out.begin() + refFrames + frame);
        frame += n;
    }
    processor.releaseResources();
    return out;
}

juce::File refFile(const char* name)
{
    return test::testDataDir()
        .getChildFile("processor/reference-renders")
        .getChildFile(juce::String(name) + ".f32.gz");
}

bool writeRefFile(const juce::File& file, const std::vector<float>& samples)
{
    file.getParentDirectory().createDirectory();
    // An output stream opened on an existing file appends to it, so the old reference has to go
    // first.
    file.deleteFile();
    juce::FileOutputStream stream(file);
    if (!stream.openedOk())
        return false;
    juce::GZIPCompressorOutputStream zipped(stream, 9);
    for (const float v : samples)
        zipped.writeFloat(v); // little-endian
    // Ends the compressed data, so it must follow the last sample.
    zipped.flush();
    return true;
}

// Gives an empty vector if the file can't be opened, which the caller's size check turns into a
// failure. Reading stops at 28800 values.
std::vector<float> readRefFile(const juce::File& file)
{
    juce::FileInputStream stream(file);
    if (!stream.openedOk())
        return {};
    juce::GZIPDecompressorInputStream unzipped(stream);
    std::vector<float> samples;
    samples.reserve(2 * static_cast<std::size_t>(refFrames));
    while (!unzipped.isExhausted() && samples.size() < 2 * static_cast<std::size_t>(refFrames))
        samples.push_back(unzipped.readFloat());
    return samples;
}

class OutputReference : public ::testing::TestWithParam<RefSound>
{
};

TEST_P(OutputReference, MatchesTheKeptRender)
{
    const auto& sound = GetParam();
    const auto rendered = renderRefSound(sound);
    const auto file = refFile(sound.name);

    // Any non-empty value counts, even 0. Skipping afterwards keeps a writing run from being
    // reported as a passed comparison.
    if (juce::SystemStats::getEnvironmentVariable("ZORVAN_WRITE_REFERENCE_RENDERS", {}).isNotEmpty())
    {
        ASSERT_TRUE(writeRefFile(file, rendered)) << file.getFullPathName();
        GTEST_SKIP() << "wrote " << file.getFullPathName();
    }

    const auto kept = readRefFile(file);
    // Stops the test here on a mismatch, because the loops below index both vectors with the same
    // position.
    ASSERT_EQ(kept.size(), rendered.size()) << file.getFullPathName();

    // The sound is not silence: a broken render cannot pass against a broken reference.
    float peak = 0.0f;
    for (const float v : kept)
        peak = std::max(peak, std::abs(v));
    EXPECT_GT(peak, 0.01f);

    float worst = 0.0f;
    std::size_t worstAt = 0;
    for (std::size_t i = 0; i < rendered.size(); ++i)
    {
        const float d = std::abs(rendered[i] - kept[i]);
        // Written as a negation so that NaN, which fails every comparison, also enters. It is
        // stored as 1.0e30, because a NaN kept in worst would be replaced by the next ordinary
        // difference and lost.
        if (!(d <= worst))
        {
            worst = std::isfinite(d) ? d : 1.0e30f;
            worstAt = i;
        }
    }
    // The position is split back into channel and frame: 14405 is reported as right channel, frame
    // 5.
    EXPECT_LE(worst, refTolerance) << (worstAt < static_cast<std::size_t>(refFrames) ? "left" : "right")
                                   << " channel, frame " << worstAt % static_cast<std::size_t>(refFrames)
                                   << ": " << rendered[worstAt] << " against " << kept[worstAt];
}

INSTANTIATE_TEST_SUITE_P(Sounds, OutputReference, ::testing::ValuesIn(refSounds()),
                         [](const ::testing::TestParamInfo<RefSound>& sound)
                         {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so hyphens are replaced here while the file name keeps them.
                             auto name = std::string(sound.param.name);
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });
} // namespace
