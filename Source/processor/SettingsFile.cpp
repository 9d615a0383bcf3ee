#include "processor/SettingsFile.h"

#include "patches/CompressedTreeFile.h"

#include <map>
#include <mutex>

namespace
{
// Threads of one process share a file lock on some systems, so instances in one process also take this.
std::mutex& processWideLock()
{
    static std::mutex lock;
    return lock;
}

// Held while the file is read again, merged and replaced.
class ScopedSettingsLock
{
public:
    ScopedSettingsLock()
        : inProcess(processWideLock())
    {
        // A process that died holding the lock releases it; one that hangs must not stop our write.
        locked = interProcess.enter(2000);
    }
    ~ScopedSettingsLock()
    {
        if (locked)
            interProcess.exit();
    }

private:
    std::lock_guard<std::mutex> inProcess;
    juce::InterProcessLock interProcess{"Tarvik-Zorvan3-settings"};
    bool locked = false;
};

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

SettingsFile::SettingsFile(juce::File settingsFile)
    : file(std::move(settingsFile))
{
    if (file == juce::File())
        return;

    fileExisted = file.exists();
    if (fileExisted)
        storedTree = loadValueTreeFromCompressedFile(file);

    for (const auto& section : storedTree)
        baseline.appendChild(section.createCopy(), nullptr);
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

    const ScopedSettingsLock lock;

    // What other instances wrote since this one read the file; a damaged file has nothing to keep.
    auto current = loadValueTreeFromCompressedFile(file);
    if (!current.hasType(props))
        current = juce::ValueTree(props);

    juce::ValueTree written{props};
    juce::Array<juce::Identifier> ourTypes;
    for (const auto& section : sections)
    {
        if (!section.isValid())
            continue;
        ourTypes.add(section.getType());
        written.appendChild(merge(current.getChildWithName(section.getType()),
                                  baseline.getChildWithName(section.getType()), section),
                            nullptr);
    }

    // Sections this instance does not write stay as they are.
    for (const auto& section : current)
        if (!ourTypes.contains(section.getType()))
            written.appendChild(section.createCopy(), nullptr);

    if (!saveValueTreeToCompressedFile(written, file))
        return false;

    for (const auto& section : sections)
    {
        if (!section.isValid())
            continue;
        auto previous = baseline.getChildWithName(section.getType());
        if (previous.isValid())
            baseline.removeChild(previous, nullptr);
        baseline.appendChild(section.createCopy(), nullptr);
    }
    return true;
}
