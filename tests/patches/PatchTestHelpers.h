#pragma once

#include "TestHelpers.h"

#include "patches/PatchFileIO.h"
#include "patches/PatchIdentifiers.h"
#include "patches/PatchTrees.h"
#include "patches/TKJuce_UPB_MDL_Manager.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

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
/** A tree in the framework's binary form (ValueTree::writeToStream). */
inline juce::MemoryBlock binaryFormOf(const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream(out);
    return out.getMemoryBlock();
}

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
struct PatchInfo
{
    juce::String name;
    juce::String collection = "Pads";
    juce::String types = {};
    juce::String timbres = {};
    juce::String author = "Tester";
};

inline juce::ValueTree makePatch(const PatchInfo& info)
{
    auto patch = PatchTrees::createEmptyPatchTree();
    auto metadata = patch.getChildWithName(PatchIds::metadata);
    metadata.setProperty(PatchIds::name, info.name, nullptr);
    metadata.setProperty(PatchIds::author, info.author, nullptr);
    metadata.setProperty(PatchIds::collection, info.collection, nullptr);
    metadata.setProperty(PatchIds::types, info.types, nullptr);
    metadata.setProperty(PatchIds::timbres, info.timbres, nullptr);
    patch.getChildWithName(PatchIds::parameter_data)
        .appendChild(juce::ValueTree{PatchIds::PARAM, {{PatchIds::id, "VCFFreq"}, {PatchIds::value, 0.5}}},
                     nullptr);
    return patch;
}

inline juce::File writePatch(const juce::File& file, const PatchInfo& info)
{
    if (!PatchFileIO::writePatchFile(makePatch(info), file))
        ADD_FAILURE() << "could not write " << file.getFullPathName();
    return file;
}

inline juce::File writeText(const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText(text);
    return file;
}

// The entries' names in library order.
inline juce::StringArray entryNames(const juce::ValueTree& library)
{
    juce::StringArray names;
    for (const auto& entry : library)
        names.add(entry[PatchIds::name].toString());
    return names;
}

// File names relative to a folder, in list order.
inline juce::StringArray relativeNames(const std::vector<juce::File>& files, const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : files)
        names.add(f.getRelativePathFrom(folder).replaceCharacter('\\', '/'));
    return names;
}

// Records every database notification as text, e.g. "selected Glass Pad".
struct RecordingListener : TKJuce_UPB_MDL_Manager::Listener
{
    juce::StringArray events;
    void selectedPatchChanged(juce::ValueTree& entry) override
    {
        events.add("selected " + entry[PatchIds::name].toString());
    }
    void entryAdded(juce::ValueTree& entry) override
    {
        events.add("added " + entry[PatchIds::name].toString());
    }
    void entriesRemoved(juce::ValueTree&) override { events.add("removed"); }
    // Marks moved without a selection that loads.
    int marks = 0;
    void markChanged() override { ++marks; }
};

// A trash folder of the test's own: moving a file there never touches the user's real trash.
inline std::function<bool(const juce::File&)> trashInto(const juce::File& trashFolder)
{
    return [trashFolder](const juce::File& file)
    {
        trashFolder.createDirectory();
        return file.moveFileTo(trashFolder.getNonexistentChildFile(file.getFileNameWithoutExtension(),
                                                                   file.getFileExtension(), false));
    };
}
} // namespace patchtest
