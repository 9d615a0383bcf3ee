#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// The well-known folders the instrument keeps its files in, following the XDG conventions on Linux.
// A folder that cannot be determined comes back as an empty juce::File (never the filesystem root),
// so callers can refuse to read or write instead of scattering files in "/".
namespace platform
{
// Folder under which shared data (patches, the resource archive) is found: the first of
// $XDG_DATA_HOME, /usr/local/share and /usr/share that holds "Tarvik/Zorvan3", else $XDG_DATA_HOME.
juce::File getCommonApplicationDataFolder();

// Per-user data (the trash among it): $XDG_DATA_HOME, else ~/.local/share.
juce::File getDataHomeFolder();

// Per-user settings and caches: $XDG_CONFIG_HOME, else ~/.config.
juce::File getRoamingApplicationDataFolder();

// The user's Documents and Desktop folders from the XDG user-dirs file, else ~/Documents and ~/Desktop.
juce::File getDocumentsFolder();
juce::File getDesktopFolder();

// Per-user files the instrument can make again, private to the user: $XDG_CACHE_HOME, else ~/.cache.
juce::File getCacheFolder();

// Where scratch files go: $TMPDIR, else /tmp.
juce::File getTemporaryFolder();

// What the folder lookup reads from the system; tests substitute their own so no test touches a real home.
struct FolderEnvironment
{
    std::function<juce::String(const juce::String& name)> getVariable;
    juce::File home;
    juce::Array<juce::File> systemDataFolders;
};

FolderEnvironment getSystemFolderEnvironment();
// No variables set, the home at root/home and one system data folder at root/usr/share: a whole system of
// folders inside one folder.
FolderEnvironment getFolderEnvironmentInside(const juce::File& root);
void setFolderEnvironment(FolderEnvironment environment);
void resetFolderEnvironment();
} // namespace platform
