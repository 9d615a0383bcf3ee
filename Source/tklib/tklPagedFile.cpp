#include "tklib/tklPagedFile.h"

#include "tklib/tklException.h"
#include "tklib/tklXtea.h"

#include <sys/stat.h>

namespace tkl
{
PagedFile::PagedFile(const juce::String& path, uint64_t baseOffset, const char* throwerFile)
    : base(baseOffset)
    , thrower(throwerFile)
{
    // The path goes to the system as UTF-8, so folder names outside ASCII work.
    file = std::fopen(path.toRawUTF8(), "rb");
    struct stat info
    {
    };
    // A directory opens for reading on Linux but yields nothing: only a regular file is an archive.
    if (file != nullptr && (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)))
    {
        std::fclose(file);
        file = nullptr;
    }
    if (file == nullptr)
        throw Exception(errors::cannotOpen, throwerFile, __LINE__, cannotOpenCode);
    fileSize = static_cast<uint64_t>(info.st_size);
}

PagedFile::~PagedFile()
{
    std::fclose(file);
}

void PagedFile::setKey(const cpt::Key& newKey)
{
    key = newKey;
    scrambled = true;
}

bool PagedFile::loadPage(uint64_t pageNumber)
{
    if (static_cast<int64_t>(pageNumber) == pageInBuffer)
        return bytesInPage > 0;

    const auto offset = base + pageNumber * cpt::pageSize;
    if (const auto result = fseeko(file, static_cast<off_t>(offset), SEEK_SET); result != 0)
        throw Exception(errors::cannotSeek, thrower, __LINE__, result);

    // Whatever the file does not hold reads as nothing, never as the bytes of an earlier page.
    page.fill(0);
    bytesInPage = static_cast<uint32_t>(std::fread(page.data(), 1, page.size(), file));
    if (scrambled)
        xtea::decipher(page.data(), cpt::pageSize, key);
    pageInBuffer = static_cast<int64_t>(pageNumber);
    return bytesInPage > 0;
}

uint32_t PagedFile::read(uint64_t position, void* destination, uint32_t n)
{
    auto* out = static_cast<uint8_t*>(destination);
    uint32_t copied = 0;
    while (copied < n)
    {
        const auto at = position + copied;
        if (!loadPage(at / cpt::pageSize))
            break;
        const auto inPage = static_cast<uint32_t>(at % cpt::pageSize);
        if (inPage >= bytesInPage)
            break;
        const auto count = std::min(n - copied, bytesInPage - inPage);
        std::memcpy(out + copied, page.data() + inPage, count);
        copied += count;
    }
    return copied;
}
} // namespace tkl
