#pragma once

#include "TestHelpers.h"

#include <juce_data_structures/juce_data_structures.h>

#if JUCE_LINUX || JUCE_MAC
#include <csignal>
#include <sys/resource.h>
#endif

namespace patchtest
{
// Bytes of a file, for comparing what is on disk.
inline juce::MemoryBlock fileBytes(const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData(block);
    return block;
}

inline juce::MemoryBlock bytesOf(const juce::String& text)
{
    return {text.toRawUTF8(), text.getNumBytesAsUTF8()};
}

// The names of the children of a folder, sorted, hidden ones included: shows stray temporary files.
inline juce::StringArray namesIn(const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles(juce::File::findFilesAndDirectories, false, "*"))
        names.add(f.getFileName());
    names.sort(false);
    return names;
}

#if JUCE_LINUX || JUCE_MAC
// While it lives, no file of this process can grow beyond the limit: writes past it fail as on a full
// disk. Works for every user, unlike folder permissions, which do not stop an administrator.
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit(rlim_t maxBytes)
    {
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit limited = previous;
        limited.rlim_cur = maxBytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~ScopedFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    rlimit previous{};
    void (*previousHandler)(int) = nullptr;
};
#endif

// Patch metadata for test files: the nine standard properties, with the given name and collection.
struct PatchSpec
{
    juce::String name;
    juce::String collection = "Pads";
    juce::String types = {};
    juce::String timbres = {};
    juce::String author = "Tester";
};
} // namespace patchtest
