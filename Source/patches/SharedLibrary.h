#pragma once

#include "patches/LibraryNotices.h"
#include "patches/LibraryPicture.h"
#include "patches/LibraryReader.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <vector>

class PatchFileStamp;

/**
    One library for every instance of the process on the same cache file and library folders: its picture
    (the entries, held once), its reads and its notices to and from the process's other libraries. Each
    instance's database is a face onto it: the faces share the entries, and each keeps its own mark, its own
    selection and its own listeners. The library lives while a face holds it.

    The files are the truth, and the cache and the picture only hints checked against them: the first read
    takes from the cache only the entries of files unchanged since (see LibraryReader), and a check finds what
    other processes or programs changed since the picture was read, and takes in exactly that. A change one
    face makes reaches the other faces' listeners once its burst is over, as entriesChanged.

    Message thread, but where said.
*/
class SharedLibrary : private juce::AsyncUpdater
{
public:
    class Face
    {
    public:
        virtual ~Face() = default;
        // A whole read of the library was taken over: the first (the library holds every patch from now
        // on), or a later one. cutIsNew: what its walk left out differs from what was known before.
        virtual void libraryTaken(bool becameWhole, bool cutIsNew)
        {
            juce::ignoreUnused(becameWhole, cutIsNew);
        }
        // Another face, another library of the process or a check changed entries.
        virtual void entriesChangedElsewhere() {}
        // The cache could not be written: the reason names the file and the system's reason.
        virtual void cacheNotWritten(const juce::String& reason) { juce::ignoreUnused(reason); }
    };

    // While in scope, the instances made on the calling thread act as if they ran in a process of their own:
    // they share no library with the instances made outside it and hear none of their notices. Tests act
    // out another process's instance with it.
    class AsAnotherProcess
    {
    public:
        AsAnotherProcess();
        ~AsAnotherProcess();
        AsAnotherProcess(const AsAnotherProcess&) = delete;
        AsAnotherProcess& operator=(const AsAnotherProcess&) = delete;

    private:
        int before;
    };

    // The library of the process for the cache file and folders: the one every instance on them shares,
    // made when no instance holds it. Any thread.
    static std::shared_ptr<SharedLibrary> of(const juce::File& cacheFile,
                                             const juce::Array<juce::File>& folders);
    // A library of its own, which no other instance finds.
    explicit SharedLibrary(const juce::File& cacheFile);
    ~SharedLibrary() override;

    LibraryPicture& picture() noexcept { return libraryPicture; }
    const LibraryPicture& picture() const noexcept { return libraryPicture; }
    const juce::File& getCacheFile() const noexcept { return cacheFile; }

    void addFace(Face* face);
    void removeFace(Face* face);
    int numFaces() const noexcept { return static_cast<int>(faces.size()); }

    // While in scope, what changes in the library is the face's doing: its own listeners hear of it as it
    // happens, the other faces afterwards.
    class Acting
    {
    public:
        Acting(SharedLibrary& library, Face* face);
        ~Acting();
        Acting(const Acting&) = delete;
        Acting& operator=(const Acting&) = delete;

    private:
        SharedLibrary& library;
        Face* before;
    };

    // The first read of the library, begun by the instance that made it: on a thread of its own
    // (inBackground) or now. False when the library was read already, or is being read.
    bool startFirstRead(const juce::Array<juce::File>& folders, LibraryWalk::Limits limits,
                        bool inBackground);
    bool isFirstReadUnderWay() const noexcept { return firstReader != nullptr; }
    bool wasReadOnce() const noexcept { return readStarted; }
    double firstReadProgress() const;

    // Checks the library against the files on a thread of its own and takes in what changed there since it
    // was read (another process's save, a file copied in, swapped, renamed, re-tagged or deleted). Nothing
    // while the first read is under way, which checks everything. Asked again while a check runs, one more
    // follows it.
    void checkAgainstFiles();
    bool isChecking() const noexcept { return checker != nullptr || checkAgain; }

    // A whole read taken over: the entries the read found replace the library's, but those of files the
    // library changed since the read began, which stay as the library holds them. Nothing for a read older
    // than the library (begun before one already taken over). taken: the read was taken over; someWent: an
    // entry the library held is gone; cutIsNew: the walk's cut differs from the library's before.
    struct Taken
    {
        bool taken = false;
        bool someWent = false;
        bool cutIsNew = false;
    };
    Taken takeRead(const LibraryPicture::FullRead& read, LibraryScanResult result);
    // The same for a read made here and now.
    Taken applyRead(LibraryScanResult result);

    // The folders of the library: the paths of the cache are checked against them, and the notices of the
    // process's other libraries reach it for files below them.
    void setFolders(const juce::Array<juce::File>& folders);
    // The bounds of every read's walk.
    LibraryWalk::Limits limits;

    // Tells the process's other libraries whose folders hold the file what was written there (patch, with
    // the stamp of the write), or that it was removed. Any thread.
    void tellOthersWritten(const juce::File& file, const juce::ValueTree& patch,
                           const PatchFileStamp& written) const;
    void tellOthersRemoved(const juce::File& file) const;
    // The library entry of a file as written (patch, with the stamp of the write).
    static juce::ValueTree entryAsWritten(const juce::File& file, const juce::ValueTree& patch,
                                          const PatchFileStamp& written);
    // The library takes a file one of its faces wrote (entry: as written) or removed (invalid entry), as its
    // other libraries take notices: for writes no operation takes in itself (a patch renamed into a new file,
    // an import). From another thread it is taken on the message thread. The face's listeners hear of it as
    // their own change.
    void takeOwnWrite(const juce::String& path, const juce::ValueTree& entry, Face* face);

    // Tells every face, on the message thread, that a write of the cache failed and why. Any thread.
    void cacheNotWritten(const juce::String& reason);

private:
    void handleAsyncUpdate() override;
    // Runs the work on the message thread after the call returns, in order.
    void post(std::function<void()> work);
    void takeFirstRead(LibraryReader::Read read);
    // Replaces the entries by the read's (readHereAndNow: reads begun before are older than the library now).
    Taken replaceWith(LibraryScanResult result, bool readHereAndNow);
    void takeCheck(LibraryReader::Read read);
    // One file's entry as read now (invalid: none); answers whether the library changed.
    bool takeChange(const juce::String& path, const juce::ValueTree& entry);
    void picturedChanged();
    void takeNotices(std::vector<LibraryNotices::Notice> notices);
    bool takeNotice(const LibraryNotices::Notice& notice);
    void tellFacesTaken(bool becameWhole, bool cutIsNew);

    const juce::File cacheFile;
    // The process it acts in (see AsAnotherProcess).
    const int process;
    LibraryPicture libraryPicture;
    juce::String registryKey;

    std::vector<Face*> faces;
    Face* acting = nullptr;
    // The faces that are still to hear of changes made elsewhere.
    std::vector<Face*> toTell;

    juce::CriticalSection postLock;
    std::vector<std::function<void()>> posted;

    // Whether a whole read was begun or taken over.
    bool readStarted = false;
    std::unique_ptr<LibraryReader> firstReader;
    LibraryPicture::FullRead firstRead;
    std::unique_ptr<LibraryReader> checker;
    LibraryPicture::FullRead checkRead;
    bool checkAgain = false;

    // Last: it goes first, so no notice reaches a library being taken apart.
    std::unique_ptr<LibraryNotices::Inbox> inbox;

    JUCE_DECLARE_NON_COPYABLE(SharedLibrary)
};
