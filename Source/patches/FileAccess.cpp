/*
 * Answers questions about paths through std::filesystem, with failures reported by error code
 * rather than thrown, and reads files through JUCE. readWholeFile() asks isRegularFile() before it
 * opens anything, so a pipe or device is turned away unopened. Nothing is shared between calls,
 * and each answer holds only for the moment it was asked.
 */
#include "patches/FileAccess.h"

#include <filesystem>
#include <system_error>

namespace FileAccess
{
bool isRegularFile(const juce::File& file)
{
    if (file == juce::File())
        return false;

    std::error_code error;
    const auto path = std::filesystem::u8path(file.getFullPathName().toRawUTF8());
    return std::filesystem::is_regular_file(path, error) && !error;
}

juce::String whyNotAFile(const juce::File& file)
{
    std::error_code error;
    const auto path = std::filesystem::u8path(file.getFullPathName().toRawUTF8());
    const auto status = std::filesystem::status(path, error);
    if (error)
        return error.message();
    // A missing path that set no error code still gets the system's wording.
    if (!std::filesystem::exists(status))
        return std::make_error_code(std::errc::no_such_file_or_directory).message();
    return std::filesystem::is_regular_file(status) ? juce::String() : juce::String("Not a plain file");
}

bool isSameFile(const juce::File& a, const juce::File& b)
{
    if (a == juce::File() || b == juce::File())
        return false;
    // Equal paths need no lookup of identity, but two equal names of a missing file are not the
    // same file.
    if (a == b)
        return a.exists();

    std::error_code error;
    const auto same =
        std::filesystem::equivalent(std::filesystem::u8path(a.getFullPathName().toRawUTF8()),
                                    std::filesystem::u8path(b.getFullPathName().toRawUTF8()), error);
    return same && !error;
}

bool readWholeFile(const juce::File& file, size_t maxBytes, juce::MemoryBlock& out)
{
    out.reset();
    if (!isRegularFile(file))
        return false;

    juce::FileInputStream in(file);
    if (!in.openedOk())
        return false;

    const auto length = in.getTotalLength();
    // Checked before the allocation, so maxBytes bounds the memory too; the sign is tested before
    // the cast.
    if (length < 0 || static_cast<juce::uint64>(length) > maxBytes)
        return false;

    const auto numBytes = static_cast<size_t>(length);
    out.setSize(numBytes);
    size_t done = 0;
    while (done < numBytes)
    {
        // read() takes an int, so 2.5 MiB goes as 1, 1 and 0.5 MiB.
        const auto chunk = static_cast<int>(juce::jmin<size_t>(numBytes - done, 1u << 20));
        const auto numRead = in.read(static_cast<char*>(out.getData()) + done, chunk);
        if (numRead <= 0)
        {
            // The file ended early or failed: no partial content is left in out.
            out.reset();
            return false;
        }
        done += static_cast<size_t>(numRead);
    }
    return true;
}
} // namespace FileAccess
