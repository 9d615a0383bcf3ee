#include "ProcessorRig.h"
#include "TestHelpers.h"
#include "parameters/ParameterIDs.h"
#include "parameters/TempoSyncTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

// A host may set any position, also between two steps of a whole-number or on/off parameter, and between two
// note values of a tempo-synced time. Whatever it sets, the parameter has one value: what the host reads
// back, what every text shows, what plays, what the project saves and what its restore gives back.
//
// The table: every whole-number and on/off parameter at each of its steps plus and minus a third of a step,
// and at 0 and 1; every tempo-synced time at each of its note values plus and minus a third of the way to
// the next one, and at 0 and 1. Line by line, one instrument gets the host's positions, a twin the values
// the first one reads back: the two must show alike (every parameter's text, the times' in the mode the
// switch shows) and sound alike, sample for sample; the first one's project must save the values it reads,
// and a third instrument restoring it must read and show them again.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int rowBlockSize = 512;
constexpr int blocksPerRow = 3;

// The note values a tempo-synced time's slider offers, in the parameter's units; none for other parameters.
const std::vector<float>* noteValuesOf(const juce::String& id)
{
    using namespace ParamIDs;
    if (id == DelayTimeL || id == DelayTimeR)
        return &TempoSync::delayBeats;
    if (id == PPCLfoRate || id.endsWith(XModSuffixes::LfoRate))
        return &TempoSync::rateBeats;
    if (id == LFOFreq)
        return &TempoSync::lfoRates;
    if (id.endsWith(XModSuffixes::LfoFadeIn))
        return &TempoSync::fadeBeats;
    for (const auto* suffix : {&XModSuffixes::EnvAttack, &XModSuffixes::EnvDecay, &XModSuffixes::EnvSusTime,
                               &XModSuffixes::EnvRelease})
        if (id.endsWith(*suffix))
            return &TempoSync::envelopeBeats;
    return nullptr;
}

std::vector<float> withEnds(std::vector<float> positions)
{
    positions.push_back(0.0f);
    positions.push_back(1.0f);
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    return positions;
}

// Each step plus and minus a third of a step.
std::vector<float> betweenSteps(int steps)
{
    std::vector<float> positions;
    const auto step = 1.0f / static_cast<float>(steps - 1);
    for (int k = 0; k < steps; ++k)
        for (const auto offset : {-step / 3.0f, step / 3.0f})
            if (const auto p = static_cast<float>(k) * step + offset; p > 0.0f && p < 1.0f)
                positions.push_back(p);
    return withEnds(positions);
}

// Each note value plus and minus a third of the way to its neighbour on that side.
std::vector<float> betweenNoteValues(const juce::RangedAudioParameter& parameter,
                                     const std::vector<float>& table)
{
    const auto& range = parameter.getNormalisableRange();
    std::vector<float> at;
    for (const auto value : table)
        at.push_back(range.convertTo0to1(juce::jlimit(range.start, range.end, value)));
    std::vector<float> positions;
    for (size_t k = 0; k < at.size(); ++k)
    {
        if (k > 0)
            positions.push_back(at[k] - (at[k] - at[k - 1]) / 3.0f);
        if (k + 1 < at.size())
            positions.push_back(at[k] + (at[k + 1] - at[k]) / 3.0f);
    }
    return withEnds(positions);
}

struct Row
{
    juce::RangedAudioParameter* parameter;
    int index;
    bool stepped;
    std::vector<float> positions;
};

// One instrument as a host runs it: prepared, a chord struck and let go in every row.
struct Instrument
{
    Instrument()
    {
        processor->prepareToPlay(sampleRate, rowBlockSize);
        // Every X-mod LFO a little deep, so that each one's shape is heard.
        for (auto* parameter : processor->getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
                ranged != nullptr && ranged->getParameterID().endsWith(XModSuffixes::LfoDepth))
                ranged->setValueNotifyingHost(0.3f);
    }
    ~Instrument() { processor->releaseResources(); }

    juce::AudioBuffer<float> play()
    {
        juce::AudioBuffer<float> out(2, rowBlockSize * blocksPerRow);
        juce::AudioBuffer<float> buffer(2, rowBlockSize);
        for (int b = 0; b < blocksPerRow; ++b)
        {
            juce::MidiBuffer midi;
            if (b == 0)
                for (const auto& [note, at] : {std::pair{48, 0}, {55, 40}, {60, 90}, {64, 150}, {67, 230}})
                    midi.addEvent(juce::MidiMessage::noteOn(1, note, 0.8f), at);
            if (b == blocksPerRow - 2)
                for (const auto note : {48, 55, 60, 64, 67})
                    midi.addEvent(juce::MidiMessage::noteOff(1, note), 100);
            buffer.clear();
            processor->processBlock(buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom(ch, b * rowBlockSize, buffer, ch, 0, rowBlockSize);
        }
        return out;
    }

    juce::RangedAudioParameter& parameter(int index) const
    {
        return *dynamic_cast<juce::RangedAudioParameter*>(processor->getParameters()[index]);
    }

    juce::String text(int index) const { return parameter(index).getCurrentValueAsText(); }

    // The saved project's "parameter_data" values by parameter ID.
    juce::ValueTree savedValues(juce::MemoryBlock& state) const
    {
        processor->getStateInformation(state);
        const auto xml =
            juce::AudioProcessor::getXmlFromBinary(state.getData(), static_cast<int>(state.getSize()));
        return xml != nullptr ? juce::ValueTree::fromXml(*xml).getChildWithName("parameter_data")
                              : juce::ValueTree();
    }

    test::ProcessorFolders folders;
    std::unique_ptr<Zorvan3AudioProcessor> processor = std::make_unique<Zorvan3AudioProcessor>();
};

bool sameSamples(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (std::memcmp(a.getReadPointer(ch), b.getReadPointer(ch),
                        sizeof(float) * (size_t)a.getNumSamples()) != 0)
            return false;
    return true;
}

} // namespace

