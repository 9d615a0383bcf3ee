/*
 * Follows a processor through construction, preparation, changed settings and destruction, and
 * checks what reaches the patch manager, the voices, the effect stages and the settings file. The
 * tests build their processors in the body, not in the fixture, because patch files, settings
 * files, the wrapper type or the folder environment must be in place before the constructor runs.
 * User settings live in one tree: it is filled from the file at construction, passes changes on to
 * the engine while the processor lives, and is found in the file again after destruction.
 */
#include "ProcessorRig.h"
#include "engine/SynthVoice.h"
#include "engine/XModParameter.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using P = Zorvan3AudioProcessor;

class ProcessorLifecycle : public ::testing::Test
{
protected:
    juce::File defaultPatch() const { return getDefaultPatchFile(); }

    // The cast result is dereferenced unchecked, so the index must name an existing voice and that
    // voice must be a SynthVoice.
    static SynthVoice& voice(P& processor, int index)
    {
        return *dynamic_cast<SynthVoice*>(processor.getSynthesiser().getVoice(index));
    }

    // Built before the test body and destroyed after it, so processors local to a test live wholly
    // inside the temporary folders.
    test::ProcessorFolders folders;
};

TEST_F(ProcessorLifecycle, ConstructionMakesTheDefaultPatchCurrentWithNothingToUndo)
{
    // The file does carry a tuning value, 0.9, so the check below shows that it was ignored and
    // not merely absent.
    test::writePatchFile(defaultPatch(), "Vovidavur", {{"VCFFreq", 0.25f}, {"GlobalA440", 0.9f}});
    P processor;

    auto& patches = processor.getZorvanPatchManager();
    ASSERT_TRUE(patches.currentPatch.isValid());
    EXPECT_EQ(patches.currentMetadata["name"].toString(), "Vovidavur");
    EXPECT_FLOAT_EQ(test::normalised(processor, "VCFFreq"), 0.25f);
    // Patches never move the global tuning.
    EXPECT_NE(test::normalised(processor, "GlobalA440"), 0.9f);
    EXPECT_FALSE(processor.getUndoManager().canUndo());
    EXPECT_FALSE(processor.isAaxWrapper());

    // Also once the parameter tree's timer has written the values the patch set into the tree, which records
    // changed values for undo: the default patch is no step of the user's. A busy machine runs the timer
    // late.
    const auto level = test::normalised(processor, "VCO1Amp");
    const auto& state = processor.getParameterTree().state;
    // Compares in the parameter's own units: the tree stores real values, while getValue gives 0
    // to 1 and has to be converted first. A parameter without a child in the tree is passed over.
    // One mismatch returns false and keeps the messages pumping, so that the timer gets another
    // chance to write.
    ASSERT_TRUE(test::pumpUntil(
        [&]
        {
            for (auto* parameter : processor.getParameters())
                if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
                    if (const auto child = state.getChildWithProperty("id", ranged->paramID);
                        child.isValid() &&
                        static_cast<float>(child["value"]) != ranged->convertFrom0to1(ranged->getValue()))
                        return false;
            return true;
        }))
        << "the parameter tree never held the patch's values";
    EXPECT_FALSE(processor.getUndoManager().canUndo());
    // An undo with an empty history must change nothing, so both the cutoff from the file and the
    // level noted earlier have to survive it.
    processor.getUndoManager().undo();
    EXPECT_FLOAT_EQ(test::normalised(processor, "VCFFreq"), 0.25f);
    EXPECT_EQ(test::normalised(processor, "VCO1Amp"), level);
}

TEST_F(ProcessorLifecycle, AsTheAaxWrapperBuildsItTheEditorLoadsTheDefaultPatch)
{
    test::writePatchFile(defaultPatch(), "Vovidavur", {{"VCFFreq", 0.25f}});
    // Only the construction in between may see the AAX type. Left set, it would make later
    // processors in this run skip their default patch as well.
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_AAX);
    P processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);

    ASSERT_TRUE(processor.isAaxWrapper());
    EXPECT_FALSE(processor.getZorvanPatchManager().currentPatch.isValid());
    EXPECT_FALSE(processor.getUndoManager().canUndo());

    // Creating the editor is what triggers the load here. The pointer owns the editor and is
    // declared after the processor, so the editor is destroyed first.
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
    EXPECT_EQ(processor.getZorvanPatchManager().currentMetadata["name"].toString(), "Vovidavur");
    EXPECT_FLOAT_EQ(test::normalised(processor, "VCFFreq"), 0.25f);
}

