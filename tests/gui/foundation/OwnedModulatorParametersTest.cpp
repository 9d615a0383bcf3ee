/*
 * Checks that clearing a list of owned modulator parameters deletes them and resets the list. Each
 * test parameter adds to a counter in its destructor, which shows that the objects themselves are
 * gone and not just their entries. A second clear shows that an empty list is accepted.
 */
#include "gui/foundation/OwnedModulatorParameters.h"

#include <gtest/gtest.h>

namespace
{
// Counts its own deletion.
class CountedSetting : public ModulatorParameterFloat
{
public:
    CountedSetting(const juce::String& id, int& deletionsToCount)
        : ModulatorParameterFloat(id, "VCF Cutoff", "LFO Depth", {0.0f, 1.0f}, 0.0f, {},
                                  juce::AudioProcessorParameter::genericParameter, {}, {})
        , deletions(deletionsToCount)
    {
    }
    ~CountedSetting() override { ++deletions; }

private:
    // Refers to the test's counter, which has to outlive the setting.
    int& deletions;
};
} // namespace

TEST(OwnedModulatorParameters, ClearingDeletesEverySettingAndEmptiesTheList)
{
    int deletions = 0;
    OwnedModulatorParameterList list;
    list.parameters.push_back(std::make_unique<CountedSetting>("aLfoDepth", deletions));
    list.parameters.push_back(std::make_unique<CountedSetting>("bLfoDepth", deletions));
    // The count is a field of its own and does not follow the vector, so it is set by hand here
    // and has to be reset by the clearing.
    list.count = 2;

    clearOwnedModulatorParameters(list);
    EXPECT_EQ(deletions, 2);
    EXPECT_TRUE(list.parameters.empty());
    EXPECT_EQ(list.count, 0);

    clearOwnedModulatorParameters(list); // an empty list stays empty
    EXPECT_EQ(deletions, 2);
    EXPECT_EQ(list.count, 0);
}
