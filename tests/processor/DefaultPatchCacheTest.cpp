#include "TestHelpers.h"
#include "patches/PatchFileStamp.h"
#include "patches/PatchIdentifiers.h"
#include "processor/DefaultPatchCache.h"

#include <gtest/gtest.h>

#include <chrono>

namespace
{
// A patch file as the factory installs it, written an hour ago: long enough that a rewrite tells apart.
void writePatch(const juce::File& file, const juce::String& name)
{
    const juce::ValueTree patch{
        "patch",
        {},
        {juce::ValueTree{"metadata", {{"name", name}}},
         juce::ValueTree{
             "parameter_data", {}, {juce::ValueTree{"PARAM", {{"id", "VCFFreq"}, {"value", 0.5}}}}}}};
    ASSERT_TRUE(patch.createXml()->writeTo(file));
    file.setLastModificationTime(juce::Time::getCurrentTime() - juce::RelativeTime::hours(1));
    // A read tells a later write apart only once the file's change time lies further back than the file
    // system's tick: until then every read reads the file again.
    const auto changedAt = PatchFileStamp::describe(file).changed;
    ASSERT_TRUE(test::pumpUntil(
        [changedAt]
        {
            const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
            return now - changedAt > 200'000'000;
        },
        test::patienceMilliseconds));
}

class DefaultPatchCacheTest : public ::testing::Test
{
protected:
    void SetUp() override { DefaultPatchCache::clear(); }
    void TearDown() override { DefaultPatchCache::clear(); }

    test::TempFolder folder;
    juce::File file = folder / "Zorvan 3 Vovidavur.xml";
};

// The file is read once while nobody writes it: every later instance gets the tree read then. Rewritten,
// it is read again; gone or no patch, there is none.
TEST_F(DefaultPatchCacheTest, ReadsTheFileOnceWhileItIsUntouched)
{
    writePatch(file, "First");
    const auto first = DefaultPatchCache::read(file);
    ASSERT_TRUE(first.hasType(PatchIds::patch));
    EXPECT_EQ(first.getChildWithName("metadata")["name"].toString(), "First");
    // The same tree, not read again.
    EXPECT_TRUE(DefaultPatchCache::read(file) == first);

    // Rewritten by another writer (a new file in its place, as the library writes): read again.
    ASSERT_TRUE(file.deleteFile());
    writePatch(file, "Second");
    const auto second = DefaultPatchCache::read(file);
    EXPECT_EQ(second.getChildWithName("metadata")["name"].toString(), "Second");
    EXPECT_FALSE(second == first);

    ASSERT_TRUE(file.replaceWithText("not a patch"));
    EXPECT_FALSE(DefaultPatchCache::read(file).isValid());
    ASSERT_TRUE(file.deleteFile());
    EXPECT_FALSE(DefaultPatchCache::read(file).isValid());
}

// The patch built into the program is parsed once and is the default patch.
TEST_F(DefaultPatchCacheTest, ParsesTheBuiltInPatchOnce)
{
    const auto builtIn = DefaultPatchCache::builtIn();
    ASSERT_TRUE(builtIn.hasType(PatchIds::patch));
    EXPECT_EQ(builtIn.getChildWithName("metadata")["name"].toString(), "Zorvan 3 Vovidavur");
    EXPECT_GT(builtIn.getChildWithName("parameter_data").getNumChildren(), 1000);
    EXPECT_TRUE(DefaultPatchCache::builtIn() == builtIn);
}
} // namespace
