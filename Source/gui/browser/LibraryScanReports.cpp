/*
 * Builds the texts shown after a library scan or a legacy conversion, and keeps the record of
 * legacy files and programs already converted. The message functions are pure: they put counts,
 * names and reasons into fixed sentences, and the two about patches that were not handled share
 * one opening. The record is read from its text file once, on construction, and then held in
 * memory as whole-file keys and per-file sets of program numbers. Each new entry changes memory
 * first and then rewrites the whole text file. Later scans ask the record which files are left,
 * and a job built from those carries the programs already finished.
 */
#include "gui/browser/LibraryScanReports.h"

#include "patches/AtomicFileWriter.h"

namespace LibraryScanReports
{
ScanNameLists scanNameLists(const std::vector<juce::File>& invalid, const std::vector<juce::File>& duplicates)
{
    // Captured by reference, so the second list goes on counting where the first stopped. With 4
    // invalid files, 7 duplicates fit; with exactly 11, the first list is uncut and any duplicates
    // show as "..." alone.
    int counter = 0;
    const auto build = [&counter](const std::vector<juce::File>& files)
    {
        juce::String text;
        for (const auto& file : files)
        {
            // Tested before a name is added, so 11 files are listed in full and the twelfth brings
            // the "...".
            if (counter >= namesShown)
            {
                counter = 0;
                return text + "...";
            }
            text << file.getFileNameWithoutExtension() << ", ";
            ++counter;
        }
        return text;
    };
    ScanNameLists lists;
    // The invalid names must be built first: they have first claim on the shared count.
    lists.invalidNames = build(invalid);
    lists.duplicateNames = build(duplicates);
    return lists;
}

juce::String fullList(const std::vector<juce::File>& files)
{
    juce::StringArray lines;
    for (const auto& file : files)
        lines.add(file.getFullPathName());
    return lines.joinIntoString("\n");
}

juce::String duplicatesMessage(size_t count, const juce::String& names)
{
    return juce::String(static_cast<int>(count)) +
           " duplicate patch(es) detected.\nOnly one version of these patches will be available.\n\n" + names;
}

juce::String invalidFilesMessage(size_t count, const juce::String& names)
{
    return juce::String(static_cast<int>(count)) +
           " invalid patch(es) detected.\nWould you like to move these files to trash?\n\n" + names;
}

juce::String legacyMessage(int count)
{
    return juce::String(count) +
           " legacy patches/banks detected.\n Would you like to convert them to be compatible with this "
           "instrument?\n(These will be saved into your default save location).";
}

juce::String walkCutMessage(const LibraryWalk::Cut& cut, const LibraryWalk::Limits& limits)
{
    if (cut.isEmpty())
        return {};

    juce::String text{"The library scan left some folders out: patches there are not in the library.\n"};
    for (const auto& [libraryFolder, reading] : cut.stoppedWalks)
        text << "\nIt stopped at its bound of " << limits.maxPatches << " patches or " << limits.maxEntries
             << " files and folders looked at, in " << libraryFolder.getFullPathName().quoted() << ", in "
             << reading.getFullPathName().quoted() << ". A link there may lead to a very large folder.\n";

    // Every library folder with folders too deep is named, with the first of them.
    for (const auto& libraryFolder : cut.libraryFoldersCut())
    {
        int count = 0;
        juce::File first;
        // The two lists run in parallel, folder i lying below library folder i, and the shorter
        // one bounds the loop. The count rises only on a match, because && stops before it
        // otherwise, so the first match is kept as the example while the rest are merely counted.
        for (size_t i = 0; i < cut.tooDeepFolders.size() && i < cut.tooDeepBelow.size(); ++i)
            if (cut.tooDeepBelow[i] == libraryFolder && count++ == 0)
                first = cut.tooDeepFolders[i];
        if (count > 0)
            text << "\nIn " << libraryFolder.getFullPathName().quoted() << ", " << count
                 << " folder(s) lie more than " << limits.maxDepth << " levels deep, such as "
                 << first.getFullPathName().quoted() << ".\n";
    }
    return text;
}

namespace
{
juce::String patchesNotDone(const juce::String& collection, const juce::StringArray& names,
                            const juce::String& notDone)
{
    constexpr int shownNames = 4;
    // The last argument is how many names to join, not an end index: 6 names give four of them and
    // then " and 2 more".
    auto shown = names.joinIntoString(", ", 0, shownNames);
    if (names.size() > shownNames)
        shown << " and " << (names.size() - shownNames) << " more";
    const bool one = names.size() == 1;
    return juce::String(names.size()) + (one ? " patch" : " patches") + " of the collection " +
           collection.quoted() + (one ? " was not " : " were not ") + notDone + ": " + shown + ".\n";
}
} // namespace

juce::String notWrittenMessage(const juce::String& collection, const juce::StringArray& names,
                               const juce::String& notDone, const juce::String& reason)
{
    return patchesNotDone(collection, names, notDone) + reason;
}

juce::String changedOnDiskMessage(const juce::String& collection, const juce::StringArray& names,
                                  const juce::String& notDone)
{
    const bool one = names.size() == 1;
    return patchesNotDone(collection, names, notDone) +
           (one ? "Its file changed on disk: it no longer holds the patch this library knows there. It was "
                  "left as it is, and the library is read again."
                : "Their files changed on disk: they no longer hold the patches this library knows there. "
                  "They were left as they are, and the library is read again.");
}

juce::String unfinishedConversionMessage(int count)
{
    return "Some converted patches could not be saved.\n" + juce::String(count) +
           " legacy patches/banks will be offered again.";
}

namespace
{
const juce::String partlyConvertedMark{"|done:"};
}

ConvertedLegacyFiles::ConvertedLegacyFiles(juce::File storeFile)
    : store(std::move(storeFile))
{
    juce::StringArray lines;
    if (store.existsAsFile())
        store.readLines(lines);
    for (const auto& line : lines)
    {
        if (line.isEmpty())
            continue;
        // A line without the mark is the key of a file converted whole.
        if (!line.contains(partlyConvertedMark))
        {
            keys.add(line);
            continue;
        }
        // "/a/b|2048|1700|done:0,3" gives the key "/a/b|2048|1700" with programs 0 and 3. The key
        // has to match what keyFor returns character for character, or the file counts as not
        // started.
        auto& programs = partlyConverted[line.upToLastOccurrenceOf(partlyConvertedMark, false, false)];
        for (const auto& number : juce::StringArray::fromTokens(
                 line.fromLastOccurrenceOf(partlyConvertedMark, false, false), ",", {}))
            if (number.isNotEmpty() && number.containsOnly("0123456789"))
                programs.insert(number.getIntValue());
    }
}

juce::String ConvertedLegacyFiles::keyFor(const juce::File& file)
{
    // Size and time are read from disk at each call, so a key describes the file as it is at that
    // moment.
    return file.getFullPathName() + "|" + juce::String(file.getSize()) + "|" +
           juce::String(file.getLastModificationTime().toMilliseconds());
}

bool ConvertedLegacyFiles::contains(const juce::File& file) const
{
    return keys.contains(keyFor(file));
}

bool ConvertedLegacyFiles::add(const std::vector<juce::File>& files)
{
    for (const auto& file : files)
    {
        const auto key = keyFor(file);
        keys.addIfNotAlreadyThere(key);
        // A file now recorded whole must lose its partial entry, or write would store it in both
        // forms.
        partlyConverted.erase(key);
    }
    return write();
}

bool ConvertedLegacyFiles::addProgram(const juce::File& file, int program, int programCount)
{
    const auto key = keyFor(file);
    // Nothing changes for a file already recorded whole, so the store is not written again.
    if (keys.contains(key))
        return true;
    auto& programs = partlyConverted[key];
    programs.insert(program);
    // A set holds each number once, so repeating a program does not bring the file nearer to its
    // end. With programCount 3, programs 0, 2 and 2 leave it partial; program 1 then moves it to
    // the whole files.
    if (static_cast<int>(programs.size()) >= programCount)
    {
        partlyConverted.erase(key);
        keys.add(key);
    }
    // Written after each program, so an interrupted conversion keeps what was recorded. If writing
    // fails, the entry stays in memory and goes out with the next write that succeeds.
    return write();
}

std::vector<juce::File> ConvertedLegacyFiles::notConverted(const std::vector<juce::File>& files) const
{
    std::vector<juce::File> left;
    for (const auto& file : files)
        if (!contains(file))
            left.push_back(file);
    return left;
}

LegacyImportJob ConvertedLegacyFiles::jobFor(const std::vector<juce::File>& files) const
{
    auto job = LegacyImportJob::of(files);
    // Files converted whole have no partial entry and are not filtered out here, so the list
    // passed in should come from notConverted.
    for (auto& source : job.sources)
        if (const auto found = partlyConverted.find(keyFor(source.file)); found != partlyConverted.end())
            source.programsDone = found->second;
    return job;
}

bool ConvertedLegacyFiles::write() const
{
    // A copy, since the partial lines are appended to it and must not end up among the whole-file
    // keys.
    auto lines = keys;
    for (const auto& [key, programs] : partlyConverted)
    {
        juce::StringArray numbers;
        for (const auto program : programs)
            numbers.add(juce::String(program));
        lines.add(key + partlyConvertedMark + numbers.joinIntoString(","));
    }
    const auto text = lines.joinIntoString("\n");
    // The byte count leaves out the terminating zero, so the file holds the text alone.
    return AtomicFileWriter::replaceFileContent(store, text.toRawUTF8(), text.getNumBytesAsUTF8());
}
} // namespace LibraryScanReports
