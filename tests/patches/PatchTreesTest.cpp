/*
 * Checks how PatchTrees builds an empty patch, merges the save form's input into a patch's
 * metadata, and turns a live parameter state into normalised patch data. The first two tests work
 * on plain value trees. The third needs a real AudioProcessorValueTreeState, so ParameterFixture
 * joins a processor that does nothing to a small layout of four parameters. Each test builds its
 * own trees, so the order of the tests does not matter.
 */
#include "patches/PatchIdentifiers.h"
#include "patches/PatchTrees.h"

#include <gtest/gtest.h>

namespace
{
// Keeps the tree's own order, so comparing the result checks the order of the properties as well
// as their names.
juce::StringArray propertyNames(const juce::ValueTree& tree)
{
    juce::StringArray names;
    for (int i = 0; i < tree.getNumProperties(); ++i)
        names.add(tree.getPropertyName(i).toString());
    return names;
}

// A parameter that stores whatever it is given, unsnapped: lets a test put a value between two steps of
// a stepped range into the parameter tree's state.
class LooseParameter : public juce::RangedAudioParameter
{
public:
    LooseParameter(const juce::String& id, juce::NormalisableRange<float> r)
        : RangedAudioParameter(juce::ParameterID{id, 1}, id)
        , range(r)
    {
    }
    float getValue() const override { return value; }
    // Called by setValueNotifyingHost; keeping the raw value here is what lets 0.52 stay 0.52 on a
    // range with steps of 2.
    void setValue(float newValue) override { value = newValue; }
    float getDefaultValue() const override { return 0.0f; }
    float getValueForText(const juce::String& text) const override { return text.getFloatValue(); }
    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

private:
    juce::NormalisableRange<float> range;
    float value = 0.0f;
};

// AudioProcessor is abstract, so its pure virtual methods need bodies before the parameter state
// can have an owner. No audio runs through it.
class TestProcessor : public juce::AudioProcessor
{
public:
    TestProcessor()
        : AudioProcessor(BusesProperties())
    {
    }
    const juce::String getName() const override { return "Test"; }
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    using AudioProcessor::processBlock;
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}
};

juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // The skew of 0.3 makes the normalised value a power curve of the plain one, so a linear
    // conversion would be noticed.
    layout.add(std::make_unique<juce::AudioParameterFloat>(
        juce::ParameterID{"VCFFreq", 1}, "Cutoff",
        juce::NormalisableRange<float>(20.0f, 20000.0f, 0.0f, 0.3f), 1000.0f));
    layout.add(
        std::make_unique<juce::AudioParameterInt>(juce::ParameterID{"FilterType", 1}, "Type", 0, 2, 1));
    layout.add(std::make_unique<juce::AudioParameterBool>(juce::ParameterID{"Hold", 1}, "Hold", false));
    layout.add(std::make_unique<LooseParameter>("Steps", juce::NormalisableRange<float>(0.0f, 10.0f, 2.0f)));
    return layout;
}

struct ParameterFixture
{
    // The order of the members matters: the parameter state refers to the processor and the undo
    // manager, so both must be built before it and destroyed after it.
    TestProcessor processor;
    juce::UndoManager undo;
    juce::AudioProcessorValueTreeState parameters{processor, &undo, "parameter_data", makeLayout()};
};

// An ID that is not in the tree reads as 0.0, so a check against 0 could not tell a missing
// parameter from a real zero. The values expected below are all above 0.
double valueOf(const juce::ValueTree& data, const juce::String& id)
{
    return data.getChildWithProperty(PatchIds::id, id)[PatchIds::value];
}
} // namespace

TEST(PatchTrees, NewPatchHasDefaultMetadataAndFourNamedMacros)
{
    const auto metadata = PatchTrees::createDefaultMetadata();
    EXPECT_EQ(metadata.getType(), PatchIds::metadata);
    EXPECT_EQ(propertyNames(metadata), (juce::StringArray{"name", "author", "collection", "notes", "category",
                                                          "types", "timbres", "favourite", "instrument"}));
    for (auto empty : {"name", "author", "collection", "notes", "category", "types", "timbres"})
        EXPECT_EQ(metadata[empty], juce::var(juce::String())) << empty;
    EXPECT_EQ(metadata[PatchIds::favourite], juce::var("0"));
    EXPECT_EQ(metadata[PatchIds::instrument], juce::var("Zorvan3"));

    const auto patch = PatchTrees::createEmptyPatchTree();
    EXPECT_EQ(patch.getType(), PatchIds::patch);
    // Stops the test here on a wrong count, since the checks below reach the children by index.
    ASSERT_EQ(patch.getNumChildren(), 3);
    EXPECT_TRUE(patch.getChild(0).isEquivalentTo(metadata));
    EXPECT_EQ(patch.getChild(1).getType(), PatchIds::parameter_data);
    EXPECT_EQ(patch.getChild(1).getNumChildren(), 0);

    const auto macros = patch.getChild(2);
    EXPECT_EQ(macros.getType(), PatchIds::macro_data);
    ASSERT_EQ(macros.getNumChildren(), 4);
    for (int n = 1; n <= 4; ++n)
    {
        EXPECT_EQ(macros.getChild(n - 1).getType().toString(), "macro" + juce::String(n));
        EXPECT_EQ(macros.getChild(n - 1)[PatchIds::name].toString(), "Macro " + juce::String(n));
    }
}

