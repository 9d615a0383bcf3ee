/*
 * Checks that parameter delivery and macro mapping neither allocate nor free memory while they run
 * as audio work. Each test builds its rig, owners and mappings first, then opens an allocation
 * guard around a loop of blocks and expects both of its counts to be zero. Inside the loop, queued
 * changes are processed before parameters are updated, and the host-style changes made at the end
 * of a block are left for the next one. The first test shows that the guard does count, without
 * which the zeros would prove nothing.
 */
#include "AllocationGuard.h"
#include "MacroScene.h"
#include "parameters/RampedQueueableParameter.h"
#include "parameters/StaticParameter.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
TEST(RealtimeAllocation, GuardSeesAnAllocation)
{
    test::AllocationGuard guard;
    // A plain new/delete pair may be optimised away; a direct call through a volatile pointer may not.
    void* volatile p = ::operator new(sizeof(int));
    ::operator delete(p);
    // Both counts are copied before the first check, so nothing the checks themselves do can enter
    // them.
    const auto allocations = guard.getCount();
    const auto frees = guard.getFreeCount();
    EXPECT_EQ(allocations, 1);
    EXPECT_EQ(frees, 1);
}

TEST(RealtimeAllocation, HandleDeliveryAllocatesNothing)
{
    test::ParameterRig rig;
    auto owner = rig.makeOwner();
    StaticParameter fixed;
    RampedParameter ramped;
    RampedQueueableParameter queueable;
    float sink = 0.0f;
    owner->initialiseParameter(
        fixed, [&](float v) { sink += v; }, "coarse");
    owner->initialiseParameter(
        ramped, [&](float v) { sink += v; }, "cutoff");
    owner->initialiseParameter(
        queueable, [&](float v) { sink += v; }, "level");

    // Changes from the message thread and from a host thread wait in the two queues.
    rig.set("coarse", 0.75f);
    rig.set("level", 0.5f);
    std::thread host(
        [&]
        {
            rig.set("coarse", 0.25f);
            rig.set("level", 1.0f);
            rig.set("cutoff", 1.0f);
        });
    host.join();

    auto& level = rig.param("level");
    auto& coarse = rig.param("coarse");
    // The parameters are looked up before this point and the guard is opened after the scope, so
    // neither the lookups nor opening the scope is counted.
    const AudioThread::Scope audio;
    test::AllocationGuard guard;
    for (int block = 0; block < 20; ++block)
    {
        owner->processQueuedParameters(64);
        owner->updateParameters(64);
        // Automation inside the audio callback.
        level.setValueNotifyingHost(static_cast<float>(block) / 20.0f);
        // Cycles through 0, 0.5 and 1, so the value differs from one block to the next.
        coarse.setValueNotifyingHost(static_cast<float>(block % 3) / 2.0f);
    }
    EXPECT_EQ(guard.getCount(), 0);
    EXPECT_EQ(guard.getFreeCount(), 0);
    // Shows that the callbacks did run; a loop that delivered nothing would also count zero
    // allocations.
    EXPECT_GT(sink, 0.0f);
}

TEST(RealtimeAllocation, MacroApplicationAllocatesNothing)
{
    test::ParameterRig rig;
    test::MacroScene scene(rig, 16);
    auto& macro = rig.macro(0);
    macro.addMapping("level");
    macro.setMappingAmount("level", 0.5f);
    macro.addMapping("cutoff");
    macro.setMappingAmount("cutoff", -0.5f);
    rig.set("cutoff", 1.0f);
    rig.set("macro1", 0.5f);

    auto& macroValue = rig.param("macro1");
    auto audioPass = [&]
    {
        const AudioThread::Scope audio;
        test::AllocationGuard guard;
        for (int block = 0; block < 12; ++block)
        {
            for (auto& voice : scene.voices)
            {
                voice->owner->processQueuedParameters(32);
                voice->owner->updateParameters(32);
                voice->macro->setVelocityAmount(0.5f);
                voice->macro->setVelocityValue(static_cast<float>(block) / 12.0f);
                voice->macro->applyMappings();
            }
            // The macro moved inside the audio callback.
            macroValue.setValueNotifyingHost(static_cast<float>(block) / 12.0f);
        }
        // The counts are read while the guard is still alive, and the checks run only after it has
        // gone.
        return std::make_pair(guard.getCount(), guard.getFreeCount());
    };

    EXPECT_EQ(audioPass(), std::make_pair(std::int64_t{0}, std::int64_t{0}));

    // New mappings arrive and old ones leave: taking them in still allocates and frees nothing.
    macro.removeMapping("cutoff");
    macro.addMapping("semis");
    macro.setMappingAmount("semis", 0.25f);
    EXPECT_EQ(audioPass(), std::make_pair(std::int64_t{0}, std::int64_t{0}));

    // The copy is taken after "cutoff" was removed and "semis" added, so restoring it must bring
    // back an offset for "semis" and leave "cutoff" at zero.
    juce::ValueTree state("macro_data");
    state.appendChild(macro.getMappingsCopy(), nullptr);
    rig.macros->clearAllMappings();
    rig.macros->setMacroState(state);
    EXPECT_EQ(audioPass(), std::make_pair(std::int64_t{0}, std::int64_t{0}));
    EXPECT_NE(scene.target("semis").getMacroOffset(), 0.0f);
    EXPECT_EQ(scene.target("cutoff").getMacroOffset(), 0.0f);
}
} // namespace
