#include "processor/SettingsFile.h"

#include "patches/CompressedTreeFile.h"
#include "patches/PatchFileStamp.h"
#include "platform/FolderLock.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

namespace
{
// A write waits this long for the lock before it leaves the change to the retries: another writer holds it
// for a few milliseconds, and the host's saving thread can spare the moment.
constexpr int writeLockWaitMs = 200;
// The retries on the message thread, which must not wait.
constexpr int retryIntervalMs = 250;
// What the last attempt, when the framework shuts down, waits before the change is given up.
constexpr int lastAttemptLockWaitMs = 5000;

// Instances in one process take turns here, so that one waits for another's write instead of deferring.
std::mutex& processWideLock()
{
    static std::mutex lock;
    return lock;
}

bool sameValue(const juce::ValueTree& a, const juce::ValueTree& b, const juce::Identifier& property)
{
    if (a.hasProperty(property) != b.hasProperty(property))
        return false;
    return a[property] == b[property];
}

bool sameChild(const juce::ValueTree& a, const juce::ValueTree& b)
{
    if (a.isValid() != b.isValid())
        return false;
    return !a.isValid() || a.isEquivalentTo(b);
}

std::map<juce::String, juce::ValueTree> childrenByKey(const juce::ValueTree& tree)
{
    std::map<juce::String, juce::ValueTree> children;
    for (const auto& child : tree)
        children.emplace(SettingsFile::childKey(child), child);
    return children;
}
} // namespace

struct SettingsFile::Writer
{
    enum class Outcome
    {
        written,
        lockBusy,
        failed
    };

    explicit Writer(juce::File fileToWrite)
        : file(std::move(fileToWrite))
    {
    }

    // Writes the pending sections when the lock comes free within lockWaitMs. Called with mutex held.
    Outcome flush(int lockWaitMs);

    const juce::File file;
    std::mutex mutex;
    // Each section as this instance last read or wrote it.
    juce::ValueTree baseline{props};
    // How the system described the file just before this instance read it, or just after it wrote it. A
    // write replaces the file with a new one, so another writer since changes the description.
    PatchFileStamp::Description lastSeen;
    std::vector<juce::ValueTree> pending;
    bool hasPending = false;
};

/**
    The changes that wait for the lock, tried again on the message thread until written. It holds each
    writer while it waits, so a change outlives the instance that made it; when the framework shuts down,
    a last attempt waits a while for the lock.
*/
class SettingsFile::Retries final : public juce::DeletedAtShutdown, private juce::Timer
{
public:
    Retries() = default;

    ~Retries() override
    {
        stopTimer();
        for (const auto& waiting : takeAll())
        {
            const std::lock_guard<std::mutex> hold(waiting->mutex);
            waiting->flush(lastAttemptLockWaitMs);
        }
        clearSingletonInstance();
    }

    // Any thread.
    void add(std::shared_ptr<Writer> waiting)
    {
        {
            const std::lock_guard<std::mutex> hold(listLock);
            if (std::find(writers.begin(), writers.end(), waiting) == writers.end())
                writers.push_back(std::move(waiting));
        }
        // Without a message loop the change waits for the owner's next write or the last attempt. (Whether
        // the timer runs is not asked here: that answer is not safe to read off the message thread.)
        if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
            startTimer(retryIntervalMs);
    }

    JUCE_DECLARE_SINGLETON(Retries, false)

private:
    void timerCallback() override
    {
        std::vector<std::shared_ptr<Writer>> done;
        for (const auto& waiting : copyAll())
        {
            const std::lock_guard<std::mutex> hold(waiting->mutex);
            if (waiting->flush(0) != Writer::Outcome::lockBusy)
                done.push_back(waiting);
        }

        const std::lock_guard<std::mutex> hold(listLock);
        for (const auto& finished : done)
            writers.erase(std::remove(writers.begin(), writers.end(), finished), writers.end());
        if (writers.empty())
            stopTimer();
    }

