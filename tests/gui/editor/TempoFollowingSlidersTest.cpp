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

// A slider that follows the tempo drags in beat values, and puts its value on one only when the user asks:
// when the user switches following on, or loads a patch that switches it on. Whatever it holds, on a beat
// or not, is what it shows, what the engine plays and what the host reads; opening the editor, a load that
// keeps following the tempo and a project the host restores move nothing.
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

    // The LFO rate slider's text, the host's text and the rate played are one, and (when asked) a note
    // value.
    void expectTheLfoRateAgrees(const char* when, bool onNoteValue = false)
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

TEST_F(TempoFollowingSliders, AnLfoRateBetweenTwoNoteValuesMovesOnlyWhenALoadSwitchesSyncOn)
{
    // Stored with sync on between 3/4 and 1 Hz, then opened: the rate stays, and plays what it shows.
    load(patchWith({{ParamIDs::LFOSync, 1.0f}, {ParamIDs::LFOFreq, 0.9f}}));
    f.open();
    test::pumpMessages(10);
    expectTheLfoRateAgrees("opened after the load");
    EXPECT_NEAR(plain(ParamIDs::LFOFreq), 0.9f, 1.0e-5f);

    // Loaded while the editor is open, sync on before and after: the patch plays the rate it was saved with.
    load(patchWith({{ParamIDs::LFOSync, 1.0f}, {ParamIDs::LFOFreq, 2.6f}}));
    expectTheLfoRateAgrees("loaded while open");
    EXPECT_NEAR(plain(ParamIDs::LFOFreq), 2.6f, 1.0e-5f);

    // A load that switches sync on puts the rate on its note value.
    load(patchWith({{ParamIDs::LFOSync, 0.0f}, {ParamIDs::LFOFreq, 2.6f}}));
    EXPECT_NEAR(plain(ParamIDs::LFOFreq), 2.6f, 1.0e-5f);
    load(patchWith({{ParamIDs::LFOSync, 1.0f}, {ParamIDs::LFOFreq, 2.6f}}));
    expectTheLfoRateAgrees("loaded switching sync on", true);
    EXPECT_NEAR(plain(ParamIDs::LFOFreq), 3.0f, 1.0e-5f);

    // Restored by the host on a thread of its own, from a project saved where no editor was open, sync off
    // before: the rate it saved, between two note values, comes back.
    parameter(ParamIDs::LFOSync).setValueNotifyingHost(0.0f);
    test::pumpMessages(10);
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
    expectTheLfoRateAgrees("restored by the host");

    // Sync off leaves the rate where it is and free.
    parameter(ParamIDs::LFOSync).setValueNotifyingHost(0.0f);
    parameter(ParamIDs::LFOFreq).setValueNotifyingHost(parameter(ParamIDs::LFOFreq).convertTo0to1(2.6f));
    test::pumpMessages(10);
    EXPECT_NEAR(plain(ParamIDs::LFOFreq), 2.6f, 1.0e-5f);
    EXPECT_NEAR(f.main().getSampleHoldPanel().lfoRate.slider.getValue(), 2.6, 1e-5);
}

TEST_F(TempoFollowingSliders, OpeningTheEditorLeavesTheValuesAndTheUsersLastUndoStepAlone)
{
    load(patchWith({{ParamIDs::LFOSync, 1.0f}, {ParamIDs::LFOFreq, 0.9f}}));
    auto& tree = f.processor.getParameterTree();
    auto& undo = f.processor.getUndoManager();
    tree.copyState();
    undo.clearUndoHistory();

    // The user's edit of the cutoff, one undo step, then the editor opens on a rate between note values.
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
    EXPECT_NEAR(plain(ParamIDs::LFOFreq), 0.9f, 1.0e-5f);
    EXPECT_NEAR(static_cast<float>(tree.state.getChildWithProperty("id", ParamIDs::LFOFreq)["value"]), 0.9f,
                1.0e-5f);

    // The user's step is still the last one: Undo gives back the cutoff alone, Redo the edit.
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(cutoff.getValue(), cutoffBefore);
    EXPECT_NEAR(plain(ParamIDs::LFOFreq), 0.9f, 1.0e-5f);
    EXPECT_FALSE(undo.canUndo());
    ASSERT_TRUE(undo.redo());
    EXPECT_EQ(cutoff.getValue(), cutoffEdited);
    EXPECT_NEAR(plain(ParamIDs::LFOFreq), 0.9f, 1.0e-5f);
}

