#pragma once

#include <juce_data_structures/juce_data_structures.h>

/**
    The factory default patch as every new instance loads it, read from its file once per process.

    A project with dozens of instances would otherwise read and parse the same file for each. The tree read
    is kept together with the stamp of the read and handed out while the file is untouched since
    (PatchFileStamp::isUntouched: no other writer, told apart to the file system's tick); the file is read
    again once it is not. The trees handed out are every instance's: nobody changes them, a load applies a
    copy of its own (TKJuce_UniversalPatchManager::applyPatch). Any thread.
*/
namespace DefaultPatchCache
{
/** The file's "patch" tree, as the process read it last while the file is untouched since; an invalid tree
    when the file does not read as a patch. Not to be changed. */
juce::ValueTree read(const juce::File& patchFile);

/** The tree of the patch built into the program, parsed once. Not to be changed. */
juce::ValueTree builtIn();

/** Forgets the kept tree (tests). */
void clear();
} // namespace DefaultPatchCache
