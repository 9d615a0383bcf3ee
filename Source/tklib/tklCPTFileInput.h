#pragma once

#include "tklib/tklCPTFormat.h"
#include "tklib/tklInput.h"
#include "tklib/tklPagedFile.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace tkl
{
// A stream over one archive entry with its own handle on the archive file, so any number of streams and
// the archive itself can be read side by side. Reads end at the entry's end or the file's, whichever
// comes first.
class CPTFileInput : public Input
{
public:
    CPTFileInput(const juce::String& archivePath, uint64_t entryOffset, uint32_t entrySize,
                 const cpt::Key& key, bool scrambled);
    ~CPTFileInput() override;

    int read(void* buffer, int n) override;
    void readLine(char* buffer, int maxLength) override;
    // Not supported: throws "Unimplemented".
    void write(const void* data, int n) override;
    void seek(int32_t offset, int mode) override;
    uint32_t getPosition() const override { return position; }
    bool isExhausted() const override { return position >= size; }
    // Releases the handle; a closed stream reads nothing.
    void close() override;
    uint32_t getSize() const override { return size; }

private:
    uint32_t size;
    uint32_t position = 0;
    std::unique_ptr<PagedFile> file;
};
} // namespace tkl
