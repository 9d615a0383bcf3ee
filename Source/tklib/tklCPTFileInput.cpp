/*
 * Serves one archive entry as a stream whose position counts from the entry's start, because the
 * PagedFile behind it takes the entry's offset as its base. read() clips requests to the entry and
 * advances by what arrived, while seek() moves only the position. After close() the null file
 * makes read() return 0.
 */
#include "tklib/tklCPTFileInput.h"

#include "tklib/tklException.h"

namespace tkl
{
namespace
{
constexpr const char* sourceName = "tklCPTFileInput.cpp";
}

CPTFileInput::CPTFileInput(const juce::String& archivePath, uint64_t entryOffset, uint32_t entrySize,
                           const cpt::Key& key, bool scrambled)
    : size(entrySize)
    , file(std::make_unique<PagedFile>(archivePath, entryOffset, sourceName))
{
    if (scrambled)
        file->setKey(key);
}

CPTFileInput::~CPTFileInput() = default;

int CPTFileInput::read(void* buffer, int n)
{
    if (n <= 0 || file == nullptr || position >= size)
        return 0;
    // The check above keeps position below size, so this subtraction cannot wrap.
    const auto wanted = std::min(static_cast<uint32_t>(n), size - position);
    const auto count = file->read(position, buffer, wanted);
    position += count;
    return static_cast<int>(count);
}

void CPTFileInput::readLine(char* buffer, int maxLength)
{
    if (maxLength < 1)
        return;

    int stored = 0;
    while (stored < maxLength)
    {
        char byte = 0;
        if (read(&byte, 1) != 1)
            break;
        buffer[stored++] = byte;
        if (byte == '\n')
            break;
    }
    if (stored < maxLength)
        buffer[stored] = 0;
    buffer[maxLength - 1] = 0;
}

void CPTFileInput::write(const void*, int)
{
    throw Exception(errors::unimplemented, sourceName, __LINE__, invalidArchiveCode);
}

void CPTFileInput::seek(int32_t distance, int mode)
{
    // Unsigned wraparound makes negative distances work: from 10, -4 gives 6. backFromEnd counts
    // backwards, so 10 in a 100-byte entry gives 90.
    const auto amount = static_cast<uint32_t>(distance);
    if (mode == fromStart)
        position = amount;
    else if (mode == fromCurrent)
        position += amount;
    else if (mode == backFromEnd)
        position = size - amount;
}

void CPTFileInput::close()
{
    if (file == nullptr)
        return;
    file.reset();
    position = 0;
}
} // namespace tkl
