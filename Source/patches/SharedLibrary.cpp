#include "patches/SharedLibrary.h"

#include "patches/InstanceWrites.h"
#include "patches/LibraryEntries.h"
#include "patches/PatchFileStamp.h"
#include "patches/PatchIdentifiers.h"
#include "patches/PatchNames.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <set>

namespace
{
// The libraries of the process, by cache file and folders. One registry per loaded plug-in binary, as for
// the notices: the VST3 and the VST2 loaded side by side each hold their own.
struct Registry
{
    std::mutex lock;
    std::map<juce::String, std::weak_ptr<SharedLibrary>> libraries;
};

Registry& registry()
{
    static Registry shared;
    return shared;
}

thread_local int processOfNewInstances = 0;
std::atomic<int> processesActedOut{0};

juce::String keyOf(int process, const juce::File& cacheFile, const juce::Array<juce::File>& folders)
{
    juce::StringArray parts{juce::String(process), cacheFile.getFullPathName()};
    for (const auto& folder : folders)
        parts.add(folder.getFullPathName());
    return parts.joinIntoString("\n");
}
} // namespace

std::shared_ptr<SharedLibrary> SharedLibrary::of(const juce::File& cacheFile,
                                                 const juce::Array<juce::File>& folders)
{
    auto& r = registry();
    const auto key = keyOf(processOfNewInstances, cacheFile, folders);
    const std::lock_guard<std::mutex> guard(r.lock);
    if (auto found = r.libraries[key].lock())
        return found;
    auto library = std::make_shared<SharedLibrary>(cacheFile);
    library->registryKey = key;
    r.libraries[key] = library;
    return library;
}

SharedLibrary::AsAnotherProcess::AsAnotherProcess()
    : before(processOfNewInstances)
{
    processOfNewInstances = ++processesActedOut;
}

SharedLibrary::AsAnotherProcess::~AsAnotherProcess()
{
    processOfNewInstances = before;
}

SharedLibrary::SharedLibrary(const juce::File& libraryCacheFile)
    : cacheFile(libraryCacheFile)
    , process(processOfNewInstances)
    , libraryPicture(libraryCacheFile)
    , inbox(std::make_unique<LibraryNotices::Inbox>(
          [this](std::vector<LibraryNotices::Notice> notices) { takeNotices(std::move(notices)); }, process))
{
    libraryPicture.onChanged = [this] { picturedChanged(); };
    libraryPicture.getCache().setFailureHandler([this](const juce::String& reason)
                                                { cacheNotWritten(reason); });
}

SharedLibrary::~SharedLibrary()
{
    inbox.reset();
    // What fails from now on is told to no one: the faces are gone.
    libraryPicture.getCache().setFailureHandler(nullptr);
    // A read or a check half way ends here, unused.
    firstReader.reset();
    checker.reset();
    cancelPendingUpdate();
    libraryPicture.onChanged = nullptr;
    // Patches saved, rewritten or deleted while a read was under way are on disk, but perhaps not in the
    // cache that read wrote: the cache is written from a whole library. A library closed before its first
    // read landed leaves the cache as it was; the next start checks it against the files anyway.
    if (libraryPicture.changedDuringUnfinishedRead() && libraryPicture.wholeLibrary)
        libraryPicture.getCache().writeNow(libraryPicture.tree, libraryPicture.walkCut);

    if (registryKey.isNotEmpty())
    {
        auto& r = registry();
        const std::lock_guard<std::mutex> guard(r.lock);
        if (const auto found = r.libraries.find(registryKey);
            found != r.libraries.end() && found->second.expired())
            r.libraries.erase(found);
    }
}

void SharedLibrary::addFace(Face* face)
{
    if (std::find(faces.begin(), faces.end(), face) == faces.end())
        faces.push_back(face);
}

void SharedLibrary::removeFace(Face* face)
{
    faces.erase(std::remove(faces.begin(), faces.end(), face), faces.end());
    toTell.erase(std::remove(toTell.begin(), toTell.end(), face), toTell.end());
    if (acting == face)
        acting = nullptr;
}

SharedLibrary::Acting::Acting(SharedLibrary& libraryActedOn, Face* face)
    : library(libraryActedOn)
    , before(libraryActedOn.acting)
{
    library.acting = face;
}

SharedLibrary::Acting::~Acting()
{
    library.acting = before;
}

void SharedLibrary::picturedChanged()
{
    // The other faces hear of it once the burst is over.
    bool added = false;
    for (auto* face : faces)
        if (face != acting && std::find(toTell.begin(), toTell.end(), face) == toTell.end())
        {
            toTell.push_back(face);
            added = true;
        }
    if (added)
        triggerAsyncUpdate();
}

