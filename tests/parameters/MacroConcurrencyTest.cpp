/*
 * Runs three threads against one macro manager to check that mappings can be changed while they
 * are applied and saved. The test's own thread makes the changes in 300 rounds; the other two loop
 * until a shared flag is cleared. During the race the saved states are checked for their form
 * alone. Exact offsets are compared after both threads have been joined and the ramps have run
 * out.
 */
#include "MacroScene.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// The message thread remaps macro 1 over and over while the audio thread moves the macro and applies its
// mappings, and a host thread saves the macro state. At the end the targets carry exactly the offsets of the
// last mappings.
TEST(MacroConcurrency, RemappingWhileTheAudioThreadAppliesMappings)
{
    test::ParameterRig rig;
    test::MacroScene scene(rig, 16);
    auto& macro = rig.macro(0);
    rig.set("level", 0.25f);
    rig.set("cutoff", 0.5f);
    rig.set("semis", 0.5f);

    std::atomic<bool> running{true};
    std::thread audio(
        [&]
        {
            const AudioThread::Scope scope;
            // The fixed seed repeats the macro values from run to run; the order in which the
            // threads meet still varies.
            juce::Random random(7);
            while (running.load())
            {
                rig.set("macro1", random.nextFloat() * 0.5f);
                for (auto& voice : scene.voices)
                {
                    voice->owner->processQueuedParameters(32);
                    voice->owner->updateParameters(32);
                }
                std::this_thread::yield();
            }
        });

    // Failures are counted here and checked once after the join.
    std::atomic<int> invalidSaves{0};
    std::thread saver(
        [&]
        {
            while (running.load())
            {
                const auto state = rig.macros->getMacroState();
                const auto first = state.getChildWithName("macro1");
                // Four macros are expected in a saved state even though the restored state below
                // holds "macro1" alone.
                if (state.getNumChildren() != 4 || !first.isValid() || first["name"].toString().isEmpty())
                    invalidSaves.fetch_add(1);
                for (const auto& mapping : first)
                    if (!mapping.hasType("Mapping") || mapping["id"].toString().isEmpty())
                        invalidSaves.fetch_add(1);
                std::this_thread::yield();
            }
        });

    const juce::ValueTree restored = [&]
    {
        juce::ValueTree state("macro_data");
        juce::ValueTree tree("macro1");
        tree.setProperty("name", "Restored", nullptr);
        for (const char* id : {"cutoff", "semis"})
        {
            juce::ValueTree mapping("Mapping");
            mapping.setProperty("id", juce::String(id), nullptr);
            mapping.setProperty("amount", 0.3, nullptr);
            tree.appendChild(mapping, nullptr);
        }
        state.appendChild(tree, nullptr);
        return state;
    }();

    for (int round = 0; round < 300; ++round)
    {
        macro.addMapping("level");
        macro.setMappingAmount("level", 0.5f);
        macro.addMapping("cutoff");
        macro.setMappingAmount("cutoff", -0.4f);
        macro.removeMapping("level");
        rig.macros->clearAllMappings();
        rig.macros->setMacroState(restored);
        // The restore just before mapped "semis" again, so this changes an existing amount, going
        // through 0 to 0.4.
        macro.setMappingAmount("semis", 0.1f * static_cast<float>(round % 5));
    }
    // Finish on a known set: only "level", amount 0.5.
    rig.macros->clearAllMappings();
    macro.addMapping("level");
    macro.setMappingAmount("level", 0.5f);

    // Must come before the joins, as both loops run until they see it.
    running = false;
    audio.join();
    saver.join();

    // The audio thread has ended, so nothing else moves the macro now.
    rig.set("macro1", 0.4f);
    scene.settle();

    EXPECT_EQ(invalidSaves.load(), 0);
    for (int v = 0; v < 16; ++v)
    {
        // Macro value times amount: 0.4 * 0.5 = 0.2.
        EXPECT_NEAR(scene.target("level", v).getMacroOffset(), 0.2f, 1.0e-5f) << v;
        // Exactly zero: a removed mapping must leave no remainder behind.
        EXPECT_EQ(scene.target("cutoff", v).getMacroOffset(), 0.0f) << v;
        EXPECT_EQ(scene.target("semis", v).getMacroOffset(), 0.0f) << v;
        // The base value of 0.25 plus the offset of 0.2.
        EXPECT_NEAR(scene.deliveredNormalised("level", v), 0.45f, 1.0e-5f) << v;
    }
}
} // namespace
