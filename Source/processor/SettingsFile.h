#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <vector>

/**
    The settings file "props", which every instance on the machine shares: the "user" settings, the patch
    library's "UPB_Props" and the MIDI controller map "MIDICC".

    An instance reads the file once, when it is built, and remembers each section as read. Writing merges:
    under a lock on the file's folder that other processes and instances respect, the file is read again
    and only what this instance changed since its read (or its previous write) replaces the file's content,
    each "user" property, each library state tree and each controller mapping on its own. So an instance
    made earlier never wipes the mappings or folders another one stored meanwhile. The file is replaced
    atomically.

    The file is never written without the lock. While another holder keeps it, the change waits and the
    message thread tries again until it is written, also after this object is gone.
*/
class SettingsFile
{
public:
    static inline const juce::Identifier props{"props"};

    // Reads the file (an empty path reads nothing).
    explicit SettingsFile(juce::File settingsFile);
    ~SettingsFile();

    SettingsFile(const SettingsFile&) = delete;
    SettingsFile& operator=(const SettingsFile&) = delete;

    // Whether the file existed when it was read; a file that exists but does not read as a tree still
    // counts, so that its owner can tell a first start from a damaged file.
    bool existed() const noexcept { return fileExisted; }

    // The "props" tree as read, or an invalid tree.
    const juce::ValueTree& stored() const noexcept { return storedTree; }

    // A section of the file as read, or an invalid tree.
    juce::ValueTree storedSection(const juce::Identifier& type) const
    {
        return storedTree.getChildWithName(type);
    }

    // Writes this instance's sections, in order, merged into the file's current content as described
    // above. Invalid sections are left out (the file keeps its own). True when the file was written now.
    // When the lock does not come free within a moment, copies of the sections wait for it (a later write
    // replaces them) and false is returned; false too when the file cannot be written at all.
    bool write(const std::vector<juce::ValueTree>& sections);

    // Whether a change waits for the lock.
    bool isWritePending() const;

    // How the children of a section are matched between the file and this instance: a mapping by the
    // parameter it serves, everything else by its type.
    static juce::String childKey(const juce::ValueTree& child);

    // One section merged: the file's version with every property and keyed child in which ours differs
    // from base replaced by ours (added or removed as ours has it). With no file version, ours. With no
    // base (the file lacked the section when this instance read it), the file's version with only what
    // it lacks added from ours: what another instance stored meanwhile is kept.
    static juce::ValueTree merge(const juce::ValueTree& fromFile, const juce::ValueTree& base,
                                 const juce::ValueTree& ours);

private:
    // What writing needs, shared with the retries that may outlive this object.
    struct Writer;
    class Retries;

    juce::File file;
    bool fileExisted = false;
    juce::ValueTree storedTree;
    std::shared_ptr<Writer> writer;
};