void SharedLibrary::post(std::function<void()> work)
{
    {
        const juce::ScopedLock sl(postLock);
        posted.push_back(std::move(work));
    }
    triggerAsyncUpdate();
}

void SharedLibrary::handleAsyncUpdate()
{
    std::vector<std::function<void()>> due;
    {
        const juce::ScopedLock sl(postLock);
        due.swap(posted);
    }
    for (auto& work : due)
        work();

    auto telling = std::exchange(toTell, {});
    for (auto* face : telling)
        // A face may go while another is told.
        if (std::find(faces.begin(), faces.end(), face) != faces.end())
            face->entriesChangedElsewhere();
}

bool SharedLibrary::startFirstRead(const juce::Array<juce::File>& folders, LibraryWalk::Limits walkLimits,
                                   bool inBackground)
{
    if (firstReader != nullptr || readStarted)
        return false;
    readStarted = true;
    limits = walkLimits;
    setFolders(folders);
    libraryPicture.wholeLibrary = false;
    firstRead = libraryPicture.beginFullRead();
    LibraryReader::Job job;
    job.kind = LibraryReader::Kind::first;
    job.cacheFile = cacheFile;
    job.folders = folders;
    job.limits = walkLimits;
    if (!inBackground)
    {
        takeFirstRead(LibraryReader::readNow(job, nullptr));
        return true;
    }
    // The reader hands its result to the message thread, where the library changes; a reader stopped by the
    // library closing hands over nothing, and what it posted dies with the library.
    firstReader = std::make_unique<LibraryReader>(
        std::move(job), [this](LibraryReader::Read read)
        { post([this, read = std::move(read)]() mutable { takeFirstRead(std::move(read)); }); });
    firstReader->start();
    return true;
}

double SharedLibrary::firstReadProgress() const
{
    return firstReader != nullptr && !libraryPicture.wholeLibrary ? firstReader->getProgress() : 1.0;
}

void SharedLibrary::cacheNotWritten(const juce::String& reason)
{
    // The writer names the folder and the system's reason; the user hears which file too.
    post(
        [this, said = cacheFile.getFileName().quoted() + ": " + reason]
        {
            for (auto* face : std::vector<Face*>(faces))
                if (std::find(faces.begin(), faces.end(), face) != faces.end())
                    face->cacheNotWritten(said);
        });
}

void SharedLibrary::takeFirstRead(LibraryReader::Read read)
{
    firstReader.reset();
    // The faces that show the library hear of it once it is theirs.
    if (read.cacheFailure.isNotEmpty())
        cacheNotWritten(read.cacheFailure);
    // A refresh asked for during the read, and taken over before it, read the folders later: this read is
    // older than the library then.
    takeRead(firstRead, std::move(read.result));
}

SharedLibrary::Taken SharedLibrary::takeRead(const LibraryPicture::FullRead& read, LibraryScanResult result)
{
    Taken taken;
    const auto changed = libraryPicture.endFullRead(read);
    if (!changed.has_value())
    {
        // Its cache may have replaced the newer one's.
        if (libraryPicture.wholeLibrary)
            libraryPicture.getCache().writeNow(libraryPicture.tree, libraryPicture.walkCut);
        return taken;
    }
    const auto& changedPaths = *changed;
    if (!changedPaths.empty())
    {
        // The files saved, rewritten or deleted during the read are on disk as the library holds them: their
        // entries (the same objects) and their names win over the read's.
        juce::Array<juce::ValueTree> staying;
        std::set<juce::String> stayingNames;
        for (const auto& entry : libraryPicture.tree)
            if (changedPaths.count(entry[PatchIds::path].toString()) > 0)
            {
                staying.add(entry);
                stayingNames.insert(PatchNames::comparable(entry[PatchIds::name].toString()));
            }
        juce::Array<juce::ValueTree> entries;
        for (const auto& entry : result.entries)
            if (changedPaths.count(entry[PatchIds::path].toString()) == 0 &&
                stayingNames.count(PatchNames::comparable(entry[PatchIds::name].toString())) == 0)
                entries.add(entry);
        entries.addArray(staying);
        result.entries = std::move(entries);
        for (auto* files :
             {&result.malformedFiles, &result.skippedFiles, &result.legacyFiles, &result.duplicateFiles})
            files->erase(std::remove_if(files->begin(), files->end(),
                                        [&changedPaths](const juce::File& file)
                                        { return changedPaths.count(file.getFullPathName()) > 0; }),
                         files->end());
    }
    taken = replaceWith(std::move(result), false);
    // The cache the read wrote (or read) lacks what changed meanwhile, or holds the library as it was before
    // this read (written since it began: an older read taken over before it).
    if (!changedPaths.empty())
    {
        libraryPicture.getCache().writeNow(libraryPicture.tree, libraryPicture.walkCut);
        libraryPicture.noteCacheWritten();
    }
    return taken;
}

