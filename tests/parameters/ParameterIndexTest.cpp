#include "parameters/ParameterIDs.h"
#include "parameters/ParameterIndex.h"
#include "processor/ParameterLayoutTestHost.h"

#include <gtest/gtest.h>

namespace
{
// Over the instrument's whole layout, the index finds what the tree finds, for every ID and for every XMod
// setting's ID built from its parameter and suffix, and nothing for an ID the tree does not hold.
TEST(ParameterIndex, FindsWhatTheTreeFindsForEveryParameterAndSetting)
{
    const test::ParameterLayoutHost host;
    const ParameterIndex index(*host.tree);
    const auto suffixes = XModSuffixes::getAll();
    int modulatable = 0;

    for (auto* parameter : host.processor.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter&>(*parameter).paramID;
        ASSERT_EQ(index.find(id), host.tree->getParameter(id)) << id;

        ParameterIndex::XModSettings scratch{};
        const auto& settings = index.findXModSettings(id, scratch);
        modulatable += settings[0] != nullptr ? 1 : 0;
        for (int i = 0; i < suffixes.size(); ++i)
            ASSERT_EQ(settings[static_cast<size_t>(i)], host.tree->getParameter(id + suffixes[i]))
                << id << suffixes[i];
    }
    EXPECT_GT(modulatable, 0);

    for (const juce::String missing : {"", "vcffreq", "VCFFreq ", "NoSuchParameter", "LfoRate"})
    {
        EXPECT_EQ(index.find(missing), nullptr) << missing;
        ParameterIndex::XModSettings scratch{};
        for (auto* setting : index.findXModSettings(missing, scratch))
            EXPECT_EQ(setting, nullptr) << missing;
    }
}

// A processor's parameter the tree does not manage is not found through the index either.
TEST(ParameterIndex, LeavesOutParametersTheTreeDoesNotHold)
{
    test::ParameterLayoutHost host;
    auto* outside =
        new juce::AudioParameterFloat(juce::ParameterID{"Outside", 1}, "Outside", 0.0f, 1.0f, 0.5f);
    host.processor.addParameter(outside);
    const ParameterIndex index(*host.tree);
    EXPECT_EQ(index.find("Outside"), nullptr);
    EXPECT_EQ(index.find(ParamIDs::VCFFreq), host.tree->getParameter(ParamIDs::VCFFreq));
}
} // namespace
