#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

/**
    What this instance last read or wrote in a patch file: how the system described the file then (its size,
    its modification and change times, where it lies on disk) and a hash of its bytes. Another instance or
    program that writes the file changes its description: a file still described as it was holds the bytes
    it held, which is known without reading it (isUntouched); of a file described otherwise, the bytes read
    now are compared (sameBytesAs the stamp of that read).

    A library entry carries the stamp of the read it was made from (under "fileStamp", which no patch file
    holds and the cache keeps), so that a check of many files (a collection deleted) costs a look at each,
    not a parse.
*/
class PatchFileStamp
{
public:
    // The system's description of a file; invalid when it names no readable plain file.
    struct Description
    {
        bool valid = false;
        juce::int64 size = 0, modified = 0, changed = 0;
        juce::uint64 device = 0, node = 0;
        // When it was taken (system clock, nanoseconds); not part of the description's identity.
        juce::int64 takenAt = 0;

        bool operator==(const Description& other) const noexcept;
        bool operator!=(const Description& other) const noexcept { return !(*this == other); }
    };

    static Description describe(const juce::File& file);

    // The stamp of bytes read from a file that was described as `before` just before the read.
    static PatchFileStamp ofRead(const Description& before, const void* data, size_t size);

    // The stamp of bytes this instance has just written into the file: what the file holds now when it
    // holds them, otherwise (another writer came in between) only the bytes, so that the file counts as
    // changed since.
    static PatchFileStamp ofWritten(const juce::File& file, const juce::MemoryBlock& written);

    // Whether the file is described now exactly as it was, and that description tells every write apart:
    // no other writer has touched it since. A description whose times lie too close to the read (a file
    // system keeping whole seconds, or a clock that ticks coarsely) cannot tell a write made in the same tick
    // from none, nor can one of an unknown read time: such a file counts as touched, and is read again.
    bool isUntouched(const juce::File& file) const;
    // The same for a description of the file taken just now.
    bool vouchesFor(const Description& now) const;

    // How finely the file system is taken to keep times; tests set whole seconds to act out such a file
    // system. Times are truncated to it.
    static void setTimeResolutionForTests(juce::int64 nanoseconds);

    // Whether another stamp is of the same bytes.
    bool sameBytesAs(const PatchFileStamp& other) const noexcept;

    bool isKnown() const noexcept { return numBytes >= 0; }

    // As a library entry keeps it.
    static const juce::Identifier property;
    static PatchFileStamp of(const juce::ValueTree& entry);
    void storeIn(juce::ValueTree& entry) const;

private:
    // Whether the description tells every later write apart (see isUntouched).
    bool isSettled() const;
    static juce::uint64 hashOf(const void* data, size_t size) noexcept;

    Description disk;
    // When the description was taken (system clock, nanoseconds); 0 when unknown.
    juce::int64 describedAt = 0;
    juce::int64 numBytes = -1;
    juce::uint64 hash = 0;
};