// Without a usable factory file a new instance still plays: the factory default patch is built in.
TEST_F(ProcessorLifecycle, AMissingOrDamagedDefaultPatchFileGivesTheBuiltInDefaultPatch)
{
    // The path is resolved from the folder that contains the test data directory, so this reads
    // the patch in the source tree, not one in the temporary folders.
    const auto shipped =
        juce::File(ZORVAN_TEST_DATA_DIR).getSiblingFile("Resources/Patches/Zorvan 3 Vovidavur.xml");
    const auto shippedPatch = juce::ValueTree::fromXml(shipped.loadFileAsString());
    ASSERT_TRUE(shippedPatch.isValid());
    const auto shippedLevel = shippedPatch.getChildWithName("parameter_data")
                                  .getChildWithProperty("id", "VCO1Amp")["value"]
                                  .toString()
                                  .getFloatValue();
    // A missing parameter would read as 0 through the empty string. Without this guard the
    // comparison below could pass with no level on either side.
    ASSERT_GT(shippedLevel, 0.0f);

    // The null entry means no file at all. The others are an empty file, XML that is cut off,
    // well-formed XML with the wrong root, and text that is no XML.
    const char* damaged[] = {nullptr, "", "<patch><parameter_data>", "<notapatch/>", "garbage < not xml"};
    for (const auto* content : damaged)
    {
        SCOPED_TRACE(content == nullptr ? "no file" : content);
        // Removes the previous round's file, so that the outcome depends on this round's content
        // alone.
        defaultPatch().deleteFile();
        if (content != nullptr)
        {
            defaultPatch().getParentDirectory().createDirectory();
            defaultPatch().replaceWithText(content);
        }

        P processor;
        auto& patches = processor.getZorvanPatchManager();
        ASSERT_TRUE(patches.currentPatch.isValid());
        EXPECT_EQ(patches.currentMetadata["name"].toString(), "Zorvan 3 Vovidavur");
        EXPECT_NEAR(test::normalised(processor, "VCO1Amp"), shippedLevel, 1.0e-6f);
        EXPECT_FALSE(processor.getUndoManager().canUndo());
        // The library's file is the one users edit: a damaged one is left for them, not replaced.
        EXPECT_EQ(defaultPatch().existsAsFile(), content != nullptr);
    }
}

// The temporary folders hold no patch, so the sound has to come from the built-in one. The note
// starts in the first block and is never released; 20 blocks of 512 samples give it 10240 samples,
// about 0.21 s at 48 kHz, to rise above the threshold.
TEST_F(ProcessorLifecycle, ANewInstanceWithoutItsPatchFilesPlays)
{
    P processor;
    processor.prepareToPlay(48000.0, 512);
    juce::MidiBuffer notes;
    notes.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8)100), 0);
    float peak = 0.0f;
    for (int block = 0; block < 20; ++block)
    {
        juce::AudioBuffer<float> buffer(2, 512);
        test::processBlock(processor, buffer, block == 0 ? notes : juce::MidiBuffer());
        peak = std::max(peak, buffer.getMagnitude(0, 0, 512));
    }
    EXPECT_GT(peak, 0.01f);
}

