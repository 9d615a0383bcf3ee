/*
 * Takes a full set of parameter values from one instrument host through a patch tree and a
 * temporary patch file into a second host, then compares the two hosts' states. The patch holds
 * values normalised to 0..1, while the final comparison uses the plain values in each copied
 * state.
 */
#include "patches/PatchTestHelpers.h"

#include "processor/ParameterLayoutTestHost.h"

#include <gtest/gtest.h>

// A patch saved from one instrument and loaded into another gives the second the same parameter values.
TEST(PatchParameterData, InstrumentsParametersSurviveAPatchFile)
{
    test::ParameterLayoutHost original;
    // The fixed seed gives the same values on every run, so a failure repeats.
    juce::Random random(7);
    for (auto* parameter : original.processor.getParameters())
        parameter->setValueNotifyingHost(random.nextFloat());

    auto patch = PatchTrees::createEmptyPatchTree();
    patch.getChildWithName(PatchIds::parameter_data)
        .copyPropertiesAndChildrenFrom(PatchTrees::getParameterData(*original.tree), nullptr);

    const auto data = patch.getChildWithName(PatchIds::parameter_data);
    // The exact count catches parameters lost on the way into the patch; adding one to the layout
    // changes it.
    EXPECT_EQ(data.getNumChildren(), 1090);
    for (const auto& child : data)
    {
        const double value = child[PatchIds::value];
        EXPECT_TRUE(value >= 0.0 && value <= 1.0) << child[PatchIds::id].toString() << " " << value;
    }

    test::TempFolder temp;
    const auto file = temp / "Random.xml";
    ASSERT_TRUE(PatchFileIO::writePatchFile(patch, file));
    const auto loaded = PatchFileIO::readPatchTree(file);
    ASSERT_TRUE(loaded.isValid());

    test::ParameterLayoutHost restored;
    for (const auto& child : loaded.getChildWithName(PatchIds::parameter_data))
        if (auto* parameter = restored.tree->getParameter(child[PatchIds::id].toString()))
            parameter->setValueNotifyingHost(static_cast<float>(static_cast<double>(child[PatchIds::value])));

    const auto before = original.tree->copyState();
    const auto after = restored.tree->copyState();
    ASSERT_EQ(before.getNumChildren(), after.getNumChildren());
    for (const auto& expected : before)
    {
        const auto id = expected[PatchIds::id].toString();
        const auto& range = original.parameter(id).getNormalisableRange();
        // The tolerance scales with the parameter's span, because the plain values have passed
        // through normalised floats: a span of 19980 allows about 0.2.
        const double tolerance = 1e-5 * (range.end - range.start);
        EXPECT_NEAR(static_cast<double>(after.getChildWithProperty(PatchIds::id, id)[PatchIds::value]),
                    static_cast<double>(expected[PatchIds::value]), tolerance)
            << id;
    }
}
