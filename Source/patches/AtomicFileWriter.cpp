#include "patches/AtomicFileWriter.h"

#include "platform/NewFile.h"

#include <atomic>

namespace
{
// A hidden name with an extension the library scan never looks at, so a temporary file left behind by
// a crash is not mistaken for a patch. Writers on several threads at once (the message thread, a browser
// task, a host saving on its own) and in several processes on one folder each get a file of their own: the
// name holds a count of this process's names and a draw of a generator of this call alone (a shared one
// draws the same number for two threads that call it together), and the file is created only when the name
// is free, in one step, which no other thread or process can then take.
// The longest file name the file systems we write to hold, in UTF-8 bytes.
constexpr size_t longestFileName = 255;

// The first characters of a name that take at most maxBytes in UTF-8, never part of a character.
juce::String firstBytesOf(const juce::String& name, size_t maxBytes)
{
    size_t bytes = 0;
    auto end = name.getCharPointer();
    for (; !end.isEmpty(); ++end)
    {
        const auto size = juce::CharPointer_UTF8::getBytesRequiredFor(*end);
        if (bytes + size > maxBytes)
            break;
        bytes += size;
    }
    return juce::String(name.getCharPointer(), end);
}

juce::File createTemporarySibling(const juce::File& target)
{
    static std::atomic<juce::uint32> namesMade{0};
    const auto folder = target.getParentDirectory();
    juce::Random random;
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        const auto tail = "." + juce::String::toHexString(static_cast<int>(namesMade++)) + "-" +
                          juce::String::toHexString(random.nextInt()) + ".tmp";
        // Any name the target may have leaves room for the marks around it: the temporary file takes as
        // much of it as fits, so a name as long as the file system holds can still be written.
        const auto room = longestFileName - 1 - tail.getNumBytesAsUTF8();
        const auto candidate = folder.getChildFile("." + firstBytesOf(target.getFileName(), room) + tail);
        if (platform::createNewFile(candidate))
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

    const auto temporary = createTemporarySibling(target);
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
