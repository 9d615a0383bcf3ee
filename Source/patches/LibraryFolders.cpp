/*
 * Locates the library's settings file and patch folders and reads the stored folder list. The path
 * getters share one helper that joins a system folder and a relative path; of the list functions,
 * one touches the disk and the other decides from a tree in memory.
 */
#include "patches/LibraryFolders.h"

#include "patches/CompressedTreeFile.h"
#include "patches/LibraryPaths.h"
#include "patches/PatchIdentifiers.h"
#include "patches/LibrarySettingsIds.h"
#include "platform/PlatformFolders.h"

namespace
{
juce::File productFile(const juce::File& systemFolder, const char* relativePath)
{
    // An empty folder would otherwise be extended into a path right below the root.
    if (systemFolder == juce::File() || systemFolder == juce::File("/"))
        return {};
    return systemFolder.getChildFile("Tarvik").getChildFile("Zorvan3").getChildFile(relativePath);
}
} // namespace

juce::File getPropsFile()
{
    return productFile(platform::getRoamingApplicationDataFolder(), "Data/props.tarvik");
}

juce::File getFactoryPatchesDirectory()
{
    return productFile(platform::getCommonApplicationDataFolder(), "Patches");
}

juce::File getUserPatchesDirectory()
{
    return productFile(platform::getDocumentsFolder(), "User Patches");
}

juce::Array<juce::File> getDefaultPatchDirectories()
{
    return {getFactoryPatchesDirectory(), getUserPatchesDirectory()};
}

juce::Array<juce::File> readLibraryDirectoryList(const juce::File& propsFile)
{
    // A file that exists but yields an invalid tree means no folders, a missing one the default
    // pair.
    const bool exists = propsFile != juce::File() && propsFile.exists();
    return libraryDirectoryListOf(exists,
                                  exists ? loadValueTreeFromCompressedFile(propsFile) : juce::ValueTree());
}

juce::Array<juce::File> libraryDirectoryListOf(bool settingsFileExists, const juce::ValueTree& settings)
{
    if (!settingsFileExists)
        return getDefaultPatchDirectories();

    const auto list = settings.getChildWithName(PatchIds::UPB_Props)
                          .getChildWithName(LibrarySettingsIds::GlobalDirectoryList);

    juce::Array<juce::File> folders;
    // Two properties are looked up as Dir0 and Dir1; a name the list lacks reads as empty text and
    // is turned down.
    for (int i = 0; i < list.getNumProperties(); ++i)
    {
        // The settings file is anybody's to edit: a folder path from it is used only when it is safe to scan.
        const auto path = list[juce::Identifier("Dir" + juce::String(i))].toString();
        if (LibraryPaths::isUsableLibraryFolder(path))
            folders.add(juce::File(path));
    }
    return folders;
}