TEST(OneValuePerParameter, AHostPositionBetweenStepsReadsShowsPlaysSavesAndRestoresAsTheStepItShows)
{
    Instrument host;   // gets the host's positions
    Instrument shown;  // gets the values the first one reads back
    Instrument reopen; // restores the first one's project

    std::vector<Row> rows;
    const auto& parameters = host.processor->getParameters();
    for (int i = 0; i < parameters.size(); ++i)
    {
        auto& parameter = host.parameter(i);
        if (parameter.isMetaParameter())
            continue;
        if (parameter.isDiscrete())
            rows.push_back({&parameter, i, true, betweenSteps(parameter.getNumSteps())});
        else if (const auto* table = noteValuesOf(parameter.getParameterID()))
            rows.push_back({&parameter, i, false, betweenNoteValues(parameter, *table)});
    }
    // Every switch, list and whole number, the 69 X-mod LFO shapes and the tempo-synced times.
    ASSERT_GT(rows.size(), 450u);

    size_t longest = 0;
    for (const auto& row : rows)
        longest = std::max(longest, row.positions.size());

    // Failures by kind, the first few of each reported.
    std::map<juce::String, int> failures;
    const auto fail = [&failures](const char* kind, const juce::String& what)
    {
        if (++failures[kind] <= 6)
            ADD_FAILURE() << kind << ": " << what;
    };

    for (size_t line = 0; line < longest; ++line)
    {
        // Every third line also saves and reopens the project: each on/off position and each position of a
        // short list is among them. A sanitized build walks every ninth line alone, which still sets each
        // switch at each of its four positions.
        const bool reopens = line % 3 == 0;
        if (test::sanitizedBuild && line % 9 != 0)
            continue;
        const auto where = "line " + juce::String(static_cast<int>(line)) + ": ";

        juce::StringArray between;
        for (const auto& row : rows)
        {
            const auto position = row.positions[line % row.positions.size()];
            row.parameter->setValueNotifyingHost(position);
            const auto read = row.parameter->getValue();
            const auto steps = static_cast<float>(row.parameter->getNumSteps() - 1);
            const auto expected = row.stepped ? std::round(position * steps) / steps : position;
            if (read != expected)
                fail("read back", row.parameter->getParameterID() + " set to " + juce::String(position) +
                                      " reads back " + juce::String(read) + ", not " +
                                      juce::String(expected));
            if (read != position)
                between.add(row.parameter->getParameterID() + "=" + juce::String(position));
            // The twin is told only of steps that change, as a host tells of the values it changes: a host
            // moving between two positions of one step changes nothing that plays.
            if (shown.parameter(row.index).getValue() != read)
                shown.parameter(row.index).setValueNotifyingHost(read);
        }

        if (!sameSamples(host.play(), shown.play()))
            fail("sound", where + "the host's positions sound otherwise than the steps read back (" +
                              juce::String(between.size()) + " between steps, such as " +
                              between.joinIntoString(", ", 0, 6) + ")");

        // Every text, the times' in the mode the switch reads.
        for (int i = 0; i < parameters.size(); ++i)
            if (host.text(i) != shown.text(i))
                fail("text", where + host.parameter(i).getParameterID() + " shows \"" + host.text(i) +
                                 "\" at the host's positions, \"" + shown.text(i) +
                                 "\" at the steps read back");

        if (!reopens)
            continue;
        juce::MemoryBlock project;
        std::map<juce::String, float> saved;
        for (const auto& child : host.savedValues(project))
            saved[child["id"].toString()] = static_cast<float>(child["value"]);
        reopen.processor->setStateInformation(project.getData(), static_cast<int>(project.getSize()));
        test::processBlock(*reopen.processor, rowBlockSize);
        for (int i = 0; i < parameters.size(); ++i)
        {
            const auto& id = host.parameter(i).getParameterID();
            const auto read = host.parameter(i).getValue();
            if (saved[id] != read)
                fail("saved",
                     where + id + " saved " + juce::String(saved[id]) + ", reads " + juce::String(read));
            else if (reopen.parameter(i).getValue() != read)
                fail("restored", where + id + " restores as " + juce::String(reopen.parameter(i).getValue()) +
                                     ", saved " + juce::String(read));
            else if (reopen.text(i) != host.text(i))
                fail("restored text", where + id + " shows \"" + reopen.text(i) + "\" restored, \"" +
                                          host.text(i) + "\" saved");
        }
    }
    for (const auto& [kind, count] : failures)
        ADD_FAILURE() << count << " failures of " << kind;
}
