#include "TestHelpers.h"
#include "XModFixture.h"
#include "engine/SynthVoice.h"
#include "gui/editor/EditorFixture.h"
#include "gui/editor/Zorvan_GUI.h"
#include "gui/editor/Zorvan_Main_Section.h"
#include "parameters/ParameterIDs.h"
#include "parameters/TempoSyncTables.h"
#include "patches/PatchIdentifiers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

// A slider that follows the tempo stands on a beat value: what it shows is what the engine plays and what
// the host reads, whether the patch was loaded before the editor opened or while it was open. A project the
// host restores gives back the values it saved, on a beat or not, and its sliders show what it plays.
namespace
{
constexpr double playedSampleRate = 48000.0;
constexpr int blockSize = 256;

class TempoFollowingSliders : public ::testing::Test
{
protected:
    TempoFollowingSliders() { f.processor.prepareToPlay(playedSampleRate, blockSize); }
    ~TempoFollowingSliders() override { f.processor.releaseResources(); }

    juce::RangedAudioParameter& parameter(const juce::String& id)
    {
        return *f.processor.getParameterTree().getParameter(id);
    }
    float plain(const juce::String& id) { return parameter(id).convertFrom0to1(parameter(id).getValue()); }

    // A patch that sets only the given parameters, in plain units.
    juce::ValueTree patchWith(std::initializer_list<std::pair<juce::String, float>> values)
    {
        auto patch = TKJuce_UniversalPatchManager::createEmptyPatchTree();
        auto data = patch.getOrCreateChildWithName(PatchIds::parameter_data, nullptr);
        for (const auto& [id, value] : values)
            data.appendChild(
                juce::ValueTree("PARAM",
                                {{PatchIds::id, id}, {PatchIds::value, parameter(id).convertTo0to1(value)}}),
                nullptr);
        return patch;
    }
    void load(juce::ValueTree patch)
    {
        f.processor.getZorvanPatchManager().applyPatch(patch);
        test::pumpMessages(10);
    }

    // The rate the voices' LFO runs at, measured over one block: synchronised at the default 120 bpm it
    // turns by the rate times 2 pi radians a second.
    double playedLfoRate()
    {
        juce::AudioBuffer<float> buffer(2, blockSize);
        juce::MidiBuffer midi;
        for (int i = 0; i < 4; ++i)
            f.processor.processBlock(buffer, midi);
        auto& voice = dynamic_cast<SynthVoice&>(*f.processor.getSynthesiser().getVoice(0)).voice;
        const auto before = voice.getLfoPhase();
        f.processor.processBlock(buffer, midi);
        auto turned = voice.getLfoPhase() - before;
        if (turned < 0.0)
            turned += juce::MathConstants<double>::twoPi;
        return turned / (juce::MathConstants<double>::twoPi * blockSize / playedSampleRate);
    }

    // The LFO rate slider's text, the host's text and the rate played are one, and (unless a project kept
    // a rate between two of them) a note value.
    void expectTheLfoRateAgrees(const char* when, bool onNoteValue = true)
    {
        SCOPED_TRACE(when);
        auto& slider = f.main().getSampleHoldPanel().lfoRate.slider;
        auto& lfo = parameter(ParamIDs::LFOFreq);
        const auto shown = static_cast<float>(slider.getValue());
        EXPECT_EQ(lfo.getText(lfo.convertTo0to1(shown), 0), lfo.getCurrentValueAsText());
        EXPECT_NEAR(playedLfoRate(), shown, 1.0e-3 * shown);
        if (onNoteValue)
        {
            EXPECT_NEAR(shown, snapToNearestTableValue(TempoSync::lfoRates, shown), 1.0e-5f * shown);
        }
    }

    test::BuiltArchiveForPanels archive;
    test::EditorFixture f;
};
} // namespace

