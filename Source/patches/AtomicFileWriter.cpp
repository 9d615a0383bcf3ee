#include "patches/AtomicFileWriter.h"

namespace
{
// A hidden name with an extension the library scan never looks at, so a temporary file left behind by
// a crash is not mistaken for a patch.
juce::File makeTemporarySibling(const juce::File& target)
{
    const auto folder = target.getParentDirectory();
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        const auto candidate = folder.getChildFile(
            "." + target.getFileName() + "." +
            juce::String::toHexString(juce::Random::getSystemRandom().nextInt64()) + ".tmp");
        if (!candidate.exists())
            return candidate;
    }
    return {};
}

} // namespace

namespace AtomicFileWriter
{
bool replaceFileContent(const juce::File& target, const void* data, size_t numBytes)
{
    if (target == juce::File() || target.isDirectory())
        return false;

    const auto folder = target.getParentDirectory();
    if (!folder.createDirectory().wasOk())
        return false;

    const auto temporary = makeTemporarySibling(target);
    if (temporary == juce::File())
        return false;

    bool written = false;
    {
        juce::FileOutputStream out(temporary);
        if (out.openedOk())
        {
            written = (numBytes == 0 || out.write(data, numBytes));
            // flush() also syncs the file to disk, so the rename below never exposes unwritten data.
            out.flush();
            written = written && out.getStatus().wasOk();
        }
    }

    // replaceFileIn renames over the target in one step (ReplaceFile on Windows), so the target is
    // never absent while it is being replaced.
    if (written && temporary.replaceFileIn(target))
        return true;

    temporary.deleteFile();
    return false;
}
} // namespace AtomicFileWriter
