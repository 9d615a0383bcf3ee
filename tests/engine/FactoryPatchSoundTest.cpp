#include "TestHelpers.h"
#include "engine/SignalAnalysis.h"
#include "engine/VoiceRig.h"
#include "parameters/TK_ProcessorParameterBase.h"
#include "patches/PatchFileIO.h"
#include "patches/PatchIdentifiers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// The factory default patch, played through the voices: it sounds, at sensible levels and the right
// pitches, leaves headroom, and lets every voice go after the keys are up.
namespace
{
using test::VoiceRig;

double keyHz(int key)
{
    return 440.0 * std::exp2((key - 69) / 12.0);
}

// Applies the patch file as a patch load does: every patchable parameter it names, with host notification.
void loadFactoryPatch(VoiceRig& rig)
{
    const auto file =
        test::testDataDir().getParentDirectory().getChildFile("Resources/Patches/Zorvan 3 Vovidavur.xml");
    const auto patch = PatchFileIO::readPatchTree(file);
    ASSERT_TRUE(patch.isValid()) << file.getFullPathName();
    for (const auto& child : patch.getChildWithName(PatchIds::parameter_data))
    {
        auto* parameter = rig.rig.host.tree->getParameter(child[PatchIds::id].toString());
        ASSERT_NE(parameter, nullptr);
        if (auto* base = dynamic_cast<TK_ProcessorParameterBase*>(parameter);
            base != nullptr && !base->patchable)
            continue;
        parameter->setValueNotifyingHost(static_cast<float>(static_cast<double>(child[PatchIds::value])));
    }
    rig.render(256);
}

// The strongest component within a semitone of the key's frequency sits on the key (a 4 Hz grid).
double strongestNear(const std::vector<float>& x, std::size_t from, std::size_t to, double hz)
{
    double best = 0.0, bestHz = 0.0;
    for (double f = hz * 0.944; f <= hz * 1.06; f += 0.25)
    {
        const double a = measure::toneAmplitude(x, from, to, f, VoiceRig::sampleRate);
        if (a > best)
        {
            best = a;
            bestHz = f;
        }
    }
    return bestHz;
}

TEST(FactoryPatchSound, SingleNotesSoundAtTheirPitchAndLevel)
{
    VoiceRig rig;
    loadFactoryPatch(rig);

    for (int key : {36, 48, 60, 72, 84})
    {
        const std::size_t from = rig.length();
        rig.noteOn(key, 100);
        rig.renderSeconds(1.0);
        rig.noteOff(key);
        rig.renderSeconds(1.0);
        SCOPED_TRACE(testing::Message() << "key " << key);

        // The sustained part, from 0.3 s to 1 s after the key went down.
        const auto begin = from + 14400, end = from + 48000;
        const double level = measure::gainToDb(measure::rms(rig.left, begin, end));
        EXPECT_GT(level, -38.0);
        EXPECT_LT(level, -20.0);
        EXPECT_LT(measure::gainToDb(measure::peak(rig.left, from, end)), -6.0);
        // The two oscillators sit a few cents either side of the key.
        EXPECT_NEAR(1200.0 * std::log2(strongestNear(rig.left, begin, end, keyHz(key)) / keyHz(key)), 0.0,
                    15.0);
        EXPECT_EQ(rig.activeVoices(), 0);
    }
}

TEST(FactoryPatchSound, LoudChordLeavesHeadroomAndEndsSilent)
{
    VoiceRig rig;
    loadFactoryPatch(rig);

    // A four-note chord at full velocity on a new instance, whose oscillators all start in phase: its first
    // peak stays within 1.5 dB of full scale, which the output stage's trim of -4 dB brings below it.
    const int keys[] = {48, 55, 60, 64};
    for (int key : keys)
        rig.noteOn(key, 127);
    rig.renderSeconds(2.0);
    EXPECT_EQ(rig.activeVoices(), 4);
    for (int key : keys)
        rig.noteOff(key);
    rig.renderSeconds(1.5);

    EXPECT_TRUE(measure::allFinite(rig.left) && measure::allFinite(rig.right));
    const double peak =
        std::max(measure::peak(rig.left, 0, rig.length()), measure::peak(rig.right, 0, rig.length()));
    EXPECT_LT(measure::gainToDb(peak), 1.5);
    EXPECT_GT(measure::gainToDb(measure::rms(rig.left, 9600, 96000)), -30.0);
    // The patch spreads the keys: the low keys lean left, the high keys right.
    EXPECT_GT(measure::toneAmplitude(rig.left, 9600, 96000, keyHz(48), 48000.0),
              measure::toneAmplitude(rig.right, 9600, 96000, keyHz(48), 48000.0));
    EXPECT_LT(measure::toneAmplitude(rig.left, 9600, 96000, keyHz(64), 48000.0),
              measure::toneAmplitude(rig.right, 9600, 96000, keyHz(64), 48000.0));

    EXPECT_EQ(rig.activeVoices(), 0);
    EXPECT_LT(measure::rms(rig.left, rig.length() - 4800, rig.length()), 1e-6);
}

// The patch plays in every keyboard mode.
TEST(FactoryPatchSound, EveryKeyboardModePlays)
{
    for (float mode : {0.0f, 1.0f, 2.0f, 3.0f})
    {
        VoiceRig rig;
        loadFactoryPatch(rig);
        rig.set(ParamIDs::KeyboardMode, mode);
        rig.render(256);
        for (int key : {48, 55, 64})
            rig.noteOn(key, 100);
        rig.renderSeconds(0.5);
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        EXPECT_GT(measure::gainToDb(measure::rms(rig.left, 9600, rig.length())), -30.0);
        EXPECT_EQ(rig.activeVoices(), mode == 3.0f ? 3 : 1);
        for (int key : {48, 55, 64})
            rig.noteOff(key);
        rig.renderSeconds(1.5);
        EXPECT_EQ(rig.activeVoices(), 0);
    }
}
} // namespace
