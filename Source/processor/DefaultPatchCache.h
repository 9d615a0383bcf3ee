#pragma once

#include <juce_data_structures/juce_data_structures.h>

/**
    The factory default patch as every new instance loads it, read from its file once per process.

    A project with dozens of instances would otherwise read and parse the same file for each. The tree read
    is kept (never handed out itself) together with the stamp of the read; each call hands out a copy of it
    while the file is untouched since (PatchFileStamp::isUntouched: no other writer, told apart to the
    file system's tick), and reads the file again once it is not. Any thread.
*/
namespace DefaultPatchCache
{
/** The file's "patch" tree, a copy of the process's last read while the file is untouched since; an
    invalid tree when the file does not read as a patch. */
juce::ValueTree read(const juce::File& patchFile);

/** A copy of the tree parsed from the copy of the patch built into the program (parsed once). */
juce::ValueTree builtIn();

/** Forgets the kept tree (tests). */
void clear();
} // namespace DefaultPatchCache