SharedLibrary::Taken SharedLibrary::applyRead(LibraryScanResult result)
{
    return replaceWith(std::move(result), true);
}

SharedLibrary::Taken SharedLibrary::replaceWith(LibraryScanResult result, bool readHereAndNow)
{
    Taken taken;
    taken.taken = true;
    readStarted = true;
    const bool wasWhole = libraryPicture.wholeLibrary;
    // The faces hear of the whole read as such, not as a change of each entry.
    {
        const Acting quiet(*this, nullptr);
        const auto telling = std::exchange(libraryPicture.onChanged, nullptr);
        taken.someWent = libraryPicture.replaceEntries(result.entries, result.lookups);
        libraryPicture.onChanged = telling;
    }
    libraryPicture.malformedFiles = std::move(result.malformedFiles);
    libraryPicture.skippedFiles = std::move(result.skippedFiles);
    libraryPicture.legacyFiles = std::move(result.legacyFiles);
    libraryPicture.duplicateFiles = std::move(result.duplicateFiles);
    taken.cutIsNew = result.walkCut != libraryPicture.walkCut;
    libraryPicture.walkCut = std::move(result.walkCut);
    if (readHereAndNow)
        libraryPicture.tookWholeRead();
    else
        libraryPicture.wholeLibrary = true;
    // The faces that did not take the read show the new library once this burst is over; a library that
    // became whole now is shown whole by every face.
    if (wasWhole)
        picturedChanged();
    tellFacesTaken(!wasWhole, taken.cutIsNew);
    return taken;
}

void SharedLibrary::tellFacesTaken(bool becameWhole, bool cutIsNew)
{
    for (auto* face : std::vector<Face*>(faces))
        if (std::find(faces.begin(), faces.end(), face) != faces.end())
            face->libraryTaken(becameWhole, cutIsNew);
}

void SharedLibrary::checkAgainstFiles()
{
    if (!libraryPicture.wholeLibrary || firstReader != nullptr)
        return;
    if (checker != nullptr)
    {
        checkAgain = true;
        return;
    }
    LibraryReader::Job job;
    job.kind = LibraryReader::Kind::check;
    job.cacheFile = cacheFile;
    job.folders = libraryPicture.knownFolders.value_or(juce::Array<juce::File>());
    job.limits = limits;
    libraryPicture.knownFiles(job.known, job.knownPaths);
    checkRead = libraryPicture.beginFullRead();
    checker = std::make_unique<LibraryReader>(
        std::move(job), [this](LibraryReader::Read read)
        { post([this, read = std::move(read)]() mutable { takeCheck(std::move(read)); }); });
    checker->start();
}

void SharedLibrary::takeCheck(LibraryReader::Read read)
{
    checker.reset();
    const auto changed = libraryPicture.endFullRead(checkRead);
    bool changedAny = false;
    if (changed.has_value())
    {
        const auto& changedPaths = *changed;
        // The files the library changed meanwhile are as it holds them; what another wrote is taken in.
        for (const auto& [path, entry] : read.changes)
            if (changedPaths.count(path) == 0)
                changedAny = takeChange(path, entry) || changedAny;
        const auto notChangedHere = [&changedPaths](std::vector<juce::File> files)
        {
            files.erase(std::remove_if(files.begin(), files.end(),
                                       [&changedPaths](const juce::File& file)
                                       { return changedPaths.count(file.getFullPathName()) > 0; }),
                        files.end());
            return files;
        };
        libraryPicture.malformedFiles = notChangedHere(std::move(read.result.malformedFiles));
        libraryPicture.skippedFiles = notChangedHere(std::move(read.result.skippedFiles));
        libraryPicture.legacyFiles = notChangedHere(std::move(read.result.legacyFiles));
        libraryPicture.duplicateFiles = notChangedHere(std::move(read.result.duplicateFiles));
        const bool cutIsNew = read.result.walkCut != libraryPicture.walkCut;
        libraryPicture.walkCut = std::move(read.result.walkCut);
        if (cutIsNew)
            tellFacesTaken(false, true);
    }
    if (changedAny)
    {
        libraryPicture.getCache().writeInBackground(libraryPicture.tree, libraryPicture.walkCut);
        libraryPicture.noteCacheWritten();
    }
    if (std::exchange(checkAgain, false))
        checkAgainstFiles();
}

