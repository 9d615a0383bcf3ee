#include "patches/LibraryWalk.h"

#include "patches/AtomicFileWriter.h"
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

std::vector<juce::File> LibraryWalk::Cut::libraryFoldersCut() const
{
    std::vector<juce::File> folders;
    const auto add = [&folders](const juce::File& folder)
    {
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    };
    for (const auto& stopped : stoppedWalks)
        add(stopped.first);
    for (const auto& folder : tooDeepBelow)
        add(folder);
    return folders;
}

LibraryWalk::LibraryWalk(Limits limitsToUse, const juce::Array<juce::File>& libraryFolders)
    : limits(limitsToUse)
{
    for (const auto& folder : libraryFolders)
        if (std::string id; folder != juce::File() && folder.isDirectory() && identify(folder, id))
            libraryFolderIds.insert(id);
}

bool LibraryWalk::identify(const juce::File& folder, std::string& identity)
{
#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    struct stat info
    {
    };
    if (::stat(folder.getFullPathName().toRawUTF8(), &info) != 0)
        return false;
    identity = std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
    return true;
#else
    std::error_code error;
    const auto real =
        std::filesystem::canonical(std::filesystem::u8path(folder.getFullPathName().toRawUTF8()), error);
    if (error)
        return false;
    identity = juce::String(real.u8string().c_str()).toLowerCase().toStdString();
    return true;
#endif
}

LibraryWalk::Cut LibraryWalk::getCut() const
{
    Cut cut;
    cut.stoppedWalks = stoppedWalks;
    // A folder too deep for one path may have been read through another, shallower one.
    std::set<std::string> reported;
    for (const auto& t : tooDeep)
    {
        if (visitedFolders.count(t.identity) > 0 || !reported.insert(t.identity).second)
            continue;
        cut.tooDeepFolders.push_back(t.folder);
        cut.tooDeepBelow.push_back(t.libraryFolder);
    }
    return cut;
}

bool LibraryWalk::isWalkedWithin(const std::string& identity, int levelsLeft) const
{
    const auto found = visitedFolders.find(identity);
    return found != visitedFolders.end() && found->second >= levelsLeft;
}

juce::Array<juce::File> LibraryWalk::findCandidateFiles(const juce::File& libraryFolder)
{
    juce::Array<juce::File> found;
    std::string rootId;
    if (libraryFolder == juce::File() || !libraryFolder.isDirectory() || !identify(libraryFolder, rootId) ||
        visitedFolders.count(rootId) > 0)
        return found;

    std::deque<std::pair<juce::File, int>> folders{{libraryFolder, 0}};
    int entries = 0, candidates = 0;
    bool stopped = false;

    while (!folders.empty() && !stopped)
    {
        const auto [folder, depth] = folders.front();
        folders.pop_front();

        // A folder met through two paths before either read it is read once. One that another walk read
        // with fewer levels left below it than this one has is read again for its subfolders only: its
        // files are found already, but the other walk may have left folders out that lie within this
        // walk's bounds.
        const int levelsLeft = limits.maxDepth - depth;
        std::string folderId;
        if (!identify(folder, folderId) || isWalkedWithin(folderId, levelsLeft))
            continue;
        const bool filesFound = visitedFolders.count(folderId) > 0;

        // Every entry counts, hidden ones too: reading them is what costs.
        std::vector<FolderChild> children;
        for (const auto& entry :
             juce::RangedDirectoryIterator(folder, false, "*", juce::File::findFilesAndDirectories))
        {
            // A patch beyond the bound stops the walk, not the folders around the patches.
            const bool candidate = !entry.isHidden() && !entry.isDirectory() &&
                                   LibraryPaths::hasScannedExtension(entry.getFile());
            if (entries >= limits.maxEntries || (candidate && candidates >= limits.maxPatches))
            {
                stoppedWalks.emplace_back(libraryFolder, folder);
                stopped = true;
                break;
            }
            ++entries;
            ++entriesVisited;
            candidates += candidate ? 1 : 0;
            if (!entry.isHidden())
                children.push_back({entry.getFile(), entry.isDirectory()});
            else if (!entry.isDirectory() &&
                     AtomicFileWriter::isTemporaryName(entry.getFile().getFileName()) &&
                     (foldersWithTemporaries.empty() || foldersWithTemporaries.back() != folder))
                foldersWithTemporaries.push_back(folder);
        }
        // Read only in part, the folder is left to any other path that reaches it.
        if (!stopped)
            visitedFolders[folderId] = levelsLeft;

        // Sorted, so that which of several paths reaches a folder first does not depend on the system.
        std::sort(children.begin(), children.end(), nameOrderBefore);
        auto& foundHere = filesFoundIn[folderId];
        for (const auto& child : children)
        {
            if (!child.isFolder)
            {
                // A walk that stopped in this folder found some of its files, through whichever path: they
                // are found once.
                if (!filesFound && LibraryPaths::hasScannedExtension(child.file) &&
                    foundHere.insert(child.file.getFileName()).second)
                    found.add(child.file);
                continue;
            }

            std::string childId;
            if (stopped || !identify(child.file, childId) || isWalkedWithin(childId, levelsLeft - 1))
                continue;
            // Another library folder is walked by its own walk, within its own bounds.
            if (childId != rootId && libraryFolderIds.count(childId) > 0)
                continue;
            if (depth + 1 > limits.maxDepth)
                tooDeep.push_back({child.file, libraryFolder, childId});
            else
                folders.emplace_back(child.file, depth + 1);
        }
    }

    std::stable_sort(found.begin(), found.end(),
                     [&libraryFolder](const juce::File& a, const juce::File& b)
                     { return walkOrderBefore(a, b, libraryFolder); });
    return found;
}