    std::vector<std::shared_ptr<Writer>> copyAll()
    {
        const std::lock_guard<std::mutex> hold(listLock);
        return writers;
    }

    std::vector<std::shared_ptr<Writer>> takeAll()
    {
        const std::lock_guard<std::mutex> hold(listLock);
        return std::exchange(writers, {});
    }

    std::mutex listLock;
    std::vector<std::shared_ptr<Writer>> writers;
};

JUCE_IMPLEMENT_SINGLETON(SettingsFile::Retries)

SettingsFile::SettingsFile(juce::File settingsFile)
    : file(std::move(settingsFile))
    , writer(std::make_shared<Writer>(file))
{
    if (file == juce::File())
        return;

    // Described first: a write between the two makes the description older than what was read, never newer.
    writer->lastSeen = PatchFileStamp::describe(file);
    fileExisted = file.exists();
    if (fileExisted)
        storedTree = loadValueTreeFromCompressedFile(file);

    for (const auto& section : storedTree)
        writer->baseline.appendChild(section.createCopy(), nullptr);
}

SettingsFile::~SettingsFile()
{
    // A waiting change stays with the retries. Without a message loop to run them, the last chance is now.
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
    {
        const std::lock_guard<std::mutex> hold(writer->mutex);
        writer->flush(lastAttemptLockWaitMs);
    }
}

juce::String SettingsFile::childKey(const juce::ValueTree& child)
{
    if (child.hasType("MAPPING"))
        return "MAPPING/" + child["id"].toString();
    return child.getType().toString();
}

juce::ValueTree SettingsFile::merge(const juce::ValueTree& fromFile, const juce::ValueTree& base,
                                    const juce::ValueTree& ours)
{
    if (!fromFile.isValid() || !ours.isValid())
        return ours.isValid() ? ours.createCopy() : fromFile.createCopy();

    auto merged = fromFile.createCopy();

    // Without a version of its own to compare with (there was no such section when this instance read
    // the file), this instance cannot tell what it changed: what another instance stored meanwhile is
    // kept, and only what the file lacks is added.
    if (!base.isValid())
    {
        for (int i = 0; i < ours.getNumProperties(); ++i)
            if (const auto name = ours.getPropertyName(i); !merged.hasProperty(name))
                merged.setProperty(name, ours[name], nullptr);

        const auto fileChildren = childrenByKey(fromFile);
        for (const auto& child : ours)
            if (fileChildren.count(childKey(child)) == 0)
                merged.appendChild(child.createCopy(), nullptr);
        return merged;
    }

    // Properties this instance set, changed or removed since its read.
    juce::Array<juce::Identifier> names;
    for (const auto* tree : {&base, &ours})
        for (int i = 0; i < tree->getNumProperties(); ++i)
            names.addIfNotAlreadyThere(tree->getPropertyName(i));
    for (const auto& name : names)
    {
        if (sameValue(base, ours, name))
            continue;
        if (ours.hasProperty(name))
            merged.setProperty(name, ours[name], nullptr);
        else
            merged.removeProperty(name, nullptr);
    }

    // Children this instance added, changed or removed, matched by key; the file's order is kept and new
    // ones go to the end in our order.
    const auto baseChildren = childrenByKey(base);
    const auto ourChildren = childrenByKey(ours);
    std::vector<juce::String> keys;
    for (const auto& child : ours)
        keys.push_back(childKey(child));
    for (const auto& child : base)
        if (ourChildren.count(childKey(child)) == 0)
            keys.push_back(childKey(child));

    for (const auto& key : keys)
    {
        const auto inBase = baseChildren.count(key) != 0 ? baseChildren.at(key) : juce::ValueTree();
        const auto inOurs = ourChildren.count(key) != 0 ? ourChildren.at(key) : juce::ValueTree();
        if (sameChild(inBase, inOurs))
            continue;

        int index = -1;
        for (int i = 0; i < merged.getNumChildren(); ++i)
            if (childKey(merged.getChild(i)) == key)
                index = i;

        if (index >= 0)
            merged.removeChild(index, nullptr);
        if (inOurs.isValid())
            merged.addChild(inOurs.createCopy(), index, nullptr);
    }
    return merged;
}

