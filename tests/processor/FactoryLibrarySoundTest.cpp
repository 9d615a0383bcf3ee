#include "ProcessorRig.h"
#include "patches/FactoryLibraryDesign.h"
#include "patches/PatchFileIO.h"
#include "patches/PatchIdentifiers.h"
#include "parameters/ParameterIDs.h"
#include "../../tools/plugin-host/PitchEstimate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

/*
    Every patch of the factory folder, loaded into the plug-in's processor from a factory folder as the
    browser loads it, and played: it loads without a warning, comes back exactly after a save, sounds at its
    keys, leaves headroom, never produces a number that is not finite and falls silent after its release.
    Under the sanitizers each patch is only loaded, saved and played briefly.
*/
namespace
{
constexpr double playRate = 48000.0;
constexpr int playBlock = 512;

struct Stereo
{
    std::vector<float> left, right;
    std::size_t size() const { return left.size(); }
};

double keyHz(int key)
{
    return 440.0 * std::exp2((key - 69) / 12.0);
}

double dbOf(double gain)
{
    return 20.0 * std::log10(std::max(gain, 1.0e-30));
}

// The louder channel's RMS over [begin, end), in dBFS.
double rmsDb(const Stereo& audio, std::size_t begin, std::size_t end)
{
    double loudest = 0.0;
    for (const auto* channel : {&audio.left, &audio.right})
    {
        double sum = 0.0;
        for (auto i = begin; i < end; ++i)
            sum += static_cast<double>((*channel)[i]) * (*channel)[i];
        loudest =
            std::max(loudest, std::sqrt(sum / static_cast<double>(std::max<std::size_t>(1, end - begin))));
    }
    return dbOf(loudest);
}

double peakDb(const Stereo& audio)
{
    float peak = 0.0f;
    for (const auto* channel : {&audio.left, &audio.right})
        for (const auto v : *channel)
            peak = std::max(peak, std::abs(v));
    return dbOf(peak);
}

bool allFinite(const Stereo& audio)
{
    for (const auto* channel : {&audio.left, &audio.right})
        for (const auto v : *channel)
            if (!std::isfinite(v))
                return false;
    return true;
}

class FactoryPatchPlayer
{
public:
    FactoryPatchPlayer()
    {
        processor.setRateAndBufferSizeDetails(playRate, playBlock);
        processor.prepareToPlay(playRate, playBlock);
    }

    void noteOn(int key, int velocity)
    {
        midi.addEvent(juce::MidiMessage::noteOn(1, key, (juce::uint8)velocity), 0);
    }
    void noteOff(int key) { midi.addEvent(juce::MidiMessage::noteOff(1, key), 0); }

    // Renders at least the given time in whole blocks, appending to the recording.
    void render(double seconds)
    {
        const auto blocks = static_cast<int>(std::ceil(seconds * playRate / playBlock));
        juce::AudioBuffer<float> buffer(2, playBlock);
        for (int b = 0; b < blocks; ++b)
        {
            buffer.clear();
            processor.processBlock(buffer, midi);
            midi.clear();
            recording.left.insert(recording.left.end(), buffer.getReadPointer(0),
                                  buffer.getReadPointer(0) + playBlock);
            recording.right.insert(recording.right.end(), buffer.getReadPointer(1),
                                   buffer.getReadPointer(1) + playBlock);
        }
    }

    // Renders after a release until 50 ms stay below -90 dBFS; the seconds that took, or more than the
    // limit when it never happened.
    double renderUntilSilent(double limitSeconds)
    {
        const auto start = recording.size();
        const auto window = static_cast<std::size_t>(0.05 * playRate);
        while (recording.size() - start < static_cast<std::size_t>(limitSeconds * playRate))
        {
            render(0.05);
            if (recording.size() - start >= window &&
                rmsDb(recording, recording.size() - window, recording.size()) < -90.0)
                return static_cast<double>(recording.size() - start) / playRate;
        }
        return limitSeconds + 1.0;
    }

