/*
 * Joins fixed names onto a base folder without checking that the result exists, turning away an
 * empty base first because getChildFile on one would give a root path.
 */
#include "processor/SettingsPaths.h"

#include "platform/PlatformFolders.h"

juce::File getLibraryCacheFile()
{
    const auto folder = platform::getRoamingApplicationDataFolder();
    if (folder == juce::File() || folder == juce::File("/"))
        return {};
    return folder.getChildFile("Tarvik").getChildFile("Zorvan3").getChildFile("Data/UPB_md_lib.xml");
}

juce::File getDefaultPatchFile()
{
    const auto folder = getFactoryPatchesDirectory();
    return folder == juce::File() ? juce::File() : folder.getChildFile("Zorvan 3 Vovidavur.xml");
}
