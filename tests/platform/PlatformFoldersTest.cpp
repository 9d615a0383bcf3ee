/*
 * Checks how the platform folders are worked out from a made-up environment: a table of variables,
 * a home folder and two system data folders, all inside a temporary folder. Each test installs its
 * environment through useEnvironment and then compares the getters' answers. The cases cover the
 * defaults, the XDG variables, a user-dirs file, shared data found on disk and a missing home.
 */
#include "TestHelpers.h"
#include "platform/PlatformFolders.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
class PlatformFoldersTest : public ::testing::Test
{
protected:
    // The environment is global to the process, and gtest calls this even after a failed
    // assertion, so no test leaves its folders to the next.
    void TearDown() override { platform::resetFolderEnvironment(); }

    void useEnvironment(std::map<juce::String, juce::String> variables, const juce::File& home)
    {
        platform::FolderEnvironment env;
        // Captures the table by value, because the environment stays installed after this function
        // has returned. A name that is not in the table reads as an empty string, as if the
        // variable were unset.
        env.getVariable = [variables](const juce::String& name)
        {
            const auto it = variables.find(name);
            return it != variables.end() ? it->second : juce::String();
        };
        env.home = home;
        // The order counts: usr/local/share is searched before usr/share, which the shared data
        // test relies on.
        env.systemDataFolders.add(root / "usr/local/share");
        env.systemDataFolders.add(root / "usr/share");
        platform::setFolderEnvironment(env);
    }

    test::TempFolder root;
};

TEST_F(PlatformFoldersTest, DefaultsFollowTheHomeFolder)
{
    const auto home = root / "home";
    // Nothing has been created under home, so the defaults must not depend on the folders
    // existing.
    useEnvironment({}, home);
    EXPECT_EQ(platform::getRoamingApplicationDataFolder(), home.getChildFile(".config"));
    EXPECT_EQ(platform::getCommonApplicationDataFolder(), home.getChildFile(".local/share"));
    EXPECT_EQ(platform::getDocumentsFolder(), home.getChildFile("Documents"));
    EXPECT_EQ(platform::getDesktopFolder(), home.getChildFile("Desktop"));
    EXPECT_EQ(platform::getCacheFolder(), home.getChildFile(".cache"));
}

TEST_F(PlatformFoldersTest, XdgVariablesWinAndRelativeOnesAreIgnored)
{
    const auto home = root / "home";
    useEnvironment({{"XDG_CONFIG_HOME", (root / "cfg").getFullPathName()},
                    {"XDG_DATA_HOME", "relative/data"},
                    {"XDG_CACHE_HOME", (root / "cache").getFullPathName()}},
                   home);
    EXPECT_EQ(platform::getRoamingApplicationDataFolder(), root / "cfg");
    EXPECT_EQ(platform::getCacheFolder(), root / "cache");
    // The relative XDG_DATA_HOME is passed over, and the result is the same default as with no
    // variable set.
    EXPECT_EQ(platform::getCommonApplicationDataFolder(), home.getChildFile(".local/share"));
}

TEST_F(PlatformFoldersTest, SharedDataIsTheFirstFolderThatHoldsTheProduct)
{
    const auto home = root / "home";
    // Installed once, before any product folder exists. The folders below are then added from the
    // lowest priority to the highest and none is removed, so each new one must win over those
    // already there, and each call has to look at the disk again.
    useEnvironment({}, home);
    (root / "usr/share/Tarvik/Zorvan3").createDirectory();
    EXPECT_EQ(platform::getCommonApplicationDataFolder(), root / "usr/share");

    (root / "usr/local/share/Tarvik/Zorvan3").createDirectory();
    EXPECT_EQ(platform::getCommonApplicationDataFolder(), root / "usr/local/share");

    home.getChildFile(".local/share/Tarvik/Zorvan3").createDirectory();
    EXPECT_EQ(platform::getCommonApplicationDataFolder(), home.getChildFile(".local/share"));
}

TEST_F(PlatformFoldersTest, UserDirsFileNamesDocumentsAndDesktop)
{
    const auto home = root / "home";
    home.getChildFile(".config").createDirectory();
    home.getChildFile(".config/user-dirs.dirs")
        .replaceWithText("# written by xdg-user-dirs-update\n"
                         "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                         "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    // With no XDG_CONFIG_HOME the config folder is .config under home, where the file was written.
    // The $HOME in its entries must become this home, not that of the user running the tests.
    useEnvironment({}, home);
    EXPECT_EQ(platform::getDocumentsFolder(), home.getChildFile("Dokumente"));
    EXPECT_EQ(platform::getDesktopFolder(), home.getChildFile("Schreibtisch"));
}

TEST_F(PlatformFoldersTest, NoHomeNeverMeansTheFilesystemRoot)
{
    // An empty juce::File stands for a home that could not be found.
    useEnvironment({}, juce::File());
    for (const auto& folder : {platform::getRoamingApplicationDataFolder(), platform::getDocumentsFolder(),
                               platform::getDesktopFolder(), platform::getCommonApplicationDataFolder(),
                               platform::getCacheFolder()})
    {
        EXPECT_NE(folder, juce::File("/"));
        // Every folder derived from the home has to come back empty too, rather than as a path
        // built from nothing.
        EXPECT_EQ(folder, juce::File());
    }
    // The temporary folder is the exception: it must still be an absolute path without a home.
    EXPECT_TRUE(
        platform::getTemporaryFolder().isAbsolutePath(platform::getTemporaryFolder().getFullPathName()));
}
} // namespace
