#pragma once

#include "patches/LibraryCacheCopies.h"
#include "patches/LibraryScanResult.h"
#include "patches/LibraryWalk.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class LibraryCacheWriter;

/**
    The library's cache file, which spares a start the reading of every patch file: read, checked and
    written here. The file is a compressed tree (see CompressedTreeFile): an "MD_LIB" root holding one
    "Patch" entry per patch, in library order, without selection marks, and what the last scan's walk left
    out of the folders (four lists of paths on the root).

    The cache is written from copies of the entries that no one changes once made (the picture), so that a
    write in the background hands them to the writing thread as they are and a change of one entry copies
    that entry alone: entries changed since the last write are copied then; after a change of many, or of the
    whole library, the picture is made again whole. Writes keep their order (see LibraryCacheWriter).

    Message thread, except the static functions, which any thread may call.
*/
class LibraryCache
{
public:
    // Hands what the picture lets go of (copies of thousands of entries) to be freed away from the message
    // thread.
    using Retire = std::function<void(std::shared_ptr<void>)>;

    LibraryCache(juce::File cacheFile, Retire retire);
    // Writes what is still queued: a closing instance loses no change of its library.
    ~LibraryCache();

    const juce::File& getFile() const noexcept { return file; }

    // The cache file's entries, checked as a start checks them (usable paths below the folders when known,
    // each name once), without touching any library; nothing when the file is missing or damaged.
    static std::optional<LibraryScanResult> read(const juce::File& file,
                                                 const juce::Array<juce::File>* folders);

    // Writes a scan's entries as the cache file, as a library holding exactly them would be written; a
    // failure names the file and the system's reason.
    static juce::Result write(const LibraryScanResult& result, const juce::File& file);

    // A deep copy of a library without "selected" on any entry, with the walk's cut: what the cache stores.
    static juce::ValueTree copyWithoutSelection(const juce::ValueTree& library, const LibraryWalk::Cut& cut);
    // What the cache stores of one entry.
    static juce::ValueTree copyOf(const juce::ValueTree& entry);

    // Writes the library now and waits for the write; false when it failed.
    bool writeNow(const juce::ValueTree& library, const LibraryWalk::Cut& cut);
    // Copies what changed since the last write and writes the library on the cache's own thread.
    void writeInBackground(const juce::ValueTree& library, const LibraryWalk::Cut& cut);
    // Returns once every write queued so far is on disk.
    void waitForWrites();
    // Told of every write of the cache that fails, on the writing thread (see LibraryCacheWriter); null
    // tells no one, and once it is null no failure is told any more.
    void setFailureHandler(std::function<void(const juce::String& reason)> handler);

    // The picture follows the library's edits, entry by entry.
    void entryAdded(const juce::ValueTree& library, const juce::ValueTree& child);
    void entryRemoved(const juce::ValueTree& child, int index);
    void entryChanged(const juce::ValueTree& entry);
    void orderChanged() { whole = false; }
    // Many entries changed together (a collection renamed).
    void entriesChanged(const juce::ValueTree& library, const std::vector<juce::ValueTree>& changed);
    // The entries at the places marked in goes left the library (removed, in library order).
    void entriesRemoved(int count, const std::vector<bool>& goes,
                        const std::vector<juce::ValueTree>& removed);
    // The library was replaced whole: the picture is made again at the next write.
    void drop();
    // The library was replaced whole by entries of which these are the copies, in library order (made where
    // the entries were read): they are the picture.
    void takePicture(LibraryCacheCopies copies);

    // The picture brought up to date with the library, in library order.
    juce::Array<juce::ValueTree> upToDatePicture(const juce::ValueTree& library);

private:
    std::function<void(const juce::String&)> failureHandler;
    // Whether the picture follows one more edit of the library: past a handful since the last write, each
    // would cost a search or a shift of thousands, and the picture is made again whole at the next write.
    bool follows();
    LibraryCacheWriter& writer();

    const juce::File file;
    Retire retire;
    void bringUpToDate(const juce::ValueTree& library);

    LibraryCacheCopies picture;
    juce::Array<juce::ValueTree> stale;
    bool whole = false;
    int edits = 0;
    std::unique_ptr<LibraryCacheWriter> cacheWriter;

    JUCE_DECLARE_NON_COPYABLE(LibraryCache)
};
