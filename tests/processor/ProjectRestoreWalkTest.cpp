#include "TestHelpers.h"
#include "PostedMessages.h"
#include "gui/editor/EditorFixture.h"
#include "gui/editor/XModFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <random>
#include <thread>
#include <vector>

// A project the host restores gives back every value it saved, exactly, whatever the host set meanwhile: a
// seeded walk of random values on every parameter, set as host automation sets them (on a thread of the
// host's), saved, other random values, the restore. The restore is made on the message thread or, as some
// hosts and validators do, on a thread of the host's; the editor is closed, or opened after the save as a
// user opens it (its tempo-synced controls then follow the tempo).
namespace
{
struct RestoreCase
{
    const char* name;
    bool onHostThread;
    bool editorOpen;
};

// ctest lists each case by its name.
void PrintTo(const RestoreCase& restoreCase, std::ostream* out)
{
    *out << restoreCase.name;
}

class ProjectRestoreWalk : public ::testing::TestWithParam<RestoreCase>
{
protected:
    static std::vector<float> randomValues(std::mt19937& random, int count)
    {
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::vector<float> values(static_cast<size_t>(count));
        for (auto& value : values)
            value = unit(random);
        return values;
    }

    // Every parameter set on a host thread; then the message thread catches up.
    void automate(const std::vector<float>& values)
    {
        std::thread host(
            [&]
            {
                const auto& parameters = f.processor.getParameters();
                for (int i = 0; i < parameters.size(); ++i)
                    parameters[i]->setValueNotifyingHost(values[static_cast<size_t>(i)]);
            });
        host.join();
        test::pumpPostedMessages();
    }

    std::vector<float> values()
    {
        std::vector<float> result;
        for (const auto* parameter : f.processor.getParameters())
            result.push_back(parameter->getValue());
        return result;
    }

    void restore(const juce::MemoryBlock& state, bool onHostThread)
    {
        const auto apply = [&]
        { f.processor.setStateInformation(state.getData(), static_cast<int>(state.getSize())); };
        if (onHostThread)
            std::thread(apply).join();
        else
            apply();
        ASSERT_TRUE(test::pumpUntil([this] { return !f.processor.isRestoringProject(); }));
        test::pumpPostedMessages();
    }

    test::BuiltArchiveForPanels archive;
    test::EditorFixture f;
};

TEST_P(ProjectRestoreWalk, EverySavedValueComesBackWhateverTheHostSetMeanwhile)
{
    const auto& restoreCase = GetParam();
    const auto& parameters = f.processor.getParameters();
    ASSERT_EQ(parameters.size(), 1090);

    const int walks = test::sanitizedBuild ? 1 : 3;
    for (int seed = 1; seed <= walks; ++seed)
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(static_cast<std::mt19937::result_type>(seed));

        automate(randomValues(random, parameters.size()));
        const auto saved = values();
        juce::MemoryBlock state;
        f.processor.getStateInformation(state);

        if (restoreCase.editorOpen)
        {
            f.open();
            test::pumpPostedMessages();
        }
        automate(randomValues(random, parameters.size()));
        restore(state, restoreCase.onHostThread);

        const auto restored = values();
        int missed = 0;
        for (int i = 0; i < parameters.size(); ++i)
            if (restored[static_cast<size_t>(i)] != saved[static_cast<size_t>(i)] && ++missed <= 10)
                ADD_FAILURE() << parameters[i]->getName(64) << ": saved " << saved[static_cast<size_t>(i)]
                              << ", restored " << restored[static_cast<size_t>(i)];
        EXPECT_EQ(missed, 0);

        f.editor.reset();
        test::pumpMessages(10);
    }
}

INSTANTIATE_TEST_SUITE_P(Restores, ProjectRestoreWalk,
                         ::testing::Values(RestoreCase{"OnTheMessageThread", false, false},
                                           RestoreCase{"OnAHostThread", true, false},
                                           RestoreCase{"OnTheMessageThreadWithTheEditorOpen", false, true},
                                           RestoreCase{"OnAHostThreadWithTheEditorOpen", true, true}),
                         [](const ::testing::TestParamInfo<RestoreCase>& restoreCase)
                         { return std::string(restoreCase.param.name); });
} // namespace
