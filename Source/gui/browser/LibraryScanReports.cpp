#include "gui/browser/LibraryScanReports.h"

namespace LibraryScanReports
{
juce::String shortNameList(const std::vector<juce::File>& files, int maxNames)
{
    juce::String text;
    int shown = 0;
    for (const auto& file : files)
    {
        if (shown == maxNames)
            return text + "...";
        text << file.getFileNameWithoutExtension() << ", ";
        ++shown;
    }
    return text;
}

juce::String fullList(const std::vector<juce::File>& files)
{
    juce::StringArray lines;
    for (const auto& file : files)
        lines.add(file.getFullPathName());
    return lines.joinIntoString("\n");
}

juce::String duplicatesMessage(const std::vector<juce::File>& duplicates)
{
    return juce::String(static_cast<int>(duplicates.size())) +
           " duplicate patch(es) detected.\nOnly one version of these patches will be available.\n\n" +
           shortNameList(duplicates, namesShown);
}

juce::String invalidFilesMessage(const std::vector<juce::File>& invalid)
{
    return juce::String(static_cast<int>(invalid.size())) +
           " invalid patch(es) detected.\nWould you like to move these files to trash?\n\n" +
           shortNameList(invalid, namesShown);
}

juce::String legacyMessage(int count)
{
    return juce::String(count) +
           " legacy patches/banks detected.\n Would you like to convert them to be compatible with this "
           "instrument?\n(These will be saved into your default save location).";
}

ConvertedLegacyFiles::ConvertedLegacyFiles(juce::File storeFile)
    : store(std::move(storeFile))
{
    if (store.existsAsFile())
        store.readLines(keys);
    keys.removeEmptyStrings();
}

juce::String ConvertedLegacyFiles::keyFor(const juce::File& file)
{
    return file.getFullPathName() + "|" + juce::String(file.getSize()) + "|" +
           juce::String(file.getLastModificationTime().toMilliseconds());
}

bool ConvertedLegacyFiles::contains(const juce::File& file) const
{
    return keys.contains(keyFor(file));
}

bool ConvertedLegacyFiles::add(const std::vector<juce::File>& files)
{
    for (const auto& file : files)
        keys.addIfNotAlreadyThere(keyFor(file));
    return store.getParentDirectory().createDirectory() && store.replaceWithText(keys.joinIntoString("\n"));
}

std::vector<juce::File> ConvertedLegacyFiles::notConverted(const std::vector<juce::File>& files) const
{
    std::vector<juce::File> left;
    for (const auto& file : files)
        if (!contains(file))
            left.push_back(file);
    return left;
}
} // namespace LibraryScanReports
