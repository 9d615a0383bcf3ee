#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// What the library view tells the user after a rescan or a conversion: the texts of the duplicate,
// invalid-file and legacy questions, and the record of the legacy files already converted, so that a
// rescan does not offer them again (they stay where they are, and each conversion would add copies).
namespace LibraryScanReports
{
// The file names without folder and extension, each followed by ", ", at most maxNames of them, then
// "..." when there were more.
juce::String shortNameList(const std::vector<juce::File>& files, int maxNames);

// Every file's full path, one a line.
juce::String fullList(const std::vector<juce::File>& files);

juce::String duplicatesMessage(const std::vector<juce::File>& duplicates);
juce::String invalidFilesMessage(const std::vector<juce::File>& invalid);
juce::String legacyMessage(int count);

// How many names the messages list before "...".
inline constexpr int namesShown = 11;

// The legacy files converted so far, stored one a line as path, size and modification time in a text
// file beside the library cache. A file that changed since is offered again.
class ConvertedLegacyFiles
{
public:
    explicit ConvertedLegacyFiles(juce::File storeFile);

    bool contains(const juce::File& file) const;
    // Records the files and writes the store; false when it could not be written.
    bool add(const std::vector<juce::File>& files);
    // The files not converted yet, in their order.
    std::vector<juce::File> notConverted(const std::vector<juce::File>& files) const;

    static juce::String keyFor(const juce::File& file);

private:
    juce::File store;
    juce::StringArray keys;
};
} // namespace LibraryScanReports
