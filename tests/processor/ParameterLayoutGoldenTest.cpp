/*
 * Pins the host-visible parameter layout against a written table, so that a changed index, ID,
 * range, default, text or group fails a test. Each test runs on its own freshly built host, whose
 * processor and parameter tree are compared with the golden rows and the group table. The rows
 * serve in two ways: the first test walks them and looks up each row's index in the processor,
 * while the group and settings tests go from a host index straight into the table. The rows must
 * therefore stand in index order without gaps. Two further tests check hashed IDs and the skew
 * calculation without the table.
 */
#include "processor/ParameterLayoutTestHost.h"

#include "parameters/ModulatorParameters.h"
#include "parameters/TK_MacroProcessorParameter.h"
#include "parameters/TK_ProcessorParameterFloat.h"
#include "parameters/TK_ProcessorParameterInt.h"
#include "parameters/TimebaseProcessorParameterFloat.h"
#include "parameters/XModProcessorParameterGenerator.h"
#include "processor/TK_ProcessorParameterBool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace
{
// The expected C++ type family of a parameter, tested by isKind(). The two Setting kinds are
// modulator settings, kept apart from plain Int and Float.
enum class Kind
{
    Bool,
    Int,
    Float,
    Modulatable,
    Timebase,
    Macro,
    SettingFloat,
    SettingInt
};

// NaN compares unequal even to itself, so a reader of this mark has to use std::isnan.
const float kUnchecked = std::numeric_limits<float>::quiet_NaN();

// Rows are filled by position from the included table, so reordering or inserting a field here
// means changing each row there too.
struct GoldenRow
{
    int index;
    const char* group;
    Kind kind;
    const char* id;
    const char* name;
    float start, end, defaultValue;
    const char* label;
    float valueAtMiddle; // NaN: not checked
    // Not compared for a parameter without TK_ProcessorParameterBase, which only a macro may lack.
    bool patchable;
    const char* texts; // the value texts from the lowest value up, '|' between them; empty: not checked
};

const GoldenRow golden[] = {
#include "ParameterLayoutGolden.inc"
};

struct GoldenGroup
{
    const char* id;
    const char* name;
    int firstIndex, count;
};

// Each group starts where the one before it ends: VCO1 begins at 73 and holds 93, so VCO2 begins
// at 166. The last group ends at 1086 + 4 = 1090, the total number of parameters. A parameter
// added to one group shifts firstIndex in all later groups.
const GoldenGroup goldenGroups[] = {
    {"Global", "Global", 0, 6},
    {"SubOscPanelGroup", "Sub Osc Panel", 6, 67},
    {"VCO1", "VCO 1", 73, 93},
    {"VCO2", "VCO 2", 166, 95},
    {"SH/LFO", "SH/LFO", 261, 65},
    {"Mixer", "Mixer", 326, 189},
    {"Envelopes", "Envelopes", 515, 380},
    {"Output", "Output", 895, 80},
    {"Reverb", "Reverb", 975, 78},
    {"Distortion", "Distortion", 1053, 33},
    {"Macros", "Macro", 1086, 4},
};

using Wrapper = XModProcessorParameterGenerator::ParameterWrapper<TK_ProcessorParameterFloat>;
using TimebaseWrapper = XModProcessorParameterGenerator::ParameterWrapper<TimebaseProcessorParameterFloat>;

// Decides by dynamic_cast, which also accepts derived classes. The plain Int and Float cases
// therefore rule out the more special types by hand; without that, a setting or wrapper could pass
// as a plain parameter.
bool isKind(juce::AudioProcessorParameter* p, Kind kind)
{
    switch (kind)
    {
    case Kind::Bool:
        return dynamic_cast<TK_ProcessorParameterBool*>(p) != nullptr;
    case Kind::Int:
        return dynamic_cast<TK_ProcessorParameterInt*>(p) != nullptr &&
               dynamic_cast<ModulatorParameterBase*>(p) == nullptr;
    case Kind::Float:
        return dynamic_cast<TK_ProcessorParameterFloat*>(p) != nullptr &&
               dynamic_cast<ModulatorParameterBase*>(p) == nullptr &&
               dynamic_cast<XModProcessorParameterGenerator::ParameterBase*>(p) == nullptr &&
               dynamic_cast<TimebaseProcessorParameterFloat*>(p) == nullptr;
    case Kind::Modulatable:
        return dynamic_cast<Wrapper*>(p) != nullptr;
    case Kind::Timebase:
        return dynamic_cast<TimebaseWrapper*>(p) != nullptr;
    case Kind::Macro:
        return dynamic_cast<TK_MacroProcessorParameter*>(p) != nullptr;
    case Kind::SettingFloat:
        return dynamic_cast<ModulatorParameterFloat*>(p) != nullptr;
    case Kind::SettingInt:
        return dynamic_cast<ModulatorParameterInt*>(p) != nullptr;
    }
    return false;
}

bool isDiscreteKind(Kind kind)
{
    return kind == Kind::Bool || kind == Kind::Int || kind == Kind::SettingInt;
}

::testing::AssertionResult near(float actual, float expected)
{
    // The absolute part keeps an expected 0 from demanding an exact match, and the relative part
    // allows for float rounding in large values: 440 may be off by about 0.044. A NaN fails,
    // because the comparison is then false.
    const auto tolerance = 1.0e-5f + 1.0e-4f * std::abs(expected);
    if (std::abs(actual - expected) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not " << expected;
}

class ParameterLayoutGoldenTest : public ::testing::Test
{
protected:
    test::ParameterLayoutHost host;
};

TEST_F(ParameterLayoutGoldenTest, EveryHostIndexHoldsItsParameter)
{
    const auto& parameters = host.processor.getParameters();
    // Stops the test here on a wrong count, before rows are used to index the list.
    ASSERT_EQ((size_t)parameters.size(), std::size(golden));

    for (const auto& row : golden)
    {
        SCOPED_TRACE(juce::String(row.index) + " " + row.id);
        auto* p = dynamic_cast<juce::RangedAudioParameter*>(parameters[row.index]);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->getParameterIndex(), row.index);
        EXPECT_EQ(p->getParameterID(), row.id);
        EXPECT_EQ(p->getName(1024), row.name);
        EXPECT_EQ(p->getLabel(), row.label);
        EXPECT_TRUE(isKind(p, row.kind));

        const auto& range = p->getNormalisableRange();
        EXPECT_EQ(range.start, row.start);
        EXPECT_EQ(range.end, row.end);
        // The default is stored normalised, so it comes back through the range's mapping with
        // rounding and needs a tolerance, unlike the two ends above.
        EXPECT_TRUE(near(range.convertFrom0to1(p->getDefaultValue()), row.defaultValue));
        EXPECT_EQ(p->getValue(), p->getDefaultValue()) << "a new parameter stands at its default";
        // The ends and the default alone would not pin the curve between them; the value at 0.5
        // shows a changed skew.
        if (!std::isnan(row.valueAtMiddle))
        {
            EXPECT_TRUE(near(range.convertFrom0to1(0.5f), row.valueAtMiddle)) << "range mapping";
        }

        EXPECT_TRUE(p->isAutomatable());
        EXPECT_EQ(p->isMetaParameter(), row.kind == Kind::Macro);
        EXPECT_EQ(p->isDiscrete(), isDiscreteKind(row.kind));
        if (!isDiscreteKind(row.kind))
        {
            EXPECT_EQ(p->getNumSteps(), juce::AudioProcessor::getDefaultNumParameterSteps());
        }

        if (auto* base = dynamic_cast<TK_ProcessorParameterBase*>(p))
        {
            EXPECT_EQ(base->patchable, row.patchable);
            EXPECT_FALSE(base->locked.load());
        }
        else
        {
            EXPECT_EQ(row.kind, Kind::Macro);
        }

        // An empty text gives no tokens, so the loop below is skipped. The empty last argument
        // means quote characters have no special role.
        const auto texts = juce::StringArray::fromTokens(row.texts, "|", {});
        for (int i = 0; i < texts.size(); ++i)
        {
            // Texts stand for values one apart: with a start of 0, the third text belongs to value
            // 2.
            const auto position = range.convertTo0to1(row.start + (float)i);
            EXPECT_EQ(p->getText(position, 0), texts[i]);
            // Each shown name reads back as its value, in any letter case.
            EXPECT_EQ(p->getValueForText(texts[i]), position) << texts[i];
            EXPECT_EQ(p->getValueForText(texts[i].toLowerCase()), position) << texts[i];
            EXPECT_EQ(p->getValueForText(texts[i].toUpperCase()), position) << texts[i];
        }
    }
}

TEST_F(ParameterLayoutGoldenTest, GroupsHoldTheirParametersInHostOrder)
{
    const auto& tree = host.processor.getParameterTree();
    const auto groups = tree.getSubgroups(false);
    ASSERT_EQ((size_t)groups.size(), std::size(goldenGroups));
    EXPECT_TRUE(tree.getParameters(false).isEmpty()) << "every parameter belongs to a group";

    juce::Array<juce::AudioProcessorParameter*> flattened;
    for (size_t g = 0; g < std::size(goldenGroups); ++g)
    {
        const auto& expected = goldenGroups[g];
        const auto* group = groups[(int)g];
        SCOPED_TRACE(expected.id);
        EXPECT_EQ(group->getID(), expected.id);
        EXPECT_EQ(group->getName(), expected.name);
        EXPECT_EQ(group->getSeparator(), " ");
        EXPECT_TRUE(group->getSubgroups(false).isEmpty());

        const auto parameters = group->getParameters(false);
        ASSERT_EQ(parameters.size(), expected.count);
        EXPECT_EQ(parameters.getFirst()->getParameterIndex(), expected.firstIndex);
        for (auto* p : parameters)
            EXPECT_EQ(juce::String(golden[p->getParameterIndex()].group), expected.id);
        flattened.addArray(parameters);
    }

    // Joined in group order, the groups must give exactly the processor's own list, so none is
    // missing, repeated or out of place.
    EXPECT_EQ(flattened, host.processor.getParameters());
}

TEST_F(ParameterLayoutGoldenTest, ModulatableParametersKnowTheirSettings)
{
    const auto suffixes = XModSuffixes::getAll();

    for (const auto& row : golden)
    {
        if (row.kind != Kind::Modulatable && row.kind != Kind::Timebase)
            continue;
        SCOPED_TRACE(row.id);
        auto* base = dynamic_cast<XModProcessorParameterGenerator::ParameterBase*>(
            host.processor.getParameters()[row.index]);
        ASSERT_NE(base, nullptr);

        // LFO settings come first, then envelope settings, matching the order of the suffixes. A
        // parameter at index 20 would have its 14 settings at 21 to 34.
        juce::StringArray listed(base->lfoIDs);
        listed.addArray(base->envelopeIDs);
        ASSERT_EQ(listed.size(), 14);
        for (int i = 0; i < 14; ++i)
        {
            EXPECT_EQ(listed[i], juce::String(row.id) + suffixes[i]);
            EXPECT_EQ(listed[i], golden[row.index + 1 + i].id) << "the settings follow their parameter";
        }
    }
}

TEST_F(ParameterLayoutGoldenTest, MacrosKeepTheUndoManagerAndOwnANamedMappingTree)
{
    for (int index = 0; index < 4; ++index)
    {
        auto* macro = dynamic_cast<TK_MacroProcessorParameter*>(&host.parameter(getMacroParameterID(index)));
        ASSERT_NE(macro, nullptr);
        // The host's tree is built without an undo manager, so the macro can only have received
        // this one through the layout's context.
        EXPECT_EQ(macro->getUndoManager(), &host.undoManager);
        EXPECT_EQ(macro->getMappings().getType().toString(), getMacroParameterID(index));
        EXPECT_EQ(macro->getMappings().getProperty("name").toString(), "Macro " + juce::String(index + 1));
        EXPECT_EQ(macro->getMappings().getNumChildren(), 0);
    }
}

// The VST3 layer derives parameter IDs and unit IDs from hashes of the IDs: two equal hashes, or a hash on
// one of the IDs the format layer keeps for itself, would lose a parameter or a group in the host.
TEST_F(ParameterLayoutGoldenTest, Vst3ParameterAndUnitIdsAreUnique)
{
    constexpr juce::uint32 preset = 0x70727374, bypass = 0x62797073, midiControllers = 0x6d636d00;
    std::set<juce::uint32> parameterIDs;

    for (auto* p : host.processor.getParameters())
    {
        const auto id = dynamic_cast<juce::AudioProcessorParameterWithID*>(p)->getParameterID();
        // Clearing the top bit leaves 31 bits, so hashes that differ only in that bit collide too
        // and must be compared after masking.
        const auto hash = (juce::uint32)id.hashCode() & 0x7fffffffu;
        EXPECT_TRUE(parameterIDs.insert(hash).second) << id;
        EXPECT_NE(hash, preset) << id;
        EXPECT_NE(hash, bypass) << id;
        // The reserved block covers 16 * 130 = 2080 consecutive values, its upper end excluded.
        EXPECT_FALSE(hash >= midiControllers && hash < midiControllers + 16 * 130) << id;
    }

    std::set<juce::uint32> unitIDs;
    for (auto* group : host.processor.getParameterTree().getSubgroups(true))
    {
        const auto hash = (juce::uint32)group->getID().hashCode() & 0x7fffffffu;
        // In VST3, 0 is the ID of the root unit.
        EXPECT_NE(hash, 0u) << group->getID();
        EXPECT_TRUE(unitIDs.insert(hash).second) << group->getID();
    }
}

TEST_F(ParameterLayoutGoldenTest, SkewForCentrePutsTheCentreInTheMiddle)
{
    struct Case
    {
        float centre, start, end, skew;
    };
    // The range raises the position to the power 1/skew, so the centre lands at 0.5 when skew =
    // ln(0.5) / ln((centre - start) / (end - start)). For 0.4 in 0 to 3 that is -0.6931 / -2.0149
    // = 0.34401.
    for (const auto& c : {Case{0.4f, 0.0f, 3.0f, 0.34401f}, Case{0.2f, 0.0f, 1.0f, 0.43068f}})
    {
        const auto skew = Zorvan3ParameterLayout::skewForCentre(c.centre, c.start, c.end);
        EXPECT_NEAR(skew, c.skew, 1.0e-5f);
        EXPECT_NEAR(juce::NormalisableRange<float>(c.start, c.end, 0.0f, skew).convertFrom0to1(0.5f),
                    c.centre, 1.0e-6f);
    }
}
} // namespace
