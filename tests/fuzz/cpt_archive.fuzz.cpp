// libFuzzer target: the resource archive reader fed whole archive files. Opening must never crash, hang,
// allocate beyond the file's size or let an exception out of the handle; an archive it accepts must give
// every file entry's recorded bytes in full, through any read size, and answer lookups consistently.

#include "gui/foundation/DataArchive.h"
#include "tklib/tklCPTFile.h"
#include "tklib/tklInput.h"

#include <cstdint>
#include <cstdlib>

namespace
{
// The reader works on files: each input becomes the contents of one scratch file, removed at exit.
struct ScratchFile
{
    ~ScratchFile() { file.deleteFile(); }
    const juce::File file = juce::File::createTempFile(".cpt4");
};

const juce::File& scratchFile()
{
    static const ScratchFile scratch;
    return scratch.file;
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto& file = scratchFile();
    file.replaceWithData(data, size);

    // The handle swallows every failure of the reader: a damaged archive only counts as missing.
    const DataArchive archive(file);
    if (archive.isMissing())
        return 0;

    const tkl::CPTFile reader(file.getFullPathName());
    char buffer[613];
    // Lookups are linear scans: a few dozen entries cover every path without making runs quadratic.
    const auto& entries = reader.getEntries();
    for (size_t i = 0; i < std::min<size_t>(entries.size(), 48); ++i)
    {
        const auto& entry = entries[i];
        check(reader.exists(entry.name));
        juce::StringArray children;
        reader.listChildren(entry.name, children);
        check(children.size() <= static_cast<int>(entries.size()));

        auto input = reader.openInput(entry.name);
        check(input != nullptr);
        uint64_t total = 0;
        for (int count; (count = input->read(buffer, sizeof buffer)) > 0;)
            total += static_cast<uint64_t>(count);
        // Every accepted entry lies wholly inside the file.
        check(total == input->getSize());

        input->seek(0, tkl::Input::fromStart);
        input->readLine(buffer, sizeof buffer);
        check(buffer[sizeof buffer - 1] == 0);
    }
    return 0;
}
