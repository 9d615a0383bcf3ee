/*
 * Works out each folder from a FolderEnvironment: the variables, the home and the shared data
 * folders. A getter takes a copy of the current environment, either the override or one read
 * afresh from the system, and looks for a usable variable first and a path under the home next;
 * Documents and Desktop come from user-dirs.dirs instead. Results are not cached and no folder is
 * created, so a changed environment shows at the next call.
 */
#include "platform/PlatformFolders.h"

#include <cstdlib>
#include <mutex>
#include <pwd.h>
#include <unistd.h>

namespace platform
{
namespace
{
std::mutex environmentMutex;
// Null means the system's own environment; guarded by environmentMutex.
std::unique_ptr<FolderEnvironment> environmentOverride;

FolderEnvironment currentEnvironment()
{
    const std::lock_guard<std::mutex> lock(environmentMutex);
    // Returned as a copy, so callers look up variables and read files after the lock is released.
    return environmentOverride != nullptr ? *environmentOverride : getSystemFolderEnvironment();
}

// Only absolute paths count: XDG says relative values are invalid and must be ignored.
juce::File absoluteFolder(const juce::String& path)
{
    return juce::File::isAbsolutePath(path) ? juce::File(path) : juce::File();
}

bool isUsable(const juce::File& folder)
{
    return folder != juce::File() && folder != juce::File("/");
}

juce::File fromVariableOrHome(const FolderEnvironment& env, const char* variable, const char* homeRelative)
{
    // A relative value is passed over: XDG_CACHE_HOME=cache leads to .cache in the home.
    const auto fromVariable = absoluteFolder(env.getVariable(variable));
    if (isUsable(fromVariable))
        return fromVariable;
    return isUsable(env.home) ? env.home.getChildFile(homeRelative) : juce::File();
}

// Reads one entry of user-dirs.dirs, e.g. XDG_DOCUMENTS_DIR="$HOME/Dokumente".
juce::File userDirectory(const FolderEnvironment& env, const juce::String& key, const char* fallback)
{
    if (!isUsable(env.home))
        return {};

    // The entries file lives in the configuration folder, which a variable may itself have moved.
    const auto configHome = fromVariableOrHome(env, "XDG_CONFIG_HOME", ".config");
    juce::StringArray lines;
    // A missing file leaves no lines, and the fallback under the home is used.
    configHome.getChildFile("user-dirs.dirs").readLines(lines);

    for (auto line : lines)
    {
        line = line.trim();
        // The "=" makes the whole key match, and lines commented out with "#" fail the test.
        if (!line.startsWith(key + "="))
            continue;

        auto value = line.fromFirstOccurrenceOf("=", false, false).trim().unquoted();
        // Tested after the quotes are gone, since $HOME stands inside them. With the home /home/a,
        // "$HOME/Dokumente" becomes /home/a/Dokumente; the slash comes from the value.
        if (value.startsWith("$HOME"))
            value = env.home.getFullPathName() + value.substring(5);

        // An unusable entry does not end the search, so a later line with the same key can still
        // count.
        const auto folder = absoluteFolder(value);
        // A user dir set to the home folder itself means "not configured" to the XDG tools.
        if (isUsable(folder) && folder != env.home)
            return folder;
    }
    return env.home.getChildFile(fallback);
}
} // namespace

FolderEnvironment getFolderEnvironmentInside(const juce::File& root)
{
    FolderEnvironment env;
    env.getVariable = [](const juce::String&) { return juce::String(); };
    env.home = root.getChildFile("home");
    env.systemDataFolders.add(root.getChildFile("usr/share"));
    return env;
}

FolderEnvironment getSystemFolderEnvironment()
{
    FolderEnvironment env;
    env.getVariable = [](const juce::String& name)
    { return juce::SystemStats::getEnvironmentVariable(name, {}); };

    auto home = absoluteFolder(env.getVariable("HOME"));
    // With HOME missing, relative or "/", the user database is asked for the home of the real user
    // id.
    if (!isUsable(home))
        if (const auto* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr)
            home = absoluteFolder(juce::String::fromUTF8(entry->pw_dir));
    env.home = isUsable(home) ? home : juce::File();

    // The order matters: getCommonApplicationDataFolder takes the first folder that matches.
    env.systemDataFolders.add(juce::File("/usr/local/share"));
    env.systemDataFolders.add(juce::File("/usr/share"));
    return env;
}

void setFolderEnvironment(FolderEnvironment environment)
{
    const std::lock_guard<std::mutex> lock(environmentMutex);
    environmentOverride = std::make_unique<FolderEnvironment>(std::move(environment));
}

void resetFolderEnvironment()
{
    const std::lock_guard<std::mutex> lock(environmentMutex);
    environmentOverride.reset();
}

juce::File getCommonApplicationDataFolder()
{
    const auto env = currentEnvironment();
    const auto dataHome = fromVariableOrHome(env, "XDG_DATA_HOME", ".local/share");

    juce::Array<juce::File> candidates;
    if (isUsable(dataHome))
        candidates.add(dataHome);
    // The user's own data folder goes first, so data there hides an installation under the system
    // folders.
    candidates.addArray(env.systemDataFolders);

    for (const auto& candidate : candidates)
        if (candidate.getChildFile("Tarvik").getChildFile("Zorvan3").isDirectory())
            return candidate;

    // With no data found anywhere the per-user folder is the answer, empty if it is unknown.
    return dataHome;
}

juce::File getDataHomeFolder()
{
    return fromVariableOrHome(currentEnvironment(), "XDG_DATA_HOME", ".local/share");
}

juce::File getRoamingApplicationDataFolder()
{
    return fromVariableOrHome(currentEnvironment(), "XDG_CONFIG_HOME", ".config");
}

juce::File getDocumentsFolder()
{
    return userDirectory(currentEnvironment(), "XDG_DOCUMENTS_DIR", "Documents");
}

juce::File getDesktopFolder()
{
    return userDirectory(currentEnvironment(), "XDG_DESKTOP_DIR", "Desktop");
}

juce::File getCacheFolder()
{
    return fromVariableOrHome(currentEnvironment(), "XDG_CACHE_HOME", ".cache");
}

juce::File getTemporaryFolder()
{
    const auto fromVariable = absoluteFolder(currentEnvironment().getVariable("TMPDIR"));
    // Unlike the other lookups this one does not need a home, so it has an answer even without
    // one.
    return isUsable(fromVariable) ? fromVariable : juce::File("/tmp");
}
} // namespace platform
