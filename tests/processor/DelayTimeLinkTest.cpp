#include "TestHelpers.h"
#include "patches/PatchIdentifiers.h"
#include "processor/ProcessorFolders.h"
#include "processor/Zorvan3AudioProcessor.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
class DelayTimeLinkTest : public ::testing::Test
{
protected:
    juce::RangedAudioParameter& p(const juce::String& id)
    {
        return *processor.getParameterTree().getParameter(id);
    }
    // The link copies on the message thread: each change is followed by a turn of the message loop.
    void set(const juce::String& id, float normalised)
    {
        p(id).setValueNotifyingHost(normalised);
        test::pumpMessages(2);
    }
    float get(const juce::String& id) { return p(id).getValue(); }

    // A patch that sets only the delay's link and times.
    juce::ValueTree patchWith(float sync, float left, float right)
    {
        auto patch = TKJuce_UniversalPatchManager::createEmptyPatchTree();
        auto data = patch.getOrCreateChildWithName(PatchIds::parameter_data, nullptr);
        for (auto [id, value] :
             {std::pair{"DelayTimeSync", sync}, {"DelayTimeL", left}, {"DelayTimeR", right}})
            data.appendChild(juce::ValueTree("PARAM", {{PatchIds::id, id}, {PatchIds::value, value}}),
                             nullptr);
        return patch;
    }

    test::ProcessorFolders folders;
    Zorvan3AudioProcessor processor;
};
} // namespace

TEST_F(DelayTimeLinkTest, WithTheLinkOnEitherTimeSetsBothWithNoEditorOpen)
{
    set("DelayTimeSync", 0.0f);
    set("DelayTimeL", 0.2f);
    set("DelayTimeR", 0.6f);
    EXPECT_FLOAT_EQ(get("DelayTimeL"), 0.2f);

    set("DelayTimeSync", 1.0f); // the right time takes the left one's
    EXPECT_FLOAT_EQ(get("DelayTimeR"), 0.2f);
    set("DelayTimeL", 0.4f);
    EXPECT_FLOAT_EQ(get("DelayTimeR"), 0.4f);
    set("DelayTimeR", 0.7f);
    EXPECT_FLOAT_EQ(get("DelayTimeL"), 0.7f);

    set("DelayTimeSync", 0.0f);
    set("DelayTimeL", 0.1f);
    EXPECT_FLOAT_EQ(get("DelayTimeR"), 0.7f);
}

TEST_F(DelayTimeLinkTest, APatchKeepsItsOwnTimesAndTheLinkHoldsAfterIt)
{
    set("DelayTimeSync", 1.0f);
    // A time moved just before the load is not copied over the patch's own times.
    p("DelayTimeL").setValueNotifyingHost(0.1f);
    auto patch = patchWith(1.0f, 0.25f, 0.75f);
    processor.getZorvanPatchManager().applyPatch(patch);
    test::pumpMessages(5);
    EXPECT_FLOAT_EQ(get("DelayTimeL"), 0.25f);
    EXPECT_FLOAT_EQ(get("DelayTimeR"), 0.75f);

    set("DelayTimeL", 0.5f);
    EXPECT_FLOAT_EQ(get("DelayTimeR"), 0.5f);
}

TEST_F(DelayTimeLinkTest, ALoadStartedOnAnotherThreadIsFinishedOnTheMessageThread)
{
    set("DelayTimeSync", 1.0f);
    auto patch = patchWith(1.0f, 0.3f, 0.6f);
    std::thread host([&] { processor.getZorvanPatchManager().applyPatch(patch); });
    host.join();
    test::pumpMessages(20);
    EXPECT_FLOAT_EQ(get("DelayTimeL"), 0.3f);
    EXPECT_FLOAT_EQ(get("DelayTimeR"), 0.6f);
    set("DelayTimeR", 0.9f);
    EXPECT_FLOAT_EQ(get("DelayTimeL"), 0.9f);
}

// Automation moving one time on the audio thread while the editor moves the other must neither lock up nor
// leave the two apart once both have stopped.
TEST_F(DelayTimeLinkTest, TwoThreadsMovingTheTwoTimesEndLinked)
{
    set("DelayTimeSync", 1.0f);
    std::thread automation(
        [&]
        {
            for (int i = 0; i < 200; ++i)
                p("DelayTimeR").setValueNotifyingHost(static_cast<float>(i % 50) / 50.0f);
        });
    for (int i = 0; i < 200; ++i)
    {
        p("DelayTimeL").setValueNotifyingHost(static_cast<float>(i % 40) / 40.0f);
        if (i % 20 == 0)
            test::pumpMessages(1);
    }
    automation.join();
    test::pumpMessages(10);
    EXPECT_FLOAT_EQ(get("DelayTimeL"), get("DelayTimeR"));
}
