#include "patches/LibraryRetirement.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
juce::ValueTree entryWithChild()
{
    juce::ValueTree entry{"Patch", {{"name", "P"}, {"path", "/p.xml"}}};
    entry.appendChild(juce::ValueTree{"macro", {{"name", "M"}}}, nullptr);
    return entry;
}
} // namespace

// Whether only the handle asked about holds a tree: another handle on it, or on anything below it, holds it
// too (a child's holder could reach the tree through the child's parent).
TEST(LibraryRetirement, ATreeIsHeldOnlyByAHandleWhenNothingElseReachesItOrItsChildren)
{
    auto alone = entryWithChild();
    EXPECT_TRUE(LibraryRetirement::heldOnlyBy(alone));

    auto shared = entryWithChild();
    const auto second = shared;
    EXPECT_FALSE(LibraryRetirement::heldOnlyBy(shared));

    auto parent = entryWithChild();
    const auto child = parent.getChild(0);
    EXPECT_FALSE(LibraryRetirement::heldOnlyBy(parent));
}

// A retired tree that the message thread still shows stays held until that lets go of it (so it is not
// freed there), and is then freed on the retirement's thread; one held by the rest of a retirement is freed
// after the rest. Closing lets go of what is still held elsewhere without waiting for it.
TEST(LibraryRetirement, ATreeIsFreedOnlyOnceNothingElseHoldsIt)
{
    auto shown = entryWithChild();
    {
        LibraryRetirement retirement;
        auto retired = shown;
        retirement.retire({std::move(retired)});
        // Held by both until the view lets go.
        for (int i = 0; i < 20; ++i)
        {
            juce::Thread::sleep(5);
            ASSERT_EQ(shown.getReferenceCount(), 2);
        }
        shown = {};
        retirement.waitUntilIdle();

        auto inRest = entryWithChild();
        auto rest = std::make_shared<std::vector<juce::ValueTree>>(1, inRest);
        retirement.retire({std::move(inRest)}, std::move(rest));
        retirement.waitUntilIdle();

        auto stillShown = entryWithChild();
        auto handle = stillShown;
        retirement.retire({std::move(handle)});
        shown = stillShown;
    }
    // The closed retirement let go of it; the view still has it whole.
    EXPECT_EQ(shown.getReferenceCount(), 1);
    EXPECT_EQ(shown.getChild(0)["name"].toString(), "M");
}
