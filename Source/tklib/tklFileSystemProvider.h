#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace tkl
{
class Input;

// A read-only tree of named entries. Names are matched exactly: case-sensitive, no path normalisation.
class FileSystemProvider
{
public:
    virtual ~FileSystemProvider() = default;
    virtual bool isDirectory(const juce::String& name) const = 0;
    virtual bool exists(const juce::String& name) const = 0;
    // Appends the names of the first directory of that name's children; nothing for a file or an absent name.
    virtual void listChildren(const juce::String& name, juce::StringArray& names) const = 0;
    // A stream over the first entry of that name, or null when there is none.
    virtual std::unique_ptr<Input> openInput(const juce::String& name) const = 0;
};
} // namespace tkl
