#include "patches/LibraryPaths.h"

#include "patches/FileAccess.h"

#include <algorithm>

namespace
{
// Orders two files below the same folder as a sorted, depth-first walk would meet them: component by
// component, names compared ignoring case first and exactly second.
bool comesBefore(const juce::File& a, const juce::File& b, const juce::File& folder)
{
    const auto separators = juce::String::charToString(juce::File::getSeparatorChar());
    const auto partsA = juce::StringArray::fromTokens(a.getRelativePathFrom(folder), separators, {});
    const auto partsB = juce::StringArray::fromTokens(b.getRelativePathFrom(folder), separators, {});

    for (int i = 0; i < juce::jmin(partsA.size(), partsB.size()); ++i)
    {
        if (const auto c = partsA[i].compareIgnoreCase(partsB[i]); c != 0)
            return c < 0;
        if (const auto c = partsA[i].compare(partsB[i]); c != 0)
            return c < 0;
    }
    return partsA.size() < partsB.size();
}
} // namespace

namespace LibraryPaths
{
juce::Array<juce::File> findCandidateFiles(const juce::File& folder)
{
    auto files = folder.findChildFiles(juce::File::findFiles | juce::File::ignoreHiddenFiles, true,
                                       scanWildcard, juce::File::FollowSymlinks::noCycles);
    std::stable_sort(files.begin(), files.end(),
                     [&folder](const juce::File& a, const juce::File& b)
                     { return comesBefore(a, b, folder); });
    return files;
}

bool isInsideAnyFolder(const juce::File& file, const juce::Array<juce::File>& folders)
{
    return std::any_of(folders.begin(), folders.end(),
                       [&file](const juce::File& folder)
                       { return folder != juce::File() && file.isAChildOf(folder); });
}

bool isUsablePatchPath(const juce::String& storedPath, const juce::Array<juce::File>* libraryFolders)
{
    if (storedPath.isEmpty() || !juce::File::isAbsolutePath(storedPath))
        return false;

    // A path the scan stored is already canonical; one with "..", "~" or doubled separators was not.
    const juce::File file{storedPath};
    if (file.getFullPathName() != storedPath)
        return false;

    if (!file.hasFileExtension(scannedExtensions) || file.isHidden() || !FileAccess::isRegularFile(file))
        return false;

    return libraryFolders == nullptr || isInsideAnyFolder(file, *libraryFolders);
}

bool isUsableLibraryFolder(const juce::String& storedPath)
{
    if (storedPath.isEmpty() || !juce::File::isAbsolutePath(storedPath))
        return false;

    const juce::File folder{storedPath};
    if (folder.getFullPathName() != storedPath || folder.existsAsFile())
        return false;

    if (folder.isRoot())
        return false;

    const auto home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    return home == juce::File() || (folder != home && !home.isAChildOf(folder));
}
} // namespace LibraryPaths
