#include "processor/SettingsPaths.h"

#include "platform/PlatformFolders.h"

namespace
{
juce::File productFile(const juce::File& systemFolder, const char* relativePath)
{
    if (systemFolder == juce::File() || systemFolder == juce::File("/"))
        return {};
    return systemFolder.getChildFile("Tarvik").getChildFile("Zorvan3").getChildFile(relativePath);
}
} // namespace

juce::File getLibraryCacheFile()
{
    return productFile(platform::getRoamingApplicationDataFolder(), "Data/UPB_md_lib.xml");
}

juce::File getDefaultPatchFile()
{
    const auto folder = getFactoryPatchesDirectory();
    return folder == juce::File() ? juce::File() : folder.getChildFile("Zorvan 3 Vovidavur.xml");
}

// --- Seam: the patch library defines these three; they move there when the patch managers land. ---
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
