#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace tkl
{
// Writes a resource archive that tkl::CPTFile reads: the index on page 1 on, then every file entry's data
// starting on a page of its own and padded to whole pages, all under 4 GiB. Plain unless asked to
// scramble, when every page from page 1 on is enciphered with the key tkl::CPTFile::deriveKey gives for
// the seed. The same entries and options always give the same bytes.
class CPTPacker
{
public:
    struct Options
    {
        bool scrambled = false;
        uint32_t seed = 0;
        juce::String info;
    };

    // Names are paths with "/" between their parts; the directories above a name are added with it.
    // A name that is empty, has an empty, "." or ".." part, a backslash, a character above 255 or is
    // already taken is refused.
    juce::Result addFile(const juce::String& name, const juce::MemoryBlock& data);
    juce::Result addDirectory(const juce::String& name);
    // Every file below the folder, named by its path relative to the folder, in sorted order; the file
    // contents are read when the archive is written.
    juce::Result addFolder(const juce::File& folder);

    juce::Result write(juce::OutputStream& out, const Options& options) const;
    // Written beside the target and renamed over it.
    juce::Result writeToFile(const juce::File& target, const Options& options) const;

    int getNumEntries() const { return static_cast<int>(entries.size()); }

private:
    struct Entry
    {
        juce::String name;
        bool isDirectory = false;
        uint32_t parentId = 0;
        juce::MemoryBlock data;
        juce::File source;
    };

    juce::Result add(const juce::String& name, Entry entry);
    juce::Result addDirectoriesAbove(const juce::String& name, uint32_t& parentId);
    int indexOf(const juce::String& name) const;

    std::vector<Entry> entries;
};
} // namespace tkl