TEST_F(TempoFollowingSliders, ASyncedLfoRateBetweenTwoNoteValuesPlaysTheNoteValueItsSliderShows)
{
    // Stored with sync on between 3/4 and 1 Hz, then opened.
    load(patchWith({{ParamIDs::LFOSync, 1.0f}, {ParamIDs::LFOFreq, 0.9f}}));
    f.open();
    test::pumpMessages(10);
    expectTheLfoRateAgrees("opened after the load");
    EXPECT_NEAR(plain(ParamIDs::LFOFreq), 1.0f, 1.0e-5f);

    // Loaded while the editor is open, sync on before and after: the load does not switch sync on, and
    // still the rate moves to the note value.
    load(patchWith({{ParamIDs::LFOSync, 1.0f}, {ParamIDs::LFOFreq, 2.6f}}));
    expectTheLfoRateAgrees("loaded while open");
    EXPECT_NEAR(plain(ParamIDs::LFOFreq), 3.0f, 1.0e-5f);

    // Restored by the host on a thread of its own, from a project saved where no editor was open: the rate
    // it saved, between two note values, comes back.
    juce::MemoryBlock project;
    {
        Zorvan3AudioProcessor saved;
        auto& lfo = *saved.getParameterTree().getParameter(ParamIDs::LFOFreq);
        saved.getParameterTree().getParameter(ParamIDs::LFOSync)->setValueNotifyingHost(1.0f);
        lfo.setValueNotifyingHost(lfo.convertTo0to1(0.45f));
        saved.getStateInformation(project);
    }
    std::thread host(
        [&] { f.processor.setStateInformation(project.getData(), static_cast<int>(project.getSize())); });
    host.join();
    EXPECT_TRUE(test::pumpUntil(
        [&] { return std::abs(f.main().getSampleHoldPanel().lfoRate.slider.getValue() - 0.45) < 1.0e-5; }));
    test::pumpMessages(10);
    EXPECT_NEAR(plain(ParamIDs::LFOFreq), 0.45f, 1.0e-5f);
    expectTheLfoRateAgrees("restored by the host", false);

    // Sync off leaves the rate where it is and free.
    parameter(ParamIDs::LFOSync).setValueNotifyingHost(0.0f);
    parameter(ParamIDs::LFOFreq).setValueNotifyingHost(parameter(ParamIDs::LFOFreq).convertTo0to1(2.6f));
    test::pumpMessages(10);
    EXPECT_NEAR(plain(ParamIDs::LFOFreq), 2.6f, 1.0e-5f);
    EXPECT_NEAR(f.main().getSampleHoldPanel().lfoRate.slider.getValue(), 2.6, 1e-5);
}

TEST_F(TempoFollowingSliders, TheSnapOnOpeningTheEditorIsNoPartOfTheUsersLastUndoStep)
{
    load(patchWith({{ParamIDs::LFOSync, 1.0f}, {ParamIDs::LFOFreq, 0.9f}}));
    auto& tree = f.processor.getParameterTree();
    auto& undo = f.processor.getUndoManager();
    tree.copyState();
    undo.clearUndoHistory();

    // The user's edit of the cutoff, one undo step, then the editor opens and the rate snaps.
    auto& cutoff = parameter(ParamIDs::VCFFreq);
    const auto cutoffBefore = cutoff.getValue();
    const auto edit = [&](float value)
    {
        const EditHistory::UserAction action(&undo);
        cutoff.beginChangeGesture();
        cutoff.setValueNotifyingHost(value);
        cutoff.endChangeGesture();
    };
    edit(cutoffBefore < 0.5f ? 0.8f : 0.2f);
    const auto cutoffEdited = cutoff.getValue();
    ASSERT_TRUE(undo.canUndo());
    f.open();
    test::pumpMessages(10);
    tree.copyState();
    ASSERT_NEAR(plain(ParamIDs::LFOFreq), 1.0f, 1.0e-5f);

    // The snap is no step and joins none: Undo takes back the edit alone, and the rate stays on the beat
    // through Undo and Redo.
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(cutoff.getValue(), cutoffBefore);
    EXPECT_NEAR(plain(ParamIDs::LFOFreq), 1.0f, 1.0e-5f) << "the undo took the rate off the beat";
    EXPECT_FALSE(undo.canUndo());
    ASSERT_TRUE(undo.redo());
    EXPECT_EQ(cutoff.getValue(), cutoffEdited);
    EXPECT_NEAR(plain(ParamIDs::LFOFreq), 1.0f, 1.0e-5f);
    tree.copyState();
    EXPECT_NEAR(static_cast<float>(tree.state.getChildWithProperty("id", ParamIDs::LFOFreq)["value"]), 1.0f,
                1.0e-5f);

    // An editor that opens on rates already on the beat leaves the history as it is.
    f.editor.reset();
    edit(cutoffBefore);
    f.open();
    test::pumpMessages(10);
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(cutoff.getValue(), cutoffEdited);
}