// Prepares three times because a host may do so at will. If preparation appended its stages
// without clearing the old ones, twelve would be left instead of four. The addresses are compared
// too, which fixes the order delay, reverb, distortion, output and shows that the processor's own
// stages are in use.
TEST_F(ProcessorLifecycle, EveryPreparationKeepsFourStagesAndSixteenVoices)
{
    P processor;
    for (int i = 0; i < 3; ++i)
        processor.prepareToPlay(48000.0, 512);

    const auto& stages = processor.getSynthesiser().getGlobalStages();
    ASSERT_EQ(stages.size(), 4u);
    EXPECT_EQ(stages[0], &processor.getDelayStage());
    EXPECT_EQ(stages[1], &processor.getReverbStage());
    EXPECT_EQ(stages[2], &processor.getDistortionStage());
    EXPECT_EQ(stages[3], &processor.getOutputStage());

    const auto& voices = processor.getSynthesiser().getVoiceList();
    ASSERT_EQ(voices.size(), P::numVoices);
    for (int i = 0; i < P::numVoices; ++i)
        EXPECT_EQ(voices[i], &voice(processor, i));
    EXPECT_EQ(processor.getSynthesiser().getNumSounds(), 1);
}

TEST_F(ProcessorLifecycle, ANewRateReachesEveryConsumerAndSilencesTheBuses)
{
    P processor;
    // Prepared first at another rate, so a consumer that the second call misses still holds 44100
    // and is caught.
    processor.prepareToPlay(44100.0, 512);
    // Leave something in the shared buses, as a render would.
    auto& buses = const_cast<AudioProcessorBase::SignalBuses&>(processor.getSignalBuses());
    // The two marks sit in different buses, at samples 100 and 8191, so clearing one bus or just
    // the first 512 samples would not remove both.
    buses[3][100] = 0.5f;
    buses[14][8191] = -1.0f;

    processor.prepareToPlay(96000.0, 512);

    auto& synth = processor.getSynthesiser();
    // The qualified call asks the JUCE base class for the rate it holds, whatever the derived
    // synthesiser declares under the same name.
    EXPECT_EQ(synth.juce::Synthesiser::getSampleRate(), 96000.0);
    EXPECT_EQ(synth.getPpcLfo().getSampleRate(), 96000.0f);
    for (int i = 0; i < P::numVoices; ++i)
    {
        EXPECT_EQ(voice(processor, i).getVoiceSampleRate(), 96000.0f) << "voice " << i;
        EXPECT_EQ(voice(processor, i).voice.getVoiceSampleRate(), 96000.0f) << "voice " << i;
        EXPECT_EQ(voice(processor, i).getSampleRate(), 96000.0) << "voice " << i;
        // The voice's own modulated handles (its aftertouch amounts) run at the new rate too.
        const auto& mapper = voice(processor, i).voice.aftertouchMapper;
        // Destinations whose amount is not an XModParameter fail the cast and are skipped. The
        // count of two afterwards keeps the loop from passing without having checked a handle.
        int modulated = 0;
        for (int d = 0; d < mapper.getNumDestinations(); ++d)
            if (const auto* handle = dynamic_cast<const XModParameter*>(mapper.getAmountParameter(d)))
            {
                ++modulated;
                EXPECT_EQ(handle->getLfo().getOscillator().getSampleRate(), 96000.0f) << "voice " << i;
            }
        EXPECT_EQ(modulated, 2) << "voice " << i;
    }
    EXPECT_EQ(processor.getMidiCCManager().getSampleRate(), 96000.0);
    for (const auto* stage : synth.getGlobalStages())
        EXPECT_EQ(stage->getSampleRate(), 96000.0f);
    // Compares addresses: the delay must work on the processor's own buses, not on a copy of them.
    EXPECT_EQ(processor.getDelayStage().getSignalBuses(), &processor.getSignalBuses());

    for (const auto& bus : processor.getSignalBuses())
        for (const float sample : bus)
            ASSERT_EQ(sample, 0.0f);
    // The bus memory has to start on a 64-byte boundary, so its address leaves no remainder.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(processor.getSignalBuses().data()) % 64, 0u);
}

TEST_F(ProcessorLifecycle, PreparationCopiesTheTuningIntoEveryVoice)
{
    P processor;
    processor.prepareToPlay(48000.0, 512);
    for (int i = 0; i < P::numVoices; ++i)
    {
        const auto& v = voice(processor, i).voice;
        EXPECT_FLOAT_EQ(v.glide1.getEpsilon(), 0.01f);
        EXPECT_FLOAT_EQ(v.glide2.getEpsilon(), 0.01f);
        EXPECT_EQ(v.tuning.svfOutputGainDb, processor.getTuning().svfOutputGainDb);
        EXPECT_EQ(v.tuning.glideEpsilonExponent, 2.0);
    }
}

