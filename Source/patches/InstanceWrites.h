#pragma once

#include "patches/PatchFileStamp.h"

#include <juce_core/juce_core.h>

#include <optional>

// Who last wrote each library file that this program saw written: an instance of the plug-in in it (by its
// number), or someone outside (another program or process, whose change a read of the library took in). A
// save asks before it replaces a sound that another wrote into the file, however the library learnt of it.
namespace InstanceWrites
{
// A number for one instance, never given to another.
juce::uint64 newWriter();
// The writer of a change another process or program made.
constexpr juce::uint64 outsider = 0;

// The writer put these bytes into the file. Any thread.
void note(const juce::File& file, const PatchFileStamp& written, juce::uint64 writer);

// Who wrote the bytes the file holds now (stamped now), when this program saw it; any thread.
std::optional<juce::uint64> writerOf(const juce::File& file, const PatchFileStamp& now);
} // namespace InstanceWrites
