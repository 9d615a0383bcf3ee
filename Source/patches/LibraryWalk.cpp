#include "patches/LibraryWalk.h"

#include "patches/LibraryPaths.h"

#include <algorithm>
#include <deque>

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
#include <sys/stat.h>
#else
#include <filesystem>
#include <system_error>
#endif

namespace
{
// Orders two files below the same folder as a sorted, depth-first walk would meet them: component by
// component, names compared ignoring case first and exactly second.
bool walkOrderBefore(const juce::File& a, const juce::File& b, const juce::File& folder)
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

struct FolderChild
{
    juce::File file;
    bool isFolder = false;
};

bool nameOrderBefore(const FolderChild& a, const FolderChild& b)
{
    const auto nameA = a.file.getFileName();
    const auto nameB = b.file.getFileName();
    if (const auto c = nameA.compareIgnoreCase(nameB); c != 0)
        return c < 0;
    return nameA.compare(nameB) < 0;
}
} // namespace

LibraryWalk::LibraryWalk(Limits limitsToUse)
    : limits(limitsToUse)
{
}

bool LibraryWalk::markVisited(const juce::File& folder)
{
#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    struct stat info
    {
    };
    if (::stat(folder.getFullPathName().toRawUTF8(), &info) != 0)
        return false;
    return visitedFolders.insert(std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino)).second;
#else
    std::error_code error;
    const auto real =
        std::filesystem::canonical(std::filesystem::u8path(folder.getFullPathName().toRawUTF8()), error);
    if (error)
        return false;
    return visitedFolders.insert(juce::String(real.u8string().c_str()).toLowerCase().toStdString()).second;
#endif
}

juce::Array<juce::File> LibraryWalk::findCandidateFiles(const juce::File& libraryFolder)
{
    juce::Array<juce::File> found;
    if (libraryFolder == juce::File() || !libraryFolder.isDirectory() || !markVisited(libraryFolder))
        return found;

    std::deque<std::pair<juce::File, int>> folders{{libraryFolder, 0}};
    int entries = 0;
    bool stopped = false;

    while (!folders.empty() && !stopped)
    {
        const auto [folder, depth] = folders.front();
        folders.pop_front();

        // Every entry counts, hidden ones too: reading them is what costs.
        std::vector<FolderChild> children;
        for (const auto& entry :
             juce::RangedDirectoryIterator(folder, false, "*", juce::File::findFilesAndDirectories))
        {
            if (entries >= limits.maxEntries)
            {
                cut.stoppedWalks.emplace_back(libraryFolder, folder);
                stopped = true;
                break;
            }
            ++entries;
            ++entriesVisited;
            if (!entry.isHidden())
                children.push_back({entry.getFile(), entry.isDirectory()});
        }

        // Sorted, so that which of several paths reaches a folder first does not depend on the system.
        std::sort(children.begin(), children.end(), nameOrderBefore);
        for (const auto& child : children)
        {
            if (!child.isFolder)
            {
                if (LibraryPaths::hasScannedExtension(child.file))
                    found.add(child.file);
                continue;
            }

            if (stopped || !markVisited(child.file))
                continue;
            if (depth + 1 > limits.maxDepth)
                cut.tooDeepFolders.push_back(child.file);
            else
                folders.emplace_back(child.file, depth + 1);
        }
    }

    std::stable_sort(found.begin(), found.end(),
                     [&libraryFolder](const juce::File& a, const juce::File& b)
                     { return walkOrderBefore(a, b, libraryFolder); });
    return found;
}