TEST_F(ProcessorLifecycle, SubBlockSettingSetsEffectAndVoiceSubBlocksWithinTheSupportedRange)
{
    // Settings 0 to 3 give 8 shifted left by the setting, so 2 gives 32. Values outside are
    // clamped: 7 acts as 3 and -3 as 0. Text that is no number converts to 0 and so gives 8.
    const struct
    {
        juce::var setting;
        int samples;
    } cases[] = {{juce::var(), 32}, {0, 8}, {1, 16}, {2, 32}, {3, 64}, {7, 64}, {-3, 8}, {"garbage", 8}};

    for (const auto& c : cases)
    {
        // The void case writes no file and expects the default of 32. It has to stay first in the
        // table, because the settings file of an earlier round would still be there.
        if (!c.setting.isVoid())
        {
            auto settings = P::createDefaultUserSettings();
            settings->setProperty(P::subBlockProcessingSize, c.setting, nullptr);
            folders.writeProps({*settings});
        }
        P processor;
        EXPECT_EQ(processor.getEffectSubBlockSize(), c.samples) << c.setting.toString();
        for (int i = 0; i < P::numVoices; ++i)
            EXPECT_EQ(voice(processor, i).voice.maxSubBlock.load(), c.samples) << c.setting.toString();
    }
}

TEST_F(ProcessorLifecycle, SubBlockSettingChangedByTheEditorReachesEngine)
{
    P processor;
    // The results are read straight after the write, with no messages pumped and no new
    // preparation, so the change has to arrive within this call.
    processor.getUserSettings()->setProperty(P::subBlockProcessingSize, 1, nullptr);
    EXPECT_EQ(processor.getEffectSubBlockSize(), 16);
    EXPECT_EQ(voice(processor, 15).voice.maxSubBlock.load(), 16);
}

TEST_F(ProcessorLifecycle, OversamplingSettingReachesTheDistortionWithinWhatItSupports)
{
    P processor;
    auto& settings = *processor.getUserSettings();
    const struct
    {
        int setting, exponent;
    } cases[] = {{0, 2}, {1, 3}, {2, 4}, {5, 4}, {-1, 2}};
    // The exponent is the setting, limited to 0 to 2, plus 2. Setting 1 gives exponent 3 and
    // factor 8; 5 is held at exponent 4, factor 16, and -1 at exponent 2, factor 4.
    for (const auto& c : cases)
    {
        settings.setProperty(P::distortionOversamplingFactor, c.setting, nullptr);
        EXPECT_EQ(processor.getDistortionStage().getOversamplerExponent(), c.exponent) << c.setting;
        EXPECT_EQ(processor.getDistortionStage().getOversamplerFactor(), 1 << c.exponent) << c.setting;
    }
}

TEST_F(ProcessorLifecycle, SettingsFileKeepsTheUserSettingsWithTheBrowserClosed)
{
    {
        // The inner scope destroys the processor before the file is read, so what is checked is
        // what remains on disk after its life ends. The browser flag is set to true here and must
        // come back false, while the skin must come back as set.
        P processor;
        auto& settings = *processor.getUserSettings();
        settings.setProperty(P::patchBrowserIsOpen, true, nullptr);
        settings.setProperty(P::EditorSkin, 1, nullptr);
        settings.setProperty("width", 1500, nullptr);
    }
    const auto stored = folders.readProps();
    ASSERT_TRUE(stored.hasType(P::props));
    const auto settings = stored.getChildWithName(P::user);
    EXPECT_FALSE(static_cast<bool>(settings[P::patchBrowserIsOpen]));
    EXPECT_EQ(static_cast<int>(settings[P::EditorSkin]), 1);
    EXPECT_TRUE(stored.getChildWithName(P::UPB_Props).isValid());
    EXPECT_TRUE(stored.getChildWithName(MidiCCManager::MIDICC).isValid());
    // The user settings must be the first child of the stored tree, not merely present in it.
    EXPECT_EQ(stored.getChild(0).getType(), P::user);

    // The next instance reads them back, keys as stored.
    P next;
    EXPECT_EQ(static_cast<int>((*next.getUserSettings())["width"]), 1500);
    // Equal counts show that the round trip neither dropped a key nor added one to the default
    // set.
    EXPECT_EQ(next.getUserSettings()->getNumProperties(), P::createDefaultUserSettings()->getNumProperties());

    // Written whole, through a temporary file that does not stay behind.
    for (const auto& file :
         folders.propsFile().getParentDirectory().findChildFiles(juce::File::findFiles, false))
        EXPECT_FALSE(file.getFileName().startsWith(".")) << file.getFullPathName();
}

