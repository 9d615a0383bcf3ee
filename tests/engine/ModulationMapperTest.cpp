/*
 * Checks which destinations a ModulationMapper passes a source value to, in what order, and how
 * their amount parameters get bound. Destinations register an amount callback, an apply callback
 * and a parameter handle. The tests then move the amounts through the rig or host, run the owner's
 * updates where needed, send a source value and compare what the callbacks recorded.
 */
#include "engine/ModulationMapper.h"
#include "engine/XModParameter.h"
#include "engine/XModdedProcessor.h"
#include "parameters/MacroManager.h"
#include "parameters/ParameterRig.h"
#include "parameters/RampedParameter.h"
#include "parameters/RampedQueueableParameter.h"
#include "processor/ParameterLayoutTestHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Destinations named after the rig's parameters; their amounts are those parameters' values.
struct MapperScene
{
    MapperScene()
    {
        owner = rig.makeOwner();
        mapper = std::make_unique<ModulationMapper>(*owner);
        // Added out of name order on purpose.
        for (const char* name : {"level", "cutoff", "semis"})
        {
            // The callbacks run long after this loop iteration has ended, so each keeps its own
            // copy of the name.
            const std::string tag(name);
            mapper->addDestination(
                name, [this, tag](float a) { amounts.push_back(tag + "=" + std::to_string(a)); },
                [this, tag](float x) { applied.push_back(tag + ":" + std::to_string(x)); },
                std::make_unique<RampedParameter>());
        }
    }

    // Members are destroyed in reverse order, so the mapper goes before the owner it refers to,
    // and the owner before the rig that made it.
    test::ParameterRig rig;
    std::unique_ptr<test::TestOwner> owner;
    std::unique_ptr<ModulationMapper> mapper;
    std::vector<std::string> amounts;
    std::vector<std::string> applied;
};

TEST(ModulationMapper, SkipsDestinationsWithoutAmountAndVisitsTheRestByName)
{
    MapperScene scene;
    ASSERT_EQ(scene.mapper->getNumDestinations(), 3);
    // "cutoff" starts at 16, "level" and "semis" at 0.
    scene.mapper->setSourceValue(0.5f);
    // The callback receives the source value itself, not its product with the amount: 0.5 arrives
    // as 0.5 although the amount is 16.
    EXPECT_EQ(scene.applied, (std::vector<std::string>{"cutoff:0.500000"}));

    scene.rig.set("level", 1.0f);
    scene.rig.set("semis", 1.0f);
    // Each read moves an amount one ramp step; a ramp of four steps has left 0 after the first.
    scene.applied.clear();
    scene.mapper->setSourceValue(0.25f);
    EXPECT_EQ(scene.applied,
              (std::vector<std::string>{"cutoff:0.250000", "level:0.250000", "semis:0.250000"}));

    scene.applied.clear();
    // A reset sends 0 to each destination that has an amount, in the same name order.
    scene.mapper->resetDestinations();
    EXPECT_EQ(scene.applied,
              (std::vector<std::string>{"cutoff:0.000000", "level:0.000000", "semis:0.000000"}));
}

TEST(ModulationMapper, AmountHandlesAreBoundThroughTheOwner)
{
    MapperScene scene;
    EXPECT_EQ(scene.owner->getRegisteredParameters().size(), 3u);
    // Indices follow the order of addition, unlike the visits, which go by name.
    EXPECT_EQ(scene.mapper->getAmountParameter(0)->getParameterID(), "level");
    EXPECT_EQ(scene.mapper->getAmountParameter(1)->getParameterID(), "cutoff");

    scene.rig.set("semis", 1.0f);
    for (int i = 0; i < 4; ++i)
        scene.owner->updateParameters(32);
    // Calling back() on an empty vector is undefined, so the test has to stop here if no amount
    // arrived.
    ASSERT_FALSE(scene.amounts.empty());
    // The amount arrives in the parameter's own range: setting 1 ends at 12. Only the last value
    // counts, since earlier ones may lie on the ramp.
    EXPECT_EQ(scene.amounts.back(), "semis=12.000000");
}

TEST(ModulationMapper, XModAmountsComeWithTheirModulators)
{
    test::ParameterLayoutHost host;
    MacroManager macros(*host.tree);
    XModdedProcessor owner(*host.tree, 48000.0f, host.timeUnit, macros, nullptr);
    ModulationMapper mapper(owner);
    std::vector<float> applied;
    mapper.addDestination(
        ParamIDs::VCFATAmount, [](float) {}, [&](float x) { applied.push_back(x); },
        std::make_unique<XModParameter>(host.timeUnit, 100, 12, XModParameterType::Exponential));
    // This amount is never raised. The sign flip would make a wrong visit show up as -0.75.
    mapper.addDestination(
        ParamIDs::VCFModDepthATAmount, [](float) {}, [&](float x) { applied.push_back(-x); },
        std::make_unique<RampedQueueableParameter>());

    // The XMod amount is bound with its fourteen modulator settings; the other one alone.
    EXPECT_EQ(owner.getXModParameters().size(), 1u);
    EXPECT_EQ(owner.getRegisteredParameters().size(), 1u + 14u + 1u);
    ASSERT_NE(macros.getRegisteredHandles(ParamIDs::VCFATAmount), nullptr);

    auto& amount = host.parameter(ParamIDs::VCFATAmount);
    amount.setValueNotifyingHost(0.5f);
    // The amount must have left 0 before the source value is sent, or the destination would be
    // skipped.
    for (int pass = 0; pass < 8; ++pass)
        owner.processQueuedParameters(32);
    mapper.setSourceValue(0.75f);
    EXPECT_EQ(applied, (std::vector<float>{0.75f}));
}
} // namespace
