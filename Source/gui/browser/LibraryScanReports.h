#pragma once

#include "patches/LegacyImportJob.h"
#include "patches/LibraryWalk.h"

#include <juce_core/juce_core.h>

#include <map>
#include <set>
#include <vector>

// What the library view tells the user after a rescan or a conversion: the texts of the duplicate,
// invalid-file and legacy questions, and the record of the legacy files (and programs) already converted,
// so that a rescan does not offer them again (they stay where they are, and each conversion would add
// copies).
namespace LibraryScanReports
{
// How many names a message lists before "...".
inline constexpr int namesShown = 11;

// The names (without folder and extension, each followed by ", ") the invalid-file and duplicate messages
// list. One count runs through both: the invalid files' names come first, at most namesShown of them and
// then "..."; when that list was not cut, the duplicates fill only what it left of the namesShown and the
// count starts again after a cut.
struct ScanNameLists
{
    juce::String invalidNames;
    juce::String duplicateNames;
};
ScanNameLists scanNameLists(const std::vector<juce::File>& invalid,
                            const std::vector<juce::File>& duplicates);

// Every file's full path, one a line.
juce::String fullList(const std::vector<juce::File>& files);

juce::String duplicatesMessage(size_t count, const juce::String& names);
juce::String invalidFilesMessage(size_t count, const juce::String& names);
juce::String legacyMessage(int count);

// What the user is told when the scan's walk left folders out (see LibraryWalk); empty when it left
// nothing out.
juce::String walkCutMessage(const LibraryWalk::Cut& cut, const LibraryWalk::Limits& limits);

// Said when files of a collection could not be written: the patches as changedOnDiskMessage names them, then
// the first failure's reason (the file or folder and the system's word).
juce::String notWrittenMessage(const juce::String& collection, const juce::StringArray& names,
                               const juce::String& notDone, const juce::String& reason);

// What the user is told when files no longer held the patches the library knows there (another instance or
// program deleted, renamed or replaced them since the library was read), so that an action left them alone:
// the patches of the collection by name (at most four, then how many more) and what was not done to them
// ("renamed", "deleted").
juce::String changedOnDiskMessage(const juce::String& collection, const juce::StringArray& names,
                                  const juce::String& notDone);

// What the user is told when a conversion could not write some of its patches: how many legacy files are
// therefore offered again.
juce::String unfinishedConversionMessage(int count);

// The legacy files converted so far, stored one a line in a text file beside the library cache as path,
// size and modification time; a file only partly converted (an interrupted conversion, a patch file that
// could not be written) follows them with "|done:" and the numbers of its finished programs, so that the
// next conversion does only the rest. A file that changed since is offered again in full.
//
// One object belongs to one thread at a time: the conversion records into it on its own thread, and the
// message thread reads it once the conversion has ended.
class ConvertedLegacyFiles
{
public:
    explicit ConvertedLegacyFiles(juce::File storeFile);

    // Whether every program of the file is converted.
    bool contains(const juce::File& file) const;
    // Records whole files and writes the store; false when it could not be written.
    bool add(const std::vector<juce::File>& files);
    // Records one finished program of a file of programCount programs (the whole file once all of them
    // are) and writes the store; false when it could not be written.
    bool addProgram(const juce::File& file, int program, int programCount);
    // The files not converted completely yet, in their order.
    std::vector<juce::File> notConverted(const std::vector<juce::File>& files) const;
    // The conversion of those files: each with the programs finished already.
    LegacyImportJob jobFor(const std::vector<juce::File>& files) const;

    static juce::String keyFor(const juce::File& file);

private:
    bool write() const;

    juce::File store;
    juce::StringArray keys;
    std::map<juce::String, std::set<int>> partlyConverted;
};
} // namespace LibraryScanReports