TEST_F(ProcessorLifecycle, StoredSettingsAreTakenAsTheyAre)
{
    juce::ValueTree settings(P::user);
    settings.setProperty(P::EditorSkin, 0, nullptr);
    folders.writeProps({settings});
    P processor;
    // Still one property: a stored tree replaces the defaults as a whole, and keys it lacks are
    // not filled in.
    EXPECT_EQ(processor.getUserSettings()->getNumProperties(), 1);
    // The absent tail-off setting reads as false: a transport stop resets (see the block tests).
}

TEST_F(ProcessorLifecycle, UnreadableSettingsFileGivesTheDefaults)
{
    // The folder is made first because writing the text does not depend on a processor having
    // created it.
    folders.propsFile().getParentDirectory().createDirectory();
    folders.propsFile().replaceWithText("garbage");
    P processor;
    EXPECT_TRUE(processor.getUserSettings()->isEquivalentTo(*P::createDefaultUserSettings()));
}

TEST_F(ProcessorLifecycle, PatchFoldersComeFromTheSettingsFileOrDefault)
{
    // With no settings file the list falls back to the factory folder followed by the user folder.
    EXPECT_EQ(P::getPatchDirectoryList(),
              juce::Array<juce::File>({getFactoryPatchesDirectory(), getUserPatchesDirectory()}));

    // A settings file that exists but has no folder list gives an empty result, not the fallback
    // above.
    folders.writeProps({juce::ValueTree(P::user)});
    EXPECT_TRUE(P::getPatchDirectoryList().isEmpty());

    (folders.root / "a").createDirectory();
    (folders.root / "c").createDirectory();
    juce::ValueTree library(P::UPB_Props);
    juce::ValueTree list(P::GlobalDirectoryList);
    list.setProperty("Dir0", (folders.root / "a").getFullPathName(), nullptr);
    // This entry is a relative path and no such folder is made. It drops out, and Dir0 and Dir2
    // close up in their stored order.
    list.setProperty("Dir1", "relative/folder", nullptr);
    list.setProperty("Dir2", (folders.root / "c").getFullPathName(), nullptr);
    library.appendChild(list, nullptr);
    folders.writeProps({library});
    EXPECT_EQ(P::getPatchDirectoryList(), juce::Array<juce::File>({folders.root / "a", folders.root / "c"}));
}

TEST_F(ProcessorLifecycle, WithoutAKnownSettingsFolderNothingIsWritten)
{
    platform::FolderEnvironment env;
    // Answers every variable with an empty string, so no base folder can be worked out and the
    // three paths below must be empty files.
    env.getVariable = [](const juce::String&) { return juce::String(); };
    // Replaces the environment the fixture installed; the fixture's destructor resets it after the
    // test.
    platform::setFolderEnvironment(env);

    EXPECT_EQ(getPropsFile(), juce::File());
    EXPECT_EQ(getLibraryCacheFile(), juce::File());
    EXPECT_EQ(getDefaultPatchFile(), juce::File());
    {
        // Scoped so that the destructor has run as well before the disk is checked, as a
        // processor's settings are stored by the end of its life.
        P processor;
        EXPECT_TRUE(processor.getUserSettings()->isEquivalentTo(*P::createDefaultUserSettings()));
    }
    // Looks at the root of the file system, where a path joined to an empty base folder could end
    // up.
    EXPECT_FALSE(juce::File("/Tarvik").exists());
}
} // namespace