bool SharedLibrary::takeChange(const juce::String& path, const juce::ValueTree& read)
{
    auto atPath = libraryPicture.entriesAtPath(path);
    // Another program or process wrote the file since the library read it: no instance here read these bytes.
    // A file read again only because its times lay too close to the last read may hold the very bytes the
    // library knows: no one wrote anything new into it.
    if (read.isValid() &&
        !(atPath.size() == 1 && PatchFileStamp::of(atPath.getFirst()).sameBytesAs(PatchFileStamp::of(read))))
        InstanceWrites::note(juce::File(path), PatchFileStamp::of(read), InstanceWrites::outsider);
    if (!read.isValid())
    {
        for (auto entry : atPath)
            libraryPicture.tree.removeChild(entry, nullptr);
        return !atPath.isEmpty();
    }

    const auto name = read[PatchIds::name].toString();
    // The entry of the file's patch takes what the file holds now in place, so that the marks and whatever
    // shows it still refer to it.
    if (atPath.size() == 1 && atPath.getFirst()[PatchIds::name].toString() == name)
    {
        auto entry = atPath.getFirst();
        LibraryPicture::takeInPlace(entry, read);
        return true;
    }
    for (auto entry : atPath)
        libraryPicture.tree.removeChild(entry, nullptr);
    // The library holds one entry per name: the patch moved here from another file (whose own change comes in
    // this check too), or the file read before is a duplicate now.
    if (auto other = libraryPicture.findEntryNamed(name); other.isValid())
        libraryPicture.tree.removeChild(other, nullptr);
    libraryPicture.tree.appendChild(read.getParent().isValid() ? read.createCopy() : read, nullptr);
    return true;
}

void SharedLibrary::setFolders(const juce::Array<juce::File>& folders)
{
    inbox->setFolders(folders);
    libraryPicture.knownFolders = folders;
}

void SharedLibrary::tellOthersWritten(const juce::File& file, const juce::ValueTree& patch,
                                      const PatchFileStamp& written) const
{
    inbox->tellOthers(file, entryAsWritten(file, patch, written));
}

void SharedLibrary::tellOthersRemoved(const juce::File& file) const
{
    inbox->tellOthers(file, {});
}

juce::ValueTree SharedLibrary::entryAsWritten(const juce::File& file, const juce::ValueTree& patch,
                                              const PatchFileStamp& written)
{
    auto entry = LibraryEntries::createEntry(patch, file);
    written.storeIn(entry);
    return entry;
}

void SharedLibrary::takeOwnWrite(const juce::String& path, const juce::ValueTree& entry, Face* face)
{
    // Only what no operation of the face takes in itself comes here (a patch renamed into a new file, an
    // import): the library then lists the file as written, as the other libraries of the process do.
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm != nullptr && !mm->isThisTheMessageThread())
    {
        post(
            [this, path, entry, face]
            {
                if (std::find(faces.begin(), faces.end(), face) == faces.end())
                    return;
                const Acting asFace(*this, face);
                takeNotice({path, entry});
            });
        return;
    }
    const Acting asFace(*this, face);
    takeNotice({path, entry});
}

void SharedLibrary::takeNotices(std::vector<LibraryNotices::Notice> notices)
{
    for (const auto& notice : notices)
        takeNotice(notice);
}

bool SharedLibrary::takeNotice(const LibraryNotices::Notice& notice)
{
    bool changed = false;
    const auto& written = notice.entry;
    const auto name = written[PatchIds::name].toString();
    // The entries of another patch in that file go, and all of them when the file is gone (unless it is
    // there again: then the write that put it back is told too).
    for (auto entry : libraryPicture.entriesAtPath(notice.path))
        if (written.isValid() ? entry[PatchIds::name].toString() != name : !juce::File(notice.path).exists())
        {
            libraryPicture.tree.removeChild(entry, nullptr);
            changed = true;
        }
    if (!written.isValid())
        return changed;

    // The library holds one entry per name: the one of that name takes what the file holds now, in place, so
    // the marks stay on it and whatever refers to it (the browser's rows, the undo history's selections)
    // still does.
    if (auto entry = libraryPicture.findEntryNamed(name); entry.isValid())
    {
        LibraryPicture::takeInPlace(entry, written);
        return true;
    }
    libraryPicture.tree.appendChild(written.createCopy(), nullptr);
    return true;
}
