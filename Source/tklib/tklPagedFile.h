#pragma once

#include "tklib/tklCPTFormat.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <cstdio>

namespace tkl
{
// One read handle on an archive file with a single cached page, read on a grid of 4096-byte pages that
// starts at a base offset and deciphered as loaded when a key is set. Reads never go past the file's end.
class PagedFile
{
public:
    // Opens a regular file for reading; throws "Couldn't open file" naming the thrower's source file.
    PagedFile(const juce::String& path, uint64_t baseOffset, const char* throwerFile);
    ~PagedFile();
    PagedFile(const PagedFile&) = delete;
    PagedFile& operator=(const PagedFile&) = delete;

    void setKey(const cpt::Key& newKey);
    // Copies up to n bytes from the position, counted from the base offset; fewer only at the file's end.
    uint32_t read(uint64_t position, void* destination, uint32_t n);
    uint64_t getFileSize() const { return fileSize; }

private:
    // Returns false when the page lies wholly past the file's end.
    bool loadPage(uint64_t pageNumber);

    std::FILE* file = nullptr;
    uint64_t base = 0;
    uint64_t fileSize = 0;
    const char* thrower;
    std::array<uint8_t, cpt::pageSize> page{};
    int64_t pageInBuffer = -1;
    uint32_t bytesInPage = 0;
    bool scrambled = false;
    cpt::Key key{};
};
} // namespace tkl
