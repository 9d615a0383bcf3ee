#include "ProcessorRig.h"
#include "TestHelpers.h"
#include "engine/NoteOnset.h"
#include "parameters/AudioThread.h"
#include "parameters/ParameterIDs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

/*
    No switch and no end-to-end move of a parameter steps the sound: moved from one end of its range to the
    other within one block of the host's, while a chord sounds or while its tail rings, the sound's largest
    sample-to-sample step over the next 150 ms is at most 1.5 times the largest step the sound makes itself
    on either side (the same chord with the parameter at either end all along, from the chord's start or from
    its release, up to the same point). Every parameter a user moves, on the default patch; the effects' and
    the filter types' parameters also where their effect or type is heard; the XMod LFO's shape and settings
    where the LFO moves the cutoff; the switches between the keyboard modes and between the LFO's shapes
    beside the end-to-end ones. Host blocks of 1, 32, 512 and 4096 samples, at 44.1 and 96 kHz. Between two
    plays the host restarts the instance, which then plays as a new one (see ProcessorRestartTest).

    Not yet in the table, because they still step: the polyphony lowered below sounding voices (they are
    cut), and the reverb's size and predelay moved end to end while the reverb is heard (their glides
    squeeze what the lines hold).
*/
namespace parametermove
{
constexpr int chordKeys[] = {57, 61, 64, 69};
constexpr int longestBlock = 4096;
constexpr double chordStart = 0.02, leadIn = 0.1, releasedFor = 0.05, window = 0.15;
// Blocks of 1 sample come only from shortly before the move until after it has settled.
constexpr double singleSamplesBefore = 0.005, singleSamplesAfter = 0.06;

enum class Context
{
    chord, // the chord sounds through the move
    tail   // the chord was let go: its release, echoes and reverb ring through the move
};

/** What is heard besides the default patch while a row's parameter moves. */
enum class Setup
{
    defaultPatch,
    distortion, // the distortion on and driven
    echoes,     // loud echoes, no reverb
    reverb,     // a loud, long reverb, no echoes
    ladder,     // filter type 1 ("7130") with resonance
    twoPole,    // filter type 2 ("7120") with resonance
    lfoCutoff   // the cutoff's XMod LFO moving it by an octave or two
};

const char* const setupNames[] = {"DefaultPatch", "Distortion", "Echoes",     "Reverb",
                                  "Ladder",       "TwoPole",    "LfoOnCutoff"};

struct Row
{
    std::string id;
    Setup setup;
    // Normalised values the parameter moves between, each pair both ways.
    std::vector<std::pair<float, float>> moves{{0.0f, 1.0f}};
};

std::ostream& operator<<(std::ostream& os, const Row& row)
{
    return os << row.id << " on " << setupNames[static_cast<int>(row.setup)];
}

/** One instance at a host's rate, playing the default patch with the row's setup. */
class Player
{
public:
    Player(double hostRate, Setup setup)
        : rate(hostRate)
    {
        processor = std::make_unique<Zorvan3AudioProcessor>();
        head.playing = true;
        processor->setPlayHead(&head);
        processor->setRateAndBufferSizeDetails(rate, longestBlock);
        buffer.setSize(2, longestBlock);
        using namespace ParamIDs;
        switch (setup)
        {
        case Setup::defaultPatch:
            break;
        case Setup::distortion:
            set(DistState, 1.0f);
            set(DistGain, 0.5f);
            break;
        case Setup::echoes:
            set(DelayAmount, 1.0f);
            set(DelayFeedback, 0.6f);
            set(DelayTimeL, 0.25f);
            set(DelayTimeR, 0.125f);
            set(ReverbState, 0.0f);
            break;
        case Setup::reverb:
            set(ReverbMix, 0.8f);
            set(ReverbDecay, 0.8f);
            set(ReverbPredelay, 0.0f);
            set(DelayState, 0.0f);
            break;
        case Setup::ladder:
        case Setup::twoPole:
            set(FilterType, setup == Setup::ladder ? 1.0f : 2.0f);
            set(VCFResonance, 0.5f);
            break;
        case Setup::lfoCutoff:
            set(VCFFreq + XModSuffixes::LfoDepth, 0.5f);
            set(VCFFreq + XModSuffixes::LfoRate, 0.5f);
            break;
        }
    }
    ~Player() { processor->setPlayHead(nullptr); }
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    /** A value in the parameter's own range, as the editor sets it. */
    void set(const juce::String& id, float value)
    {
        auto* parameter = processor->getParameterTree().getParameter(id);
        parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
    }
    void setNormalised(const juce::String& id, float value) { test::setNormalised(*processor, id, value); }