TEST(PatchTrees, SaveFormInputIsMergedIntoMetadata)
{
    auto patch = PatchTrees::createEmptyPatchTree();
    // A ValueTree is a handle to shared data, so edits made through this one land in the patch,
    // and the merged result can be read back through it.
    auto metadata = patch.getChildWithName(PatchIds::metadata);
    metadata.setProperty(PatchIds::author, "Tester", nullptr);
    metadata.setProperty(PatchIds::timbres, "Old,", nullptr);

    juce::ValueTree input{"input"};
    input.setProperty("name", "Glass Pad", nullptr);
    input.setProperty("author", "", nullptr);
    // Given as an integer on purpose: the metadata must end up holding it as text.
    input.setProperty("favourite", 1, nullptr);
    input.setProperty("path", "/elsewhere/Glass Pad.xml", nullptr);
    // The numbered tags have an empty one, a gap from 3 to 9 and a two-digit number, so joining
    // must not stop at the first hole or at ten tags.
    input.setProperty("types0", "Mono", nullptr);
    input.setProperty("types1", "", nullptr);
    input.setProperty("types2", "Osc Sync", nullptr);
    input.setProperty("types10", "Extra", nullptr);
    for (int i = 0; i < 10; ++i)
        input.setProperty("timbres" + juce::String(i), "", nullptr);
    input.setProperty("macro_label2", "Wobble", nullptr);
    input.setProperty("mood", "calm", nullptr);

    PatchTrees::parseUserInputtedMetadata(patch, input);

    EXPECT_EQ(metadata["name"], juce::var("Glass Pad"));
    // Each filled tag is followed by a comma, the last one too, and the empty types1 adds nothing.
    EXPECT_EQ(metadata["types"], juce::var("Mono,Osc Sync,Extra,"));
    EXPECT_EQ(metadata["timbres"], juce::var("Old,")) << "all-empty tags leave the old list";
    EXPECT_EQ(metadata["author"], juce::var("Tester")) << "empty input leaves the old value";
    // The type is checked separately because comparing juce::var values converts between types: an
    // integer 1 would also equal "1".
    EXPECT_TRUE(metadata["favourite"].isString());
    EXPECT_EQ(metadata["favourite"], juce::var("1"));
    EXPECT_FALSE(metadata.hasProperty(PatchIds::path));
    EXPECT_FALSE(metadata.hasProperty("types10")) << "every numbered tag is joined, none is an attribute";
    EXPECT_EQ(metadata["macro_label2"], juce::var("Wobble"));
    EXPECT_EQ(metadata["mood"], juce::var("calm"));

    // The numbered tags are also taken out of the caller's input tree, whether they were filled or
    // empty.
    for (int i = 0; i <= 10; ++i)
    {
        EXPECT_FALSE(input.hasProperty("types" + juce::String(i)));
        EXPECT_FALSE(input.hasProperty("timbres" + juce::String(i)));
    }
}

TEST(PatchTrees, ParameterDataIsNormalisedWithoutTouchingTheParameters)
{
    ParameterFixture f;
    f.parameters.getParameter("VCFFreq")->setValueNotifyingHost(
        f.parameters.getParameter("VCFFreq")->convertTo0to1(2000.0f));
    // Normalised 1.0 on the range 0 to 2 is the plain value 2, so the 1.0 expected below shows
    // that the value was converted.
    f.parameters.getParameter("FilterType")->setValueNotifyingHost(1.0f);
    f.parameters.getParameter("Hold")->setValueNotifyingHost(1.0f);
    // 5.2 lies between the steps 4 and 6: a host that sets it reads it back, and so must a project.
    f.parameters.getParameter("Steps")->setValueNotifyingHost(0.52f);
    // No parameter stands behind this entry, so there is no range to normalise it with.
    f.parameters.state.appendChild(juce::ValueTree{"PARAM", {{"id", "Ghost"}, {"value", 42.5}}}, nullptr);

    // copyState returns a deep copy, so this snapshot cannot change along with the live state.
    const auto before = f.parameters.copyState();
    const auto data = PatchTrees::getParameterData(f.parameters);

    EXPECT_EQ(data.getType().toString(), "parameter_data");
    // Worked through: (1980 / 19980) to the power 0.3 is about 0.4998, where a linear conversion
    // would give about 0.099.
    EXPECT_NEAR(valueOf(data, "VCFFreq"), std::pow((2000.0 - 20.0) / 19980.0, 0.3), 1e-5);
    EXPECT_DOUBLE_EQ(valueOf(data, "FilterType"), 1.0);
    EXPECT_DOUBLE_EQ(valueOf(data, "Hold"), 1.0);
    // Snapping would move 5.2 to the step 6 and give 0.6, far outside this tolerance.
    EXPECT_NEAR(valueOf(data, "Steps"), 0.52, 1e-6) << "the value as set, whatever the range's step";
    EXPECT_DOUBLE_EQ(valueOf(data, "Ghost"), 42.5) << "unknown IDs keep their value";
    EXPECT_TRUE(data.getChildWithProperty(PatchIds::id, "VCFFreq")[PatchIds::value].isDouble());

    EXPECT_TRUE(f.parameters.copyState().isEquivalentTo(before)) << "the parameter tree is not changed";
    // The live state must still hold the plain value, not the normalised one written to the patch
    // data.
    EXPECT_NEAR(valueOf(f.parameters.copyState(), "VCFFreq"), 2000.0, 0.01);
}