TEST_F(TempoFollowingSliders, TimesFollowingTheHostTempoStandOnTheirBeatValuesAfterEveryLoad)
{
    // The editor's X-mod sliders edit the settings of "VCFFreq" until another parameter is chosen.
    const std::vector<std::pair<juce::String, const std::vector<float>*>> timeSliders{
        {ParamIDs::DelayTimeL, &TempoSync::delayBeats},  {ParamIDs::DelayTimeR, &TempoSync::delayBeats},
        {ParamIDs::PPCLfoRate, &TempoSync::rateBeats},   {"VCFFreqLfoRate", &TempoSync::rateBeats},
        {"VCFFreqLfoFadeIn", &TempoSync::fadeBeats},     {"VCFFreqEnvAttack", &TempoSync::envelopeBeats},
        {"VCFFreqEnvDecay", &TempoSync::envelopeBeats},  {"VCFFreqEnvSusTime", &TempoSync::envelopeBeats},
        {"VCFFreqEnvRelease", &TempoSync::envelopeBeats}};
    const auto patchOffTheBeat = [&](float beats)
    {
        auto patch = patchWith({{ParamIDs::DontTrackHostTempo, 0.0f}, {ParamIDs::DelayTimeSync, 0.0f}});
        auto data = patch.getChildWithName(PatchIds::parameter_data);
        for (const auto& [id, table] : timeSliders)
        {
            // Each time a little way past a beat value of its own list.
            const auto value = juce::jlimit((*table).front(), (*table).back(),
                                            beats * (1.0f + 0.01f * (float)data.getNumChildren()));
            data.appendChild(
                juce::ValueTree("PARAM",
                                {{PatchIds::id, id}, {PatchIds::value, parameter(id).convertTo0to1(value)}}),
                nullptr);
        }
        return patch;
    };
    const auto expectOnTheBeat = [&](const char* when)
    {
        SCOPED_TRACE(when);
        for (const auto& [id, table] : timeSliders)
        {
            const auto value = plain(id);
            EXPECT_NEAR(value, snapToNearestTableValue(*table, value), 1.0e-5f * std::max(1.0f, value)) << id;
        }
        // The delay's text names the division it plays.
        auto& left = f.gui().getFxSection().getDelayPanel().leftTimeKnob.slider;
        auto& time = parameter(ParamIDs::DelayTimeL);
        EXPECT_EQ(time.getText(time.convertTo0to1(static_cast<float>(left.getValue())), 0),
                  time.getCurrentValueAsText());
    };

    load(patchOffTheBeat(0.2f));
    f.settings().setProperty(Zorvan3AudioProcessor::isExtended, true, nullptr);
    f.open();
    test::pumpMessages(10);
    expectOnTheBeat("opened after the load");

    load(patchOffTheBeat(0.7f));
    expectOnTheBeat("loaded while open");

    // Not following the tempo, times are free.
    auto patch = patchOffTheBeat(0.2f);
    patch.getChildWithName(PatchIds::parameter_data)
        .getChildWithProperty(PatchIds::id, ParamIDs::DontTrackHostTempo)
        .setProperty(PatchIds::value, 1.0f, nullptr);
    load(patch);
    EXPECT_NEAR(plain(ParamIDs::DelayTimeL), 0.2f * 1.02f, 1.0e-5f);
}
