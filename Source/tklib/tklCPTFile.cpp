/*
 * Parses an archive's header, info block and index once, at construction, then answers lookups,
 * reads and extractions from the index held in memory. The parsing steps share one cursor,
 * position, and must run in order: the scramble header sets the key before the rest is read, and
 * the index can be found only once the info block's length is known. Damage ends construction with
 * an exception, while a name that is not in the index gives null, false or an empty file. Entry
 * contents come through a separate input, so the cursor plays no part after construction.
 */
#include "tklib/tklCPTFile.h"

#include "platform/PlatformFolders.h"
#include "tklib/tklArchiveKeySetting.h"
#include "tklib/tklCPTFileInput.h"
#include "tklib/tklException.h"

#include <cstring>
#include <sys/stat.h>

namespace tkl
{
namespace
{
constexpr const char* sourceName = "tklCPTFile.cpp";

// Takes the caller's __LINE__, so that the exception tells which check failed although the checks
// share one error and code.
[[noreturn]] void throwInvalid(int line)
{
    throw Exception(errors::invalid, sourceName, line, invalidArchiveCode);
}

// The name of the extracted file below its folder, or empty when the name would not stay inside it.
juce::String extractedRelativePath(const juce::String& name)
{
    // The last extension gives way to the fixed one: "skins/dark/knob.png" becomes
    // "skins/dark/knob.tarvik".
    const auto dot = name.lastIndexOfChar('.');
    const auto base = dot >= 0 ? name.substring(0, dot) : name;
    // An empty part comes from a leading or doubled slash, so an absolute name is refused as well.
    for (const auto& part : juce::StringArray::fromTokens(base, "/", {}))
        if (part.isEmpty() || part == "." || part == ".." || part.containsChar('\\'))
            return {};
    // A name such as ".png" leaves an empty base, which gives the loop above no part to refuse.
    return base.isEmpty() ? juce::String() : base + ".tarvik";
}

bool holdsExactly(const juce::File& file, const juce::MemoryBlock& data)
{
    // A file of another size is turned down without being loaded.
    if (!file.existsAsFile() || file.getSize() != static_cast<juce::int64>(data.getSize()))
        return false;
    juce::MemoryBlock existing;
    // Compared by hand: MemoryBlock's comparison hands an empty block's null pointer to memcmp.
    return file.loadFileAsData(existing) && existing.getSize() == data.getSize() &&
           (data.isEmpty() || std::memcmp(existing.getData(), data.getData(), data.getSize()) == 0);
}
} // namespace

CPTFile::CPTFile(const juce::String& archivePath)
    : path(archivePath)
{
    file = std::make_unique<PagedFile>(path, 0, sourceName);
    readScrambleHeader();
    if (!readHeader())
        throw Exception(errors::badMagic, sourceName, __LINE__, invalidArchiveCode);
    readInfo();
    readIndex();
}

CPTFile::~CPTFile() = default;

cpt::Key CPTFile::deriveKey(uint32_t seedValue)
{
    // The seed mixed with the build's salt through four steps of a 32-bit finaliser: every seed bit reaches
    // every key word.
    cpt::Key words{};
    auto state = seedValue ^ archiveKeySalt;
    for (auto& word : words)
    {
        // The state moves on before each word, so one seed gives four different words; the
        // unsigned sums wrap by design. The same seed and salt give the same key again.
        state += 0x9E3779B9u;
        auto z = state;
        z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
        z = (z ^ (z >> 13)) * 0xC2B2AE35u;
        word = z ^ (z >> 16);
    }
    return words;
}

uint64_t CPTFile::bytesLeft() const
{
    // The cursor is set to offsets taken from the file and may lie past its end, where a plain
    // unsigned subtraction would wrap to a huge count.
    const auto size = file->getFileSize();
    return position < size ? size - position : 0;
}

// Advances the cursor by what was delivered, which may be less than n; callers that need all of it
// use readExactly.
uint32_t CPTFile::read(void* buffer, uint32_t n)
{
    const auto count = file->read(position, buffer, n);
    position += count;
    return count;
}

void CPTFile::readExactly(void* buffer, uint32_t n)
{
    if (read(buffer, n) != n)
        throwInvalid(__LINE__);
}

// Low byte first: the bytes 0x34, 0x12 give 0x1234.
uint16_t CPTFile::readShort()
{
    uint8_t b[2];
    readExactly(b, 2);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t CPTFile::readInt()
{
    uint8_t b[4];
    readExactly(b, 4);
    // Each byte is widened before its shift: as a signed int, a top byte of 128 or more would
    // overflow at 24 bits.
    return uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
}

juce::String CPTFile::readString()
{
    // The length is checked against the rest of the file before it sizes the allocation. The
    // cursor passes all of it even when a zero byte ends the name early: length 5 holding "ab", 0,
    // "cd" gives "ab" and moves 5 bytes, so the next field is still found.
    const auto length = readInt();
    if (length > bytesLeft())
        throwInvalid(__LINE__);

    juce::HeapBlock<uint8_t> bytes(length);
    readExactly(bytes.get(), length);
    // One character per byte: a byte above 127 is the character of that code; a zero byte ends the name.
    juce::Array<juce::juce_wchar> characters;
    for (uint32_t i = 0; i < length && bytes[i] != 0; ++i)
        characters.add(static_cast<juce::juce_wchar>(bytes[i]));
    characters.add(0);
    return juce::String(juce::CharPointer_UTF32(
        reinterpret_cast<const juce::CharPointer_UTF32::CharType*>(characters.getRawDataPointer())));
}

// The length is read only after a matching tag. On a mismatch it is 0 and the cursor has already
// moved past the bytes read.
bool CPTFile::readTag(const char* tag, uint32_t& length)
{
    char bytes[4] = {};
    if (read(bytes, 4) == 4 && std::memcmp(bytes, tag, 4) == 0)
    {
        length = readInt();
        return true;
    }
    length = 0;
    return false;
}

void CPTFile::readScrambleHeader()
{
    // Page 0 is read before the key exists, so it is never deciphered.
    position = 0;
    // Stays 0 when nothing can be read, so an empty file counts as unscrambled and is refused
    // later by readHeader.
    uint8_t flag = 0;
    read(&flag, 1);
    if (flag == cpt::scrambledFlag)
    {
        position = cpt::seedOffset;
        seed = readInt();
        key = deriveKey(seed);
        file->setKey(key);
        scrambled = true;
    }
}

bool CPTFile::readHeader()
{
    position = cpt::headerOffset;
    uint8_t b[4] = {};
    // Too short a file is reported like a wrong magic, through the constructor's badMagic, not as
    // invalid.
    if (read(b, 4) != 4)
        return false;
    const auto magic =
        uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
    if (magic != cpt::magic)
        return false;

    const auto major = readShort();
    const auto minor = readShort();
    reservedWord = readInt();
    // Single precision as stored: minor 100 over major 3 also reads as 4.0.
    const float minorPart = static_cast<float>(minor) * 0.01f;
    version = static_cast<float>(major) + minorPart;
    // An exact comparison: major 4 with minor 0 passes, minor 1 gives 4.01 and is refused.
    if (version != 4.0f)
        throw Exception(errors::badVersion, sourceName, __LINE__, invalidArchiveCode);
    return true;
}

void CPTFile::readInfo()
{
    position = cpt::infoTagOffset;
    if (!readTag(cpt::infoTag, infoLength))
        throwInvalid(__LINE__);
    if (infoLength > bytesLeft())
        throwInvalid(__LINE__);
    // The payload is stepped over unread. The sum is made in 64 bits, so a large length cannot
    // wrap.
    position = cpt::infoPayloadOffset + uint64_t{infoLength};
}

void CPTFile::readIndex()
{
    position = cpt::infoPayloadOffset + uint64_t{infoLength};
    uint32_t skipped = 0;
    if (!readTag(cpt::indexTag, skipped))
        throwInvalid(__LINE__);
    const auto count = readInt();
    // Each record takes at least its fixed fields: a count the rest of the file cannot hold is damage.
    if (count > bytesLeft() / cpt::minimumRecordSize)
        throwInvalid(__LINE__);

    const auto fileSize = file->getFileSize();
    entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        Entry entry;
        // The fields are read in their stored order. With an empty name a record takes 2 + 4 + 16
        // = 22 bytes.
        entry.isDirectory = readShort() == cpt::directoryType;
        entry.name = readString();
        entry.offset = readInt();
        entry.size = readInt();
        entry.id = readInt();
        entry.parentId = readInt();
        if (entry.offset + entry.size > fileSize)
            throwInvalid(__LINE__);
        entries.push_back(std::move(entry));
    }
}

// A linear search for the exact name, case included; of duplicates the first in the index wins.
// The pointer refers into entries.
const CPTFile::Entry* CPTFile::find(const juce::String& name) const
{
    for (const auto& entry : entries)
        if (entry.name == name)
            return &entry;
    return nullptr;
}

bool CPTFile::isDirectory(const juce::String& name) const
{
    const auto* entry = find(name);
    return entry != nullptr && entry->isDirectory;
}

bool CPTFile::exists(const juce::String& name) const
{
    return find(name) != nullptr;
}

// Appends the direct children only, matched by parentId, without clearing names first. A file of
// the same name is passed over, and an unknown directory adds nothing.
void CPTFile::listChildren(const juce::String& name, juce::StringArray& names) const
{
    for (const auto& directory : entries)
    {
        if (directory.name != name || !directory.isDirectory)
            continue;
        for (const auto& entry : entries)
            if (entry.parentId == directory.id)
                names.add(entry.name);
        return;
    }
}

std::unique_ptr<Input> CPTFile::openInput(const juce::String& name) const
{
    const auto* entry = find(name);
    if (entry == nullptr)
        return nullptr;
    return std::make_unique<CPTFileInput>(path, entry->offset, entry->size, key, scrambled);
}

bool CPTFile::readEntry(const juce::String& name, juce::MemoryBlock& data) const
{
    // Leaves data untouched when the name is unknown. An empty entry succeeds with an empty block.
    const auto input = openInput(name);
    if (input == nullptr)
        return false;
    // The index check keeps the size within the file, so this allocation is bounded by the file.
    data.setSize(input->getSize(), false);
    // The block is cut to what was really read, a negative count being taken as nothing.
    const auto count = data.isEmpty() ? 0 : input->read(data.getData(), static_cast<int>(data.getSize()));
    data.setSize(static_cast<size_t>(juce::jmax(0, count)));
    return true;
}

juce::File CPTFile::getExtractionFolder()
{
    const auto cache = platform::getCacheFolder();
    if (cache == juce::File())
        return {};
    const auto folder = cache.getChildFile("Tarvik").getChildFile("Zorvan3").getChildFile("Extracted");
    if (!folder.createDirectory())
        return {};
    // Only its owner may put files there that the instrument will load.
    chmod(folder.getFullPathName().toRawUTF8(), S_IRWXU);
    return folder;
}

juce::File CPTFile::extractToTempFile(const juce::String& name) const
{
    // When no folder could be made, the empty File passed on makes extractToFolder return an empty
    // one too.
    return extractToFolder(name, getExtractionFolder());
}

juce::File CPTFile::extractToFolder(const juce::String& name, const juce::File& folder) const
{
    const auto relative = extractedRelativePath(name);
    juce::MemoryBlock data;
    // The entry is read last, once folder and name are known to be usable.
    if (folder == juce::File() || relative.isEmpty() || !readEntry(name, data))
        return {};

    const auto target = folder.getChildFile(relative);
    if (!target.isAChildOf(folder))
        return {};
    // An identical copy from an earlier extraction is kept, so its file is not replaced
    // needlessly.
    if (holdsExactly(target, data))
        return target;
    if (target.isDirectory() || !target.getParentDirectory().createDirectory())
        return {};

    // Written beside the target and renamed over it: a reader never sees a partly written file.
    juce::TemporaryFile temporary(target);
    const auto& written = temporary.getFile();
    // An empty entry needs create(), because replaceWithData deletes the file when given zero
    // bytes.
    const auto complete =
        data.isEmpty() ? written.create().wasOk() : written.replaceWithData(data.getData(), data.getSize());
    if (!complete || !temporary.overwriteTargetFileWithTemporary())
        return {};
    return target;
}
} // namespace tkl