bool SettingsFile::write(const std::vector<juce::ValueTree>& sections)
{
    if (file == juce::File())
        return false;

    // Copies: what is written later is this moment's state, and the owner's trees stay its own.
    std::vector<juce::ValueTree> copies;
    for (const auto& section : sections)
        if (section.isValid())
            copies.push_back(section.createCopy());

    const std::lock_guard<std::mutex> hold(writer->mutex);
    // Nothing of this instance's differs from what it last read or wrote, and the file is still the one it
    // saw then: merged, the file would be written as it is. Hosts save every few seconds, and ask for a
    // save as they connect an instance.
    const bool unchanged =
        std::all_of(copies.begin(), copies.end(),
                    [this](const juce::ValueTree& section)
                    { return section.isEquivalentTo(writer->baseline.getChildWithName(section.getType())); });
    if (unchanged && !writer->hasPending && writer->lastSeen.valid &&
        PatchFileStamp::describe(file) == writer->lastSeen)
        return true;

    writer->pending = std::move(copies);
    writer->hasPending = true;
    switch (writer->flush(writeLockWaitMs))
    {
    case Writer::Outcome::written:
        return true;
    case Writer::Outcome::lockBusy:
        Retries::getInstance()->add(writer);
        return false;
    case Writer::Outcome::failed:
        break;
    }
    return false;
}

bool SettingsFile::isWritePending() const
{
    const std::lock_guard<std::mutex> hold(writer->mutex);
    return writer->hasPending;
}

SettingsFile::Writer::Outcome SettingsFile::Writer::flush(int lockWaitMs)
{
    if (!hasPending)
        return Outcome::written;

    // The retries on the message thread do not wait for another instance of this process either.
    std::unique_lock<std::mutex> inProcess(processWideLock(), std::defer_lock);
    if (lockWaitMs > 0)
        inProcess.lock();
    else if (!inProcess.try_lock())
        return Outcome::lockBusy;

    const auto folder = file.getParentDirectory();
    folder.createDirectory();
    platform::FolderLock lock(folder);
    switch (lock.enter(lockWaitMs))
    {
    case platform::FolderLock::Result::entered:
        break;
    case platform::FolderLock::Result::busy:
        return Outcome::lockBusy;
    case platform::FolderLock::Result::unavailable:
        // A folder that cannot be made or opened cannot take the file either: like a failed write, this
        // change is given up, and the owner's next write carries its whole state again.
        pending.clear();
        hasPending = false;
        return Outcome::failed;
    }

    // What other instances wrote since this one read the file; a damaged file has nothing to keep.
    auto current = loadValueTreeFromCompressedFile(file);
    if (!current.hasType(props))
        current = juce::ValueTree(props);

    juce::ValueTree written{props};
    juce::Array<juce::Identifier> ourTypes;
    for (const auto& section : pending)
    {
        ourTypes.add(section.getType());
        written.appendChild(merge(current.getChildWithName(section.getType()),
                                  baseline.getChildWithName(section.getType()), section),
                            nullptr);
    }

    // Sections this instance does not write stay as they are.
    for (const auto& section : current)
        if (!ourTypes.contains(section.getType()))
            written.appendChild(section.createCopy(), nullptr);

    const auto sections = std::exchange(pending, {});
    hasPending = false;
    if (!saveValueTreeToCompressedFile(written, file))
    {
        lastSeen = {};
        return Outcome::failed;
    }
    // Still under the folder's lock: what is described is what was written.
    lastSeen = PatchFileStamp::describe(file);

    for (const auto& section : sections)
    {
        auto previous = baseline.getChildWithName(section.getType());
        if (previous.isValid())
            baseline.removeChild(previous, nullptr);
        baseline.appendChild(section, nullptr);
    }
    return Outcome::written;
}
