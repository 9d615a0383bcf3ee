#include "TestHelpers.h"
#include "patches/CompressedTreeFile.h"
#include "patches/PatchFileStamp.h"
#include "processor/SettingsFile.h"

#include <gtest/gtest.h>

namespace
{
juce::ValueTree userWith(int value)
{
    return juce::ValueTree{"user", {{"start", 1}, {"width", value}}};
}

// A save writes the settings file when the instance has something to add to it, or the file is not the one
// it saw: sections equal to what it read or wrote last, in a file nobody replaced, leave the file as it is.
TEST(SettingsFileWrites, WriteOnlyWhatIsNewOrIntoAFileReplacedSince)
{
    test::TempFolder root;
    const auto file = root / "Data/props.tarvik";
    ASSERT_TRUE(file.getParentDirectory().createDirectory());
    ASSERT_TRUE(saveValueTreeToCompressedFile(juce::ValueTree{"props", {}, {userWith(1)}}, file));

    SettingsFile settings(file);
    const auto untouchedSince = [&file](const PatchFileStamp::Description& before)
    { return PatchFileStamp::describe(file) == before; };

    // As read: nothing to write.
    auto before = PatchFileStamp::describe(file);
    EXPECT_TRUE(settings.write({userWith(1)}));
    EXPECT_TRUE(untouchedSince(before));

    // Changed: written, and then again nothing to write.
    EXPECT_TRUE(settings.write({userWith(2)}));
    EXPECT_FALSE(untouchedSince(before));
    EXPECT_EQ(static_cast<int>(loadValueTreeFromCompressedFile(file).getChildWithName("user")["width"]), 2);
    before = PatchFileStamp::describe(file);
    EXPECT_TRUE(settings.write({userWith(2)}));
    EXPECT_TRUE(untouchedSince(before));

    // Another writer replaced the file: written, keeping what the other stored.
    ASSERT_TRUE(file.deleteFile());
    ASSERT_TRUE(saveValueTreeToCompressedFile(
        juce::ValueTree{"props", {}, {juce::ValueTree{"user", {{"start", 1}, {"width", 2}, {"other", 5}}}}},
        file));
    before = PatchFileStamp::describe(file);
    EXPECT_TRUE(settings.write({userWith(2)}));
    EXPECT_FALSE(untouchedSince(before));
    const auto user = loadValueTreeFromCompressedFile(file).getChildWithName("user");
    EXPECT_EQ(static_cast<int>(user["width"]), 2);
    EXPECT_EQ(static_cast<int>(user["other"]), 5);

    // Gone: written again.
    ASSERT_TRUE(file.deleteFile());
    EXPECT_TRUE(settings.write({userWith(2)}));
    EXPECT_EQ(static_cast<int>(loadValueTreeFromCompressedFile(file).getChildWithName("user")["width"]), 2);
}
} // namespace
