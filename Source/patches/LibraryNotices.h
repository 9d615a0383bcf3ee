#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <vector>

// Every instance of the plug-in keeps its own picture of the library (its database), and the
// instances often share their library folders. What one instance writes there (a save, a mark, a rename, an
// import, a delete) is told through these notices to every other instance whose folders hold the file, so
// that all of them show the library as the files now hold it, without reading the library again.
// Instances of one plug-in binary share the notices (the VST3 and the VST2 loaded side by side do not).
//
// A notice carries the library entry of the file as written (the writer built it once, from the patch it
// wrote), or none when the file is gone. Notices are posted on any thread and delivered on the message
// thread, in the order they were posted, in bursts: one delivery takes every notice waiting.
namespace LibraryNotices
{
struct Notice
{
    juce::String path;
    // The file's entry as written, with the stamp of the write; invalid: the file was removed.
    juce::ValueTree entry;
};

// An instance's end of the notices: it hears what every other inbox's owner wrote into its folders. Built
// and destroyed on any thread; a notice still on its way when the inbox goes is dropped.
class Inbox : private juce::AsyncUpdater
{
public:
    using Deliver = std::function<void(std::vector<Notice>)>;
    // process: the inboxes of one process hear each other; tests act out several processes in one (see
    // SharedLibrary::AsAnotherProcess).
    explicit Inbox(Deliver deliver, int process = 0);
    ~Inbox() override;

    // The folders whose files this inbox hears of (any depth); none until set.
    void setFolders(const juce::Array<juce::File>& folders);

    // Tells every other inbox whose folders hold the file; any thread. The entry is copied for each.
    void tellOthers(const juce::File& file, const juce::ValueTree& entry) const;

private:
    void handleAsyncUpdate() override;
    bool holds(const juce::String& path) const;

    Deliver deliver;
    const int process;
    // Guarded by the registry's lock.
    juce::StringArray folderPaths;
    std::vector<Notice> waiting;

    JUCE_DECLARE_NON_COPYABLE(Inbox)
};
} // namespace LibraryNotices
