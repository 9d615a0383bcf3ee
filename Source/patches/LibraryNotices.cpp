#include "patches/LibraryNotices.h"

namespace LibraryNotices
{
namespace
{
// One registry per loaded plug-in binary: the instances a host loads of one format hear each other. The VST3
// and the VST2 are binaries of their own with their own copy of it, as of every other static.
struct Registry
{
    juce::CriticalSection lock;
    juce::Array<Inbox*> inboxes;
};

Registry& registry()
{
    static Registry shared;
    return shared;
}
} // namespace

Inbox::Inbox(Deliver d, int processOfInbox)
    : deliver(std::move(d))
    , process(processOfInbox)
{
    auto& r = registry();
    const juce::ScopedLock sl(r.lock);
    r.inboxes.add(this);
}

Inbox::~Inbox()
{
    {
        auto& r = registry();
        const juce::ScopedLock sl(r.lock);
        r.inboxes.removeFirstMatchingValue(this);
        waiting.clear();
    }
    cancelPendingUpdate();
}

void Inbox::setFolders(const juce::Array<juce::File>& folders)
{
    juce::StringArray paths;
    for (const auto& folder : folders)
        if (folder.getFullPathName().isNotEmpty())
            paths.add(folder.getFullPathName());
    const juce::ScopedLock sl(registry().lock);
    folderPaths = std::move(paths);
}

bool Inbox::holds(const juce::String& path) const
{
    const juce::File file{path};
    for (const auto& folder : folderPaths)
        if (file.isAChildOf(juce::File(folder)))
            return true;
    return false;
}

void Inbox::tellOthers(const juce::File& file, const juce::ValueTree& entry) const
{
    const auto path = file.getFullPathName();
    auto& r = registry();
    const juce::ScopedLock sl(r.lock);
    for (auto* inbox : r.inboxes)
        if (inbox != this && inbox->process == process && inbox->holds(path))
        {
            inbox->waiting.push_back({path, entry.createCopy()});
            inbox->triggerAsyncUpdate();
        }
}

void Inbox::handleAsyncUpdate()
{
    std::vector<Notice> notices;
    {
        const juce::ScopedLock sl(registry().lock);
        std::swap(notices, waiting);
    }
    if (!notices.empty() && deliver != nullptr)
        deliver(std::move(notices));
}
} // namespace LibraryNotices