TEST_F(TempoFollowingSliders, TimesMoveToBeatValuesOnlyWhenTheUserOrALoadSwitchesTempoFollowingOn)
{
    // The editor's X-mod sliders edit the settings of "VCFFreq" until another parameter is chosen.
    const std::vector<std::pair<juce::String, const std::vector<float>*>> timeSliders{
        {ParamIDs::DelayTimeL, &TempoSync::delayBeats},  {ParamIDs::DelayTimeR, &TempoSync::delayBeats},
        {ParamIDs::PPCLfoRate, &TempoSync::rateBeats},   {"VCFFreqLfoRate", &TempoSync::rateBeats},
        {"VCFFreqLfoFadeIn", &TempoSync::fadeBeats},     {"VCFFreqEnvAttack", &TempoSync::envelopeBeats},
        {"VCFFreqEnvDecay", &TempoSync::envelopeBeats},  {"VCFFreqEnvSusTime", &TempoSync::envelopeBeats},
        {"VCFFreqEnvRelease", &TempoSync::envelopeBeats}};
    // Each time a little way past a beat value of its own list.
    const auto offTheBeat = [&](float beats, size_t index, const std::vector<float>& table)
    { return juce::jlimit(table.front(), table.back(), beats * (1.0f + 0.01f * (float)(index + 2))); };
    const auto patchOffTheBeat = [&](float beats, float dontTrack)
    {
        auto patch = patchWith({{ParamIDs::DontTrackHostTempo, dontTrack}, {ParamIDs::DelayTimeSync, 0.0f}});
        auto data = patch.getChildWithName(PatchIds::parameter_data);
        for (size_t i = 0; i < timeSliders.size(); ++i)
        {
            const auto& [id, table] = timeSliders[i];
            data.appendChild(juce::ValueTree("PARAM", {{PatchIds::id, id},
                                                       {PatchIds::value, parameter(id).convertTo0to1(
                                                                             offTheBeat(beats, i, *table))}}),
                             nullptr);
        }
        return patch;
    };
    const auto expectTimes = [&](const char* when, float beats, bool onTheBeat)
    {
        SCOPED_TRACE(when);
        for (size_t i = 0; i < timeSliders.size(); ++i)
        {
            const auto& [id, table] = timeSliders[i];
            const auto value = plain(id);
            const auto expected = onTheBeat ? snapToNearestTableValue(*table, offTheBeat(beats, i, *table))
                                            : offTheBeat(beats, i, *table);
            EXPECT_NEAR(value, expected, 1.0e-5f * std::max(1.0f, value)) << id;
        }
        // The delay's knob shows the time the host reads and the text names it.
        auto& left = f.gui().getFxSection().getDelayPanel().leftTimeKnob.slider;
        auto& time = parameter(ParamIDs::DelayTimeL);
        EXPECT_EQ(time.getText(time.convertTo0to1(static_cast<float>(left.getValue())), 0),
                  time.getCurrentValueAsText());
    };

    load(patchOffTheBeat(0.2f, 0.0f));
    f.settings().setProperty(Zorvan3AudioProcessor::isExtended, true, nullptr);
    f.open();
    test::pumpMessages(10);
    expectTimes("opened after the load", 0.2f, false);

    load(patchOffTheBeat(0.7f, 0.0f));
    expectTimes("loaded while open, following before and after", 0.7f, false);

    // Not following the tempo, times are free.
    load(patchOffTheBeat(0.2f, 1.0f));
    expectTimes("loaded not following", 0.2f, false);

    // A load that switches following on puts them on beat values.
    load(patchOffTheBeat(0.7f, 0.0f));
    expectTimes("loaded switching following on", 0.7f, true);

    // So does the user's switch to BEATS, in the click's own undo step; the LFO rate, which follows its
    // sync switch, stays.
    load(patchOffTheBeat(0.2f, 1.0f));
    parameter(ParamIDs::LFOSync).setValueNotifyingHost(1.0f);
    parameter(ParamIDs::LFOFreq).setValueNotifyingHost(parameter(ParamIDs::LFOFreq).convertTo0to1(0.9f));
    test::pumpMessages(10);
    auto& undo = f.processor.getUndoManager();
    f.processor.getParameterTree().copyState();
    undo.clearUndoHistory();
    test::EditorFixture::click(f.main().getGlobalPanel().trackTempoSwitch.imageSwitch);
    EXPECT_EQ(parameter(ParamIDs::DontTrackHostTempo).getValue(), 0.0f);
    expectTimes("the user switched to beats", 0.2f, true);
    EXPECT_NEAR(plain(ParamIDs::LFOFreq), 0.9f, 1.0e-5f);
    ASSERT_TRUE(undo.undo());
    test::pumpMessages(10);
    EXPECT_EQ(parameter(ParamIDs::DontTrackHostTempo).getValue(), 1.0f);
    expectTimes("undone", 0.2f, false);
    EXPECT_FALSE(undo.canUndo());
    ASSERT_TRUE(undo.redo());
    test::pumpMessages(10);
    expectTimes("redone", 0.2f, true);
}
