#pragma once

#include "tklib/tklCPTFile.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <set>

// The editor's pictures come from the packed resource archive "data.cpt4" beside the factory patches.
// A handle opens it once and answers pictures by resource name, decoded from memory. An archive that is
// absent, damaged or unreadable leaves the handle without an archive: every picture is then null and the
// editor shows its resource-missing notice. Nothing here throws.
class DataArchive
{
public:
    // Opens the archive where the instrument looks for it.
    DataArchive();
    // Opens the archive at that path (tests, tools).
    explicit DataArchive(const juce::File& archiveFile);
    ~DataArchive();

    // The one handle of the process, opened when the library loads.
    static DataArchive& shared();
    // The shared-data folder followed by "Tarvik/Zorvan3/data.cpt4"; an empty file when there is no
    // shared-data folder.
    static juce::File getDataArchiveFile();

    // Drops the archive held and opens that one instead; message thread only, while nothing reads from it
    // (tests point the shared handle at an archive of their own).
    void reopen(const juce::File& archiveFile);

    // True when no usable archive was found: absent, not a file, or rejected by the reader.
    bool isMissing() const { return archive == nullptr; }
    const tkl::FileSystemProvider* getProvider() const { return archive.get(); }
    // Why the archive could not be used; empty when it is open.
    const juce::String& getProblem() const { return problem; }

    // The picture of that entry, or a null image when the archive is missing, the entry absent, or not a
    // whole PNG picture (a damaged one among them). Decoded pictures are kept in JUCE's image cache.
    juce::Image getImage(const juce::String& resourceName) const;
    // A drawable of an SVG or PNG entry; null on the same conditions.
    std::unique_ptr<juce::Drawable> getDrawable(const juce::String& resourceName) const;
    // The entry's bytes; false when they cannot be had.
    bool getData(const juce::String& resourceName, juce::MemoryBlock& data) const;
    // For callers that need a file: the entry written into the user's private folder of extracted
    // resources; an empty file when that cannot be done.
    juce::File extractToTempFile(const juce::String& resourceName) const;

    // How many requests named something the archive does not hold (or held nothing usable).
    int getNumMisses() const { return misses.load(); }

private:
    void open(const juce::File& archiveFile);
    void countMiss() const { ++misses; }

    std::unique_ptr<tkl::CPTFile> archive;
    juce::String problem;
    mutable std::atomic<int> misses{0};
    // The pictures (by archive and name) that did not decode: each is tried once, however many controls
    // ask for it.
    mutable juce::CriticalSection undecodableLock;
    mutable std::set<juce::int64> undecodable;

    JUCE_DECLARE_NON_COPYABLE(DataArchive)
};
