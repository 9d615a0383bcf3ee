/*
 * Checks how macro controls move other parameters: the limits on a mapping's amount, undo, saving
 * and restoring, and the offsets that reach the bound handles. Tests of the mapping data need only
 * a rig; those that check delivered values build a scene on it, change parameters through the rig
 * and call settle() before reading deliveredNormalised(). Amounts and offsets are normalised, so
 * without velocity a target is expected at its own value plus macro value times amount, held to
 * 0..1. Each test builds a fresh rig, so no mapping carries over to the next.
 */
#include "MacroScene.h"
#include "processor/MacroListener.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <thread>

namespace
{
// Builds one macro's state in the layout setMacroState() reads: the tree's type is the macro's ID,
// "name" is a property, and each mapping is a child with "id" and "amount". It goes round
// addMapping(), so a test can also build states that addMapping() would not produce, such as two
// entries for one target.
juce::ValueTree mappingTree(const juce::String& macroID, const juce::String& name,
                            std::initializer_list<std::pair<const char*, double>> mappings)
{
    juce::ValueTree tree{juce::Identifier(macroID)};
    tree.setProperty("name", name, nullptr);
    for (const auto& [id, amount] : mappings)
    {
        juce::ValueTree mapping("Mapping");
        mapping.setProperty("id", juce::String(id), nullptr);
        mapping.setProperty("amount", amount, nullptr);
        tree.appendChild(mapping, nullptr);
    }
    return tree;
}

struct AmountCase
{
    const char* target;
    float targetValue; // normalised
    float requested;
    // What must be read back after limiting to the room left around the target, from -targetValue
    // to 1 - targetValue. At 0.8 that is -0.8..0.2, so a request of 0.5 is stored as 0.2.
    float stored;
};

class MappingAmounts : public ::testing::TestWithParam<AmountCase>
{
};

TEST_P(MappingAmounts, AreLimitedSoTheTargetStaysInItsRange)
{
    const auto c = GetParam();
    test::ParameterRig rig;
    // The stored amount depends on where the target stands, so its value must be in place before
    // the amount is set.
    rig.set(c.target, c.targetValue);
    auto& macro = rig.macro(0);
    // An amount for an unmapped target is dropped, so the mapping has to exist first; it starts at
    // amount 0.
    macro.addMapping(c.target);
    macro.setMappingAmount(c.target, c.requested);
    EXPECT_NEAR(macro.getMappingAmount(c.target), c.stored, 1.0e-6f);
}

INSTANTIATE_TEST_SUITE_P(Macros, MappingAmounts,
                         ::testing::Values(AmountCase{"level", 0.8f, 0.5f, 0.2f},   // up to the end
                                           AmountCase{"level", 0.8f, -1.0f, -0.8f}, // down to the start
                                           AmountCase{"level", 0.5f, 0.3f, 0.3f},   // inside: kept
                                           AmountCase{"level", 0.0f, -0.4f, 0.0f}));

// An amount for a whole-number target is rounded to a multiple of one step, here 1/24. 0.1 asks
// for 2.4 steps and stores 2, -0.49 asks for -11.76 and stores -12, and 0.02 asks for 0.48 and
// stores 0. With the target in the middle there is room for 12 steps either way, so only the
// rounding acts.
TEST(Macros, WholeStepTargetsStoreAWholeNumberOfSteps)
{
    test::ParameterRig rig;
    auto& macro = rig.macro(1);
    macro.addMapping("semis"); // -12..12 in 24 steps, at 0
    const auto& range = rig.param("semis").getNormalisableRange();
    const float stepsInRange = range.end - range.start;

    for (float requested : {0.1f, -0.1f, 0.33f, -0.49f, 0.02f})
    {
        macro.setMappingAmount("semis", requested);
        const float steps = macro.getMappingAmount("semis") * stepsInRange;
        EXPECT_NEAR(steps, std::round(steps), 1.0e-4f) << requested;
        EXPECT_NEAR(steps, requested * stepsInRange, 0.5f + 1.0e-4f) << requested; // the nearest step
        // A request of less than half a step is stored as zero, which has no sign to compare.
        if (std::round(steps) != 0.0f)
        {
            EXPECT_EQ(steps < 0.0f, requested < 0.0f) << requested;
        }
    }
}

TEST(Macros, OneMappingPerTargetAndNothingWrittenWithoutOne)
{
    test::ParameterRig rig;
    auto& macro = rig.macro(0);
    macro.addMapping("level");
    macro.addMapping("level");
    EXPECT_EQ(macro.getMappings().getNumChildren(), 1);

    // Neither call may create a mapping as a side effect: the amount reads 0, getMapping() gives
    // an invalid tree and the count of children stays at 1.
    macro.setMappingAmount("cutoff", 0.5f); // not mapped
    macro.removeMapping("cutoff");
    EXPECT_EQ(macro.getMappingAmount("cutoff"), 0.0f);
    EXPECT_FALSE(macro.getMapping("cutoff").isValid());
    EXPECT_EQ(macro.getMappings().getNumChildren(), 1);

    macro.removeMapping("level");
    EXPECT_EQ(macro.getMappings().getNumChildren(), 0);
}

// One undo() must bring back the whole removal, which both resets the amount and deletes the
// child, so these two edits belong to one transaction. The earlier edits must stay outside it: if
// they were undone as well, no mapping would be left and the amount would read 0.
TEST(Macros, MappingEditsAreUndoable)
{
    test::ParameterRig rig;
    auto& macro = rig.macro(0);
    macro.addMapping("level");
    macro.setMappingAmount("level", 0.25f);
    macro.removeMapping("level");
    ASSERT_FALSE(macro.getMapping("level").isValid());

    rig.undoManager.undo(); // the removal, including its reset of the amount
    EXPECT_NEAR(macro.getMappingAmount("level"), 0.25f, 1.0e-6f);
}

// The names come out of order and for two macros only, so a lookup by child index would give
// "Third" to the first macro. Only the name is taken from the tree; existing mappings and the
// default names of the other macros stay.
TEST(Macros, NamesFromAPatchAreTakenByMacroIdAndAMissingMacroKeepsItsName)
{
    test::ParameterRig rig;
    rig.macro(1).addMapping("level");
    juce::ValueTree names{"macro_data"};
    names.appendChild(juce::ValueTree{"macro3", {{"name", "Third"}}}, nullptr);
    names.appendChild(juce::ValueTree{"macro1", {{"name", "First"}}}, nullptr);

    rig.macros->updateMacroProperties(names);
    EXPECT_EQ(rig.macro(0).getMappings()["name"].toString(), "First");
    EXPECT_EQ(rig.macro(1).getMappings()["name"].toString(), "Macro 2");
    EXPECT_EQ(rig.macro(1).getMappings().getNumChildren(), 1) << "the mappings stay";
    EXPECT_EQ(rig.macro(2).getMappings()["name"].toString(), "Third");
    EXPECT_EQ(rig.macro(3).getMappings()["name"].toString(), "Macro 4");
}

TEST(Macros, MacroStateRoundTripsAndMissingMacrosKeepTheirMappings)
{
    test::ParameterRig rig;
    rig.macro(0).addMapping("level");
    rig.macro(0).setMappingAmount("level", 0.5f);
    rig.macro(0).addMapping("cutoff");
    rig.macro(2).addMapping("semis");
    rig.macro(2).setMappingAmount("semis", -0.25f);
    // getMappings() hands out the live tree, so a name written here becomes part of the macro's
    // state without an undo step.
    rig.macro(2).getMappings().setProperty("name", "Sweep", nullptr);

    // The comparisons below need this state to be separate from the live trees; otherwise
    // clearAllMappings() would empty it too and there would be nothing to restore.
    const auto saved = rig.macros->getMacroState();
    ASSERT_TRUE(saved.hasType("macro_data"));
    ASSERT_EQ(saved.getNumChildren(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(saved.getChild(i).hasType(juce::Identifier("macro" + juce::String(i + 1))));

    // Clearing also puts the default names back, so the restore has to bring back both mappings
    // and names.
    rig.macros->clearAllMappings();
    EXPECT_EQ(rig.macro(0).getMappings().getNumChildren(), 0);
    EXPECT_EQ(rig.macro(2).getMappings()["name"].toString(), "Macro 3");

    rig.macros->setMacroState(saved);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(rig.macro(i).getMappings().isEquivalentTo(saved.getChild(i))) << i;

    // A state that only speaks of macro 2 leaves the others as they are.
    juce::ValueTree partial("macro_data");
    partial.appendChild(mappingTree("macro2", "Two", {{"level", 0.1}}), nullptr);
    rig.macros->setMacroState(partial);
    EXPECT_TRUE(rig.macro(0).getMappings().isEquivalentTo(saved.getChild(0)));
    EXPECT_NEAR(rig.macro(1).getMappingAmount("level"), 0.1f, 1.0e-6f);
    // "level" is now mapped by the first and the second macro, and the search returns the one with
    // the lower index.
    EXPECT_EQ(rig.macros->findMacroForParameter("level"), &rig.macro(0));
    EXPECT_EQ(rig.macros->findMacroForParameter("semis"), &rig.macro(2));
    EXPECT_EQ(rig.macros->findMacroForParameter("coarse"), nullptr);
}

// setMappingAmountForParameter() finds the macro by its target and turns plain units into a
// normalised amount, by two rules. For a range that starts below zero the amount is divided by the
// width: 3 semitones give 3 / 24 = 0.125, while the position of +3 would be 15 / 24 = 0.625.
// Otherwise the position is used: in 16..16000, 8008 gives 7992 / 15984 = 0.5.
TEST(Macros, AmountsInTheTargetsOwnUnits)
{
    test::ParameterRig rig;
    rig.macro(0).addMapping("semis");
    rig.macro(3).addMapping("cutoff");
    // From the middle there is room for 12 semitones either way, so the limit leaves the 3 alone.
    rig.set("semis", 0.5f); // 0 semitones

    rig.macros->setMappingAmountForParameter("semis", 3.0f); // a range below zero: a share of its width
    EXPECT_NEAR(rig.macro(0).getMappingAmount("semis"), 3.0f / 24.0f, 1.0e-6f);

    rig.macros->setMappingAmountForParameter("cutoff", 8008.0f); // otherwise the value's position
    EXPECT_NEAR(rig.macro(3).getMappingAmount("cutoff"), 0.5f, 1.0e-5f);

    rig.macros->setMappingAmountForParameter("level", 0.5f); // no macro maps it: nothing happens
    EXPECT_FALSE(rig.macro(0).getMapping("level").isValid());
}

TEST(Macros, MacroMovesItsTargetsByValueTimesAmount)
{
    test::ParameterRig rig;
    test::MacroScene scene(rig, 1);
    rig.set("level", 0.3f);
    rig.macro(0).addMapping("level");
    rig.macro(0).setMappingAmount("level", 0.4f);

    // Half of the amount 0.4 gives an offset of 0.2 on top of the target's own 0.3.
    rig.set("macro1", 0.5f);
    scene.settle();
    EXPECT_NEAR(scene.deliveredNormalised("level"), 0.3f + 0.2f, 1.0e-5f);

    // At 0 the macro must still pass on its offset of 0, or the target would keep the 0.2 from
    // before.
    rig.set("macro1", 0.0f);
    scene.settle();
    EXPECT_NEAR(scene.deliveredNormalised("level"), 0.3f, 1.0e-5f);
}

// One control on two macros: each macro's share counts, whichever moved last.
TEST(Macros, TwoMacrosOnOneTargetAddTheirOffsets)
{
    // A single offset shared by both macros would hold just the last mover's share, 0.3 or 0.2
    // depending on the order, so both orders are run.
    for (const bool firstMovesFirst : {true, false})
    {
        SCOPED_TRACE(firstMovesFirst ? "macro1 first" : "macro2 first");
        test::ParameterRig rig;
        test::MacroScene scene(rig, 1);
        rig.set("level", 0.2f);
        rig.macro(0).addMapping("level");
        rig.macro(0).setMappingAmount("level", 0.3f);
        rig.macro(1).addMapping("level");
        rig.macro(1).setMappingAmount("level", 0.2f);
        scene.settle();

        for (const auto* id :
             firstMovesFirst ? std::array{"macro1", "macro2"} : std::array{"macro2", "macro1"})
        {
            rig.set(id, 1.0f);
            scene.settle();
        }
        EXPECT_NEAR(scene.deliveredNormalised("level"), 0.2f + 0.3f + 0.2f, 1.0e-5f);

        // Only the first macro's 0.3 may go; the second one is still at 1 and keeps adding its
        // 0.2.
        rig.set("macro1", 0.0f);
        scene.settle();
        EXPECT_NEAR(scene.deliveredNormalised("level"), 0.2f + 0.2f, 1.0e-5f);

        // Together they are still held to the range.
        rig.set("macro1", 1.0f);
        // 0.7 + 0.3 + 0.2 makes 1.2. The amounts were limited when the target stood at 0.2, so the
        // sum needs a limit of its own.
        rig.set("level", 0.7f);
        scene.settle();
        EXPECT_NEAR(scene.deliveredNormalised("level"), 1.0f, 1.0e-5f);
    }
}

TEST(Macros, RemovingAMappingReturnsTheTargetToItsOwnValue)
{
    test::ParameterRig rig;
    test::MacroScene scene(rig, 1);
    rig.set("level", 0.2f);
    rig.macro(0).addMapping("level");
    rig.macro(0).setMappingAmount("level", 0.3f);
    rig.set("macro1", 1.0f);
    scene.settle();
    ASSERT_NEAR(scene.deliveredNormalised("level"), 0.5f, 1.0e-5f);

    // The macro stays at 1, so the fall from 0.5 to 0.2 has to come from the removal itself and
    // not from a move of the macro.
    rig.macro(0).removeMapping("level");
    scene.settle();
    EXPECT_NEAR(scene.deliveredNormalised("level"), 0.2f, 1.0e-5f);
    // An exact zero is asked for, since a rounding remainder would go on shifting the target with
    // no mapping left to correct it.
    EXPECT_EQ(scene.target("level").getMacroOffset(), 0.0f);
}

// The macro stays at 1 through the load. The new state does not mention "level" or "cutoff", so
// nothing after clearAllMappings() would take their offsets away. "semis" must move without a turn
// of the macro: 0.5 + 1.0 * 0.25 = 0.75.
TEST(Macros, LoadingOtherMappingsClearsTheOldOffsetsFirst)
{
    test::ParameterRig rig;
    test::MacroScene scene(rig, 1);
    rig.set("level", 0.1f);
    rig.set("cutoff", 0.1f);
    rig.set("semis", 0.5f);
    rig.macro(0).addMapping("level");
    rig.macro(0).setMappingAmount("level", 0.5f);
    rig.macro(0).addMapping("cutoff");
    rig.macro(0).setMappingAmount("cutoff", 0.5f);
    rig.set("macro1", 1.0f);
    scene.settle();
    ASSERT_NEAR(scene.deliveredNormalised("level"), 0.6f, 1.0e-5f);

    // A patch load: mappings cleared, then the patch's "macro_data".
    rig.macros->clearAllMappings();
    juce::ValueTree patch("macro_data");
    patch.appendChild(mappingTree("macro1", "Macro 1", {{"semis", 0.25}}), nullptr);
    rig.macros->setMacroState(patch);
    scene.settle();

    EXPECT_NEAR(scene.deliveredNormalised("level"), 0.1f, 1.0e-5f);
    EXPECT_NEAR(scene.deliveredNormalised("cutoff"), 0.1f, 1.0e-4f);
    EXPECT_NEAR(scene.deliveredNormalised("semis"), 0.75f, 1.0e-5f);
}

// "level" stands after the two entries that cannot be applied, so they must be passed over without
// ending the walk through the mappings. The first "level" entry gives 0.25; using the last would
// give 0.75 and adding both 1.0.
TEST(Macros, MappingsWithoutAHandleOrListedTwiceAreHarmless)
{
    test::ParameterRig rig;
    test::MacroScene scene(rig, 1);
    rig.set("level", 0.0f);
    juce::ValueTree state("macro_data");
    state.appendChild(mappingTree("macro1", "Macro 1",
                                  {{"nowhere", 0.5}, // no such parameter
                                   {"coarse", 0.5},  // a parameter without a registered handle
                                   {"level", 0.25},
                                   {"level", 0.75}}), // listed twice: the first one counts
                      nullptr);
    rig.macros->setMacroState(state);
    rig.set("macro1", 1.0f);
    scene.settle();
    EXPECT_NEAR(scene.deliveredNormalised("level"), 0.25f, 1.0e-5f);
}

TEST(Macros, PerVoiceTargetsFollowEachVoicesVelocity)
{
    test::ParameterRig rig;
    test::MacroScene scene(rig, 16);
    rig.set("level", 0.0f);
    rig.macro(0).addMapping("level");
    rig.macro(0).setMappingAmount("level", 0.5f);
    rig.set("macro1", 0.2f);
    scene.settle();

    {
        // The scope marks this thread as the audio thread and ends with the braces, before
        // settle() runs.
        const AudioThread::Scope audio;
        for (int v = 0; v < 16; ++v)
        {
            auto& macro = *scene.voices[static_cast<size_t>(v)]->macro;
            macro.setVelocityAmount(1.0f);
            macro.setVelocityValue(static_cast<float>(v) / 30.0f);
            // The offset is worked out from both velocity settings, so this comes after them.
            macro.applyMappings();
        }
    }
    scene.settle();

    for (int v = 0; v < 16; ++v)
        EXPECT_NEAR(scene.deliveredNormalised("level", v), (0.2f + static_cast<float>(v) / 30.0f) * 0.5f,
                    1.0e-5f)
            << "voice " << v;
}

TEST(Macros, MacroResendsItsValueWhenItsMappingsChange)
{
    test::ParameterRig rig;
    struct Counter : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged(int, float v) override
        {
            ++calls;
            last = v;
        }
        void parameterGestureChanged(int, bool) override {}
        int calls = 0;
        float last = -1.0f;
    } counter;
    auto& macro = rig.macro(0);
    rig.set("macro1", 0.75f);
    // Added after the macro was set to 0.75, so that change is not counted.
    macro.addListener(&counter);

    macro.addMapping("level"); // amount 0: no resend
    EXPECT_EQ(counter.calls, 0);
    // The macro's value does not change here, yet its listeners must hear it again so that the
    // offset follows the new amount.
    macro.setMappingAmount("level", 0.1f);
    EXPECT_EQ(counter.calls, 1);
    EXPECT_EQ(counter.last, 0.75f);
    // The counter is destroyed before the rig, so the macro must not keep a pointer to it.
    macro.removeListener(&counter);
}

TEST(Macros, MacroListenerReportsItsTargetsMapping)
{
    test::ParameterRig rig;
    auto& macro = rig.macro(0);
    Tarvik::MacroListener listener;
    std::vector<std::pair<float, bool>> reports;
    listener.setTargetID("level");
    listener.setCallback([&](float amount, bool mapped) { reports.emplace_back(amount, mapped); });

    // Attaching the tree reports the present state at once, which is the first {0, false} expected
    // below. The target and the callback are therefore set before it.
    listener.setMappingsTree(&macro.getMappings());
    macro.addMapping("cutoff"); // another target: not reported
    macro.addMapping("level");
    rig.set("level", 0.5f);
    macro.setMappingAmount("level", 0.25f);
    // The removal makes two reports: the amount is reset while the mapping still exists, giving
    // {0, true}, and then the mapping goes, giving {0, false}.
    macro.removeMapping("level");

    const std::vector<std::pair<float, bool>> expected{
        {0.0f, false}, {0.0f, true}, {0.25f, true}, {0.0f, true}, {0.0f, false}};
    EXPECT_EQ(reports, expected);

    // A state restored on another thread is reported on the message thread.
    reports.clear();
    std::thread restore(
        [&]
        {
            juce::ValueTree state("macro_data");
            state.appendChild(mappingTree("macro1", "Macro 1", {{"level", 0.5}}), nullptr);
            rig.macros->setMacroState(state);
        });
    restore.join();
    // The restore is finished, but this thread has not run its message loop since, so the report
    // is still waiting until pumpUntil() lets it through.
    EXPECT_TRUE(reports.empty());
    ASSERT_TRUE(test::pumpUntil([&] { return !reports.empty(); }));
    // Only the last report is fixed; how many come before it during a restore is left open.
    EXPECT_EQ(reports.back(), std::make_pair(0.5f, true));
}
} // namespace