    float value(const juce::String& id)
    {
        auto* p = processor.getParameterTree().getParameter(id);
        return p->convertFrom0to1(p->getValue());
    }

    test::ProcessorFolders folders;
    Zorvan3AudioProcessor processor;
    juce::MidiBuffer midi;
    Stereo recording;
};

std::vector<std::string> factoryPatchFileNames()
{
    std::vector<std::string> names;
    for (const auto& file : test::factoryPatchFolder().findChildFiles(juce::File::findFiles, false, "*.xml"))
        names.push_back(file.getFileName().toStdString());
    std::sort(names.begin(), names.end());
    return names;
}

const test::FactoryPatchDesign* designNamed(const juce::String& name)
{
    for (const auto& design : test::factoryLibraryDesigns())
        if (design.name == name)
            return &design;
    return nullptr;
}

// The channels' mean.
std::vector<double> monoMix(const Stereo& audio)
{
    std::vector<double> x(audio.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = 0.5 * (static_cast<double>(audio.left[i]) + audio.right[i]);
    return x;
}

class FactoryLibrarySound : public ::testing::TestWithParam<std::string>
{
protected:
    juce::File sourceFile() const { return test::factoryPatchFolder().getChildFile(GetParam()); }
};

// Every parameter and macro of the processor holds what the patch file holds.
void expectInstrumentHolds(Zorvan3AudioProcessor& processor, const juce::ValueTree& patch)
{
    for (const auto& child : patch.getChildWithName(PatchIds::parameter_data))
    {
        const auto id = child["id"].toString();
        auto* parameter = processor.getParameterTree().getParameter(id);
        ASSERT_NE(parameter, nullptr) << id;
        EXPECT_EQ(parameter->getValue(), static_cast<float>(static_cast<double>(child["value"]))) << id;
    }
    EXPECT_TRUE(processor.getMacroManager().getMacroState().isEquivalentTo(
        patch.getChildWithName(PatchIds::macro_data)));
}

TEST_P(FactoryLibrarySound, LoadsRestoresAndPlays)
{
    const auto patch = PatchFileIO::readPatchTree(sourceFile());
    ASSERT_TRUE(patch.isValid());
    const auto name = patch.getChildWithName(PatchIds::metadata)[PatchIds::name].toString();

    FactoryPatchPlayer player;
    auto& manager = player.processor.getZorvanPatchManager();
    // The library, scanned afresh with the patch in the factory folder, takes it without a complaint.
    const auto factory = getFactoryPatchesDirectory();
    ASSERT_TRUE(factory.createDirectory());
    ASSERT_TRUE(sourceFile().copyFileTo(factory.getChildFile(GetParam())));
    manager.rescanLibrary(nullptr);
    auto& database = manager.libraryDatabase;
    EXPECT_TRUE(database.malformedFiles.empty() && database.legacyFiles.empty() &&
                database.duplicateFiles.empty());
    ASSERT_TRUE(database.libraryTree.getChildWithProperty(PatchIds::name, name).isValid());

    // Chosen in the browser, it loads completely.
    database.selectPatch(name, true);
    EXPECT_EQ(manager.getCurrentPatchName(), name);
    expectInstrumentHolds(player.processor, patch);

    // Saved again from the save form under its own name, the new file holds the same sound, and loading it
    // (which the save does) leaves the instrument as it was.
    auto form = database.libraryTree.getChildWithProperty(PatchIds::name, name).createCopy();
    form.removeProperty(PatchIds::path, nullptr);
    form.removeProperty(PatchIds::selected, nullptr);
    const auto user = getUserPatchesDirectory();
    ASSERT_TRUE(user.createDirectory());
    ASSERT_TRUE(manager.savePatch(form, user.getFullPathName()));
    const auto saved = PatchFileIO::readPatchTree(PatchFileIO::patchFileFor(user, name));
    ASSERT_TRUE(saved.isValid());
    EXPECT_TRUE(saved.getChildWithName(PatchIds::parameter_data)
                    .isEquivalentTo(patch.getChildWithName(PatchIds::parameter_data)));
    EXPECT_TRUE(saved.getChildWithName(PatchIds::macro_data)
                    .isEquivalentTo(patch.getChildWithName(PatchIds::macro_data)));
    for (const auto* id : {&PatchIds::name, &PatchIds::author, &PatchIds::collection, &PatchIds::category,
                           &PatchIds::notes, &PatchIds::types, &PatchIds::timbres})
        EXPECT_EQ(saved.getChildWithName(PatchIds::metadata)[*id].toString(),
                  patch.getChildWithName(PatchIds::metadata)[*id].toString())
            << id->toString();
    expectInstrumentHolds(player.processor, patch);

    if (test::sanitizedBuild)
    {
        // Enough blocks to start every modulator and effect: no sample may be anything but a number.
        player.noteOn(60, 127);
        player.render(0.1);
        player.noteOff(60);
        player.render(0.1);
        EXPECT_TRUE(allFinite(player.recording));
        return;
    }

    // A four-note chord struck at full velocity on the freshly loaded patch, whose oscillators all start
    // in phase, leaves headroom.
    const auto chordStart = player.recording.size();
    for (const auto key : {48, 55, 60, 64})
        player.noteOn(key, 127);
    player.render(2.0);
    for (const auto key : {48, 55, 60, 64})
        player.noteOff(key);
    EXPECT_LE(player.renderUntilSilent(10.0), 10.0) << "the chord still sounds ten seconds after its release";
    Stereo chord;
    chord.left.assign(player.recording.left.begin() + static_cast<std::ptrdiff_t>(chordStart),
                      player.recording.left.end());
    chord.right.assign(player.recording.right.begin() + static_cast<std::ptrdiff_t>(chordStart),
                       player.recording.right.end());
    EXPECT_LT(peakDb(chord), 0.0);

    // Three keys across the patch's range, one after another, two seconds each and then released.
    const auto* design = designNamed(name);
    const auto keys = design != nullptr ? design->keys : std::array<int, 3>{36, 60, 84};
    const bool pitched = design == nullptr || design->pitched;
    // Oscillators tuned a little off the key may pull the pitch that far.
    const double allowedCents = 10.0 + 100.0 * std::max(std::abs(player.value(ParamIDs::VCO1FreqFine)),
                                                        std::abs(player.value(ParamIDs::VCO2FreqFine)));
    for (const auto key : keys)
    {
        SCOPED_TRACE(testing::Message() << "key " << key);
        const auto start = player.recording.size();
        player.noteOn(key, 100);
        player.render(2.0);
        const auto end = player.recording.size();
        player.noteOff(key);
        const auto tail = player.renderUntilSilent(10.0);

        EXPECT_GT(rmsDb(player.recording, start, end), -45.0);
        EXPECT_LE(tail, 10.0) << "still sounding ten seconds after the release";
        if (pitched)
        {
            const auto cents = pitch::centsNear(
                pitch::soundingWindow(monoMix(player.recording), start, end, playRate), keyHz(key), playRate);
            EXPECT_NEAR(cents, 0.0, allowedCents);
        }
    }

    EXPECT_LT(peakDb(player.recording), 0.0);
    EXPECT_TRUE(allFinite(player.recording));
}

INSTANTIATE_TEST_SUITE_P(
    Patches, FactoryLibrarySound, ::testing::ValuesIn(factoryPatchFileNames()),
    [](const testing::TestParamInfo<std::string>& patchFile)
    {
        auto name = juce::String(patchFile.param).upToLastOccurrenceOf(".", false, false);
        return name.retainCharacters("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")
            .toStdString();
    });
} // namespace
