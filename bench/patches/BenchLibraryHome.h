#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace bench
{
class PrivateFolders;

// A home of the instrument's own, in a temporary folder for the life of this object, whose user folder
// holds a library of the given number of patches in 50 collections (one a fifth of the whole), each file as
// the instrument writes it (about 57 kB).
//
// With ZORVAN_BENCH_LIBRARY naming a folder, the patches are written there once, for every later run, and
// each run's user folder is made of links to them: a library of 50000 files takes minutes to write. The
// instrument replaces a file by writing a new one and renaming it over the old (a link of its own then), so
// a run changes none of the kept files; one that was changed all the same is written again at the next run.
// The library's cache of the first read is kept beside them for quick runs (keptCache).
class BenchLibraryHome
{
public:
    explicit BenchLibraryHome(int patches);
    ~BenchLibraryHome();

    // The library as written, before any instance ran: a run's saves and deletions change only its own links.
    static juce::String collectionName(int index);
    static juce::String patchName(int collection, int index);
    // The tags the library gives a patch (its number in the library): ten categories, two types of twelve
    // and one or two timbres of ten.
    struct Tags
    {
        juce::String category, types, timbres;
    };
    static Tags tagsOf(int patchNumber);
    // How many patches the collection holds.
    int collectionSize(int collection) const;

    int size() const { return patches; }
    // Where the instrument's library cache lies in this home.
    juce::File cacheFile() const;

    // Whether the patches are kept between runs.
    bool isKept() const { return store != juce::File(); }
    // Keeps a copy of the cache the first read wrote, while the links are as kept; restoreCache gives it to
    // the next run, which starts from it as a second instance would. False when there is none.
    void keepCache() const;
    bool restoreCache() const;

private:
    void writeStore();
    void linkStore();
    void writeLibraryInto(const juce::File& folder) const;
    void writePatch(const juce::File& folder, int collection, int index, int patchNumber) const;

    const int patches;
    juce::File store;
    std::unique_ptr<PrivateFolders> folders;
};
} // namespace bench