    /** Exactly n samples, in the host's blocks of `block` samples (the last one shorter where n ends). */
    void render(std::size_t n)
    {
        const AudioThread::Scope audio;
        for (std::size_t done = 0; done < n;)
        {
            const int length = static_cast<int>(std::min(n - done, static_cast<std::size_t>(block)));
            buffer.setSize(2, length, false, false, true);
            buffer.clear();
            processor->processBlock(buffer, midi);
            midi.clear();
            left.insert(left.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + length);
            right.insert(right.end(), buffer.getReadPointer(1), buffer.getReadPointer(1) + length);
            done += static_cast<std::size_t>(length);
        }
    }
    std::size_t samples(double seconds) const { return static_cast<std::size_t>(seconds * rate); }

    void chord(bool on)
    {
        for (const int key : chordKeys)
            midi.addEvent(on ? juce::MidiMessage::noteOn(1, key, static_cast<juce::uint8>(100))
                             : juce::MidiMessage::noteOff(1, key),
                          0);
    }

    const double rate;
    /** The host's block length, at most longestBlock. */
    int block = longestBlock;
    test::ProcessorFolders folders;
    test::FakePlayHead head;
    std::unique_ptr<Zorvan3AudioProcessor> processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    std::vector<float> left, right;
};

struct Played
{
    std::vector<float> left, right;
    std::size_t heardFrom = 0; // the chord's start, or its release
    std::size_t at = 0;        // the move
};

/** The chord with the parameter at `from`, moved to `to` in one block of the host's `block` samples at `at`
    (without `to`, left at `from`); a tail's chord was let go 50 ms before. */
Played play(Player& p, const std::string& id, int block, Context context, float from, std::optional<float> to)
{
    // The host restarts the instance before each play: each plays as a new instance would.
    p.setNormalised(id, from);
    p.processor->releaseResources();
    p.processor->prepareToPlay(p.rate, longestBlock);
    p.left.clear();
    p.right.clear();
    const int lead = std::max(block, 512);
    p.block = lead;
    Played played;
    p.render(p.samples(chordStart));
    played.heardFrom = p.left.size();
    p.chord(true);
    p.render(p.samples(leadIn));
    if (context == Context::tail)
    {
        played.heardFrom = p.left.size();
        p.chord(false);
        p.render(p.samples(releasedFor));
    }
    const bool single = block == 1;
    if (single)
    {
        p.render(p.samples(0.01) - p.samples(singleSamplesBefore));
        p.block = 1;
        p.render(p.samples(singleSamplesBefore));
    }
    else
    {
        p.block = block;
        p.render(p.samples(0.01));
    }
    played.at = p.left.size();
    if (to.has_value())
        p.setNormalised(id, *to);
    if (single)
    {
        p.render(p.samples(singleSamplesAfter));
        p.block = lead;
        p.render(p.samples(window) - p.samples(singleSamplesAfter));
    }
    else
    {
        p.render(p.samples(window));
    }
    played.left = std::move(p.left);
    played.right = std::move(p.right);
    return played;
}

const char* contextName(Context context)
{
    return context == Context::chord ? "the chord sounding" : "its tail ringing";
}

/** Every move of the row, both ways, at both rates, in every context and host block. */
void expectNoMoveSteps(const Row& row)
{
    // Sanitized builds play 44.1 kHz in blocks of 512 samples only: they look for memory faults, which
    // these show as well, and the single samples cost them minutes.
    const std::vector<double> rates =
        test::sanitizedBuild ? std::vector<double>{44100.0} : std::vector<double>{44100.0, 96000.0};
    const std::vector<int> blocks =
        test::sanitizedBuild ? std::vector<int>{512} : std::vector<int>{1, 32, 512, 4096};
    for (const double rate : rates)
    {
        Player p(rate, row.setup);
        for (const auto context : {Context::chord, Context::tail})
            for (const int block : blocks)
                for (const auto& [a, b] : row.moves)
                {
                    // The sound on either side: the parameter at either end all along.
                    const auto steadyA = play(p, row.id, block, context, a, std::nullopt);
                    const auto steadyB = play(p, row.id, block, context, b, std::nullopt);
                    const auto end = steadyA.at + p.samples(window);
                    const double own = std::max(
                        onset::largestStepBetween(steadyA.left, steadyA.right, steadyA.heardFrom, end),
                        onset::largestStepBetween(steadyB.left, steadyB.right, steadyB.heardFrom, end));
                    ASSERT_GT(own, 1.0e-4) << "the chord is heard, " << contextName(context);
                    for (const auto& [from, to] : {std::pair{a, b}, std::pair{b, a}})
                    {
                        const auto moved = play(p, row.id, block, context, from, to);
                        const double step = onset::largestStepBetween(moved.left, moved.right, moved.at, end);
                        EXPECT_LE(step / own, 1.5)
                            << row << " at " << rate << " Hz in blocks of " << block << ", "
                            << contextName(context) << ", " << from << " to " << to;
                    }
                }
    }
}

std::string rowName(const ::testing::TestParamInfo<Row>& info)
{
    auto name = info.param.id;
    if (info.param.setup != Setup::defaultPatch)
        name += std::string("_On") + setupNames[static_cast<int>(info.param.setup)];
    if (info.param.moves.size() > 1 || info.param.moves.front() != std::pair{0.0f, 1.0f})
        name += "_Switches";
    return name;
}

const char* const defaultPatchParameters[] = {"GlobalA440",
                                              "KeyboardMode",
                                              "DontTrackHostTempo",
                                              "Hold",
                                              "Vintage",
                                              "PortamentoState",
                                              "NoiseType",
                                              "OctaveShift",
                                              "PPCLfoRate",
                                              "BendRange",
                                              "PPCBendAmount",
                                              "PPCLfoDepth",
                                              "Portamento",
                                              "VCO2Portamento",
                                              "SubOscFreqCoarse",
                                              "SubOscFreqFine",
                                              "VCO1FmLfoShape",
                                              "VCO1FmEnvSource",
                                              "VCO1PwmSource",
                                              "VCO1FreqCoarse",
                                              "VCO1FreqFine",
                                              "VCO1FmLfoDepth",
                                              "VCO1FmEnvDepth",
                                              "VCO1PulseWidth",
                                              "VCO1PwmDepth",
                                              "VCO2FmLfoShape",
                                              "VCO2FmEnvSource",
                                              "VCO2PwmSource",
                                              "VCOSync",
                                              "VCOLfoMode",
                                              "VCO2FreqCoarse",
                                              "VCO2FreqFine",
                                              "VCO2FmLfoDepth",
                                              "VCO2FmEnvDepth",
                                              "VCO2PulseWidth",
                                              "VCO2PwmDepth",
                                              "LFOSync",
                                              "LFORetrigger",
                                              "SHSource1",
                                              "SHSource2",
                                              "SHTriggerSource",
                                              "LFOFreq",
                                              "SHLevel1",
                                              "SHLevel2",
                                              "SHOutputLag",
                                              "FilterType",
                                              "NoiseRingMod",
                                              "VCO1Shape",
                                              "VCO2Shape",
                                              "SubOscShape",
                                              "KeyboardTrackSwitch",
                                              "VCFLfoModSource",
                                              "VCFEnvModSource",
                                              "VCAModSource",
                                              "NoiseAmp",
                                              "VCO1Amp",
                                              "VCO2Amp",
                                              "SubOscAmp",
                                              "HPFCutoff",
                                              "VCAGain",
                                              "VCAModAmount",
                                              "KbrdTrack",
                                              "VCFLfoModDepth",
                                              "VCFEnvModDepth",
                                              "VCFFreq",
                                              "VCFResonance",
                                              "AREnvTriggerSource",
                                              "ADSREnvTriggerSource",
                                              "ADSRAutoRepeat",
                                              "VelocityDestination",
                                              "ATDestination",
                                              "ARAttack",
                                              "ARRelease",
                                              "ADSRAttack",
                                              "ADSRDecay",
                                              "ADSRSustain",
                                              "ADSRRelease",
                                              "VCFVelocity",
                                              "VCAVelocity",
                                              "VCFEnvModVelocity",
                                              "Macro1Velocity",
                                              "Macro2Velocity",
                                              "Macro3Velocity",
                                              "Macro4Velocity",
                                              "VCFATAmount",
                                              "VCFModDepthATAmount",
                                              "VCO2FreqATAmount",
                                              "VCO1FMAThAmount",
                                              "VCO2FMATAmount",
                                              "LFOATAmount",
                                              "PPCBendATAmount",
                                              "PPCLfoDepthATAmount",
                                              "macro1ATAmount",
                                              "macro2ATAmount",
                                              "macro3ATAmount",
                                              "macro4ATAmount",
                                              "PanMode",
                                              "PanSpread",
                                              "DelayPPMode",
                                              "DelayState",
                                              "DelayTimeSync",
                                              "OutputAmp",
                                              "DelayAmount",
                                              "DelayFeedback",
                                              "DelayTimeL",
                                              "DelayTimeR",
                                              "ReverbState",
                                              "ReverbSize",
                                              "ReverbPredelay",
                                              "ReverbDamping",
                                              "ReverbDecay",
                                              "ReverbModFreq",
                                              "ReverbModDepth",
                                              "ReverbMix",
                                              "DistState",
                                              "DistGain",
                                              "DistTone"};

/** Every parameter on the default patch, the keyboard modes and the LFO's shapes also one to the next. */
std::vector<Row> defaultPatchRows()
{
    std::vector<Row> rows;
    for (const auto* id : defaultPatchParameters)
        rows.push_back({id, Setup::defaultPatch});
    // "Mono", "Legato", "Duo" and "Poly" one to the next.
    rows.push_back({ParamIDs::KeyboardMode.toStdString(),
                    Setup::defaultPatch,
                    {{0.0f, 1.0f / 3.0f}, {1.0f / 3.0f, 2.0f / 3.0f}, {2.0f / 3.0f, 1.0f}}});
    return rows;
}

/** The effects' parameters where their effect is heard, the filter's with each type that resonates, the
    cutoff's XMod LFO where it moves the cutoff (its shapes one to the next). */
std::vector<Row> heardRows()
{
    using namespace ParamIDs;
    std::vector<Row> rows;
    for (const auto& id : {DistState, DistGain, DistTone})
        rows.push_back({id.toStdString(), Setup::distortion});
    for (const auto& id :
         {DelayState, DelayAmount, DelayFeedback, DelayTimeL, DelayTimeR, DelayPPMode, DelayTimeSync})
        rows.push_back({id.toStdString(), Setup::echoes});
    for (const auto& id : {ReverbState, ReverbMix, ReverbDecay, ReverbDamping, ReverbModFreq, ReverbModDepth})
        rows.push_back({id.toStdString(), Setup::reverb});
    for (const auto setup : {Setup::ladder, Setup::twoPole})
        for (const auto& id : {VCFResonance, VCFFreq, KbrdTrack, VCFEnvModDepth, VCFLfoModDepth, FilterType})
            rows.push_back({id.toStdString(), setup});
    using namespace XModSuffixes;
    for (const auto& suffix : {LfoShape, LfoDepth, LfoRate, LfoSnH, LfoSmooth, LfoResync, LfoFadeIn})
        rows.push_back({(VCFFreq + suffix).toStdString(), Setup::lfoCutoff});
    std::vector<std::pair<float, float>> shapes;
    for (int shape = 0; shape < 9; ++shape)
        shapes.emplace_back(static_cast<float>(shape) / 9.0f, static_cast<float>(shape + 1) / 9.0f);
    rows.push_back({(VCFFreq + LfoShape).toStdString(), Setup::lfoCutoff, shapes});
    return rows;
}

class ParameterMoveTable : public ::testing::TestWithParam<Row>
{
};

TEST_P(ParameterMoveTable, MovedEndToEndInOneBlockItStepsNoFurtherThanTheSoundItself)
{
    expectNoMoveSteps(GetParam());
}

class HeardParameterMoveTable : public ::testing::TestWithParam<Row>
{
};

TEST_P(HeardParameterMoveTable, MovedEndToEndInOneBlockItStepsNoFurtherThanTheSoundItself)
{
    expectNoMoveSteps(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Processor, ParameterMoveTable, ::testing::ValuesIn(defaultPatchRows()), rowName);
INSTANTIATE_TEST_SUITE_P(Processor, HeardParameterMoveTable, ::testing::ValuesIn(heardRows()), rowName);
} // namespace parametermove
