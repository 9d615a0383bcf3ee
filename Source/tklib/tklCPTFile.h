#pragma once

#include "tklib/tklCPTFormat.h"
#include "tklib/tklFileSystemProvider.h"
#include "tklib/tklPagedFile.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace tkl
{
// An open resource archive: its header checked and its index of named entries loaded. Every failure to
// open or read it throws tkl::Exception. Every count the file states is bounded by the file's size before
// it is used, so a damaged archive is rejected instead of driving a huge allocation or loop.
class CPTFile : public FileSystemProvider
{
public:
    struct Entry
    {
        juce::String name;
        uint64_t offset = 0;
        uint32_t size = 0;
        bool isDirectory = false;
        uint32_t id = 0;
        uint32_t parentId = 0;
    };

    explicit CPTFile(const juce::String& archivePath);
    ~CPTFile() override;
    CPTFile(const CPTFile&) = delete;
    CPTFile& operator=(const CPTFile&) = delete;

    bool isDirectory(const juce::String& name) const override;
    bool exists(const juce::String& name) const override;
    void listChildren(const juce::String& name, juce::StringArray& names) const override;
    std::unique_ptr<Input> openInput(const juce::String& name) const override;

    // The whole entry; false when no entry has that name. Throws when the archive can no longer be read.
    bool readEntry(const juce::String& name, juce::MemoryBlock& data) const;

    // Writes the entry to folder/<name up to its last ".">.tarvik, atomically, and returns that file; a file
    // already there is kept only when it holds exactly the entry's bytes. An empty juce::File when the entry
    // is absent, its name would leave the folder, the folder is unknown, or the file cannot be written.
    juce::File extractToFolder(const juce::String& name, const juce::File& folder) const;
    // The same into the user's private folder for extracted resources (platform's cache folder).
    juce::File extractToTempFile(const juce::String& name) const;
    static juce::File getExtractionFolder();

    // The four key words for a seed; the packer scrambles with the same words.
    static cpt::Key deriveKey(uint32_t seed);

    const std::vector<Entry>& getEntries() const { return entries; }
    float getVersion() const { return version; }
    bool isScrambled() const { return scrambled; }
    uint32_t getSeed() const { return seed; }
    uint32_t getReservedWord() const { return reservedWord; }
    uint32_t getInfoLength() const { return infoLength; }
    const juce::String& getPath() const { return path; }

private:
    uint32_t read(void* buffer, uint32_t n);
    void readExactly(void* buffer, uint32_t n);
    uint16_t readShort();
    uint32_t readInt();
    juce::String readString();
    bool readTag(const char* tag, uint32_t& length);
    void readScrambleHeader();
    bool readHeader();
    void readInfo();
    void readIndex();
    uint64_t bytesLeft() const;
    const Entry* find(const juce::String& name) const;

    uint32_t reservedWord = 0;
    uint32_t infoLength = 0;
    float version = 0.0f;
    juce::String path;
    bool scrambled = false;
    uint32_t seed = 0;
    cpt::Key key{};
    std::unique_ptr<PagedFile> file;
    std::vector<Entry> entries;
    uint64_t position = 0;
};
} // namespace tkl
