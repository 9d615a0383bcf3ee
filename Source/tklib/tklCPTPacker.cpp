/*
 * Collects named entries and lays them out as a paged archive. The add methods funnel into add(),
 * which checks the name, creates missing directories and appends to one vector whose order fixes
 * both ids and data layout. write() first settles sizes and offsets for the index, then emits the
 * data in the same order, so both passes must count pages alike. writeToFile() runs write() on a
 * temporary file that then replaces the target.
 */
#include "tklib/tklCPTPacker.h"

#include "tklib/tklCPTFile.h"
#include "tklib/tklCPTFormat.h"
#include "tklib/tklXtea.h"

namespace tkl
{
namespace
{
uint64_t roundUpToPage(uint64_t bytes)
{
    // Gives the first page boundary at or after bytes: 4097 becomes 8192, 4096 stays, and 0 stays
    // 0.
    return (bytes + cpt::pageSize - 1) / cpt::pageSize * cpt::pageSize;
}

juce::Result checkName(const juce::String& name)
{
    if (name.isEmpty())
        return juce::Result::fail("an entry name is empty");
    for (const auto c : name)
        if (c == 0 || c > 255 || c == '\\')
            return juce::Result::fail("\"" + name +
                                      "\": only characters 1 to 255 but the backslash can be stored");
    // A leading, trailing or doubled slash leaves an empty token, so "/a", "a/" and "a//b" all
    // fail here.
    for (const auto& part : juce::StringArray::fromTokens(name, "/", {}))
        if (part.isEmpty() || part == "." || part == "..")
            return juce::Result::fail("\"" + name + "\" has an empty, \".\" or \"..\" part");
    return juce::Result::ok();
}

void putU16(juce::MemoryOutputStream& out, uint16_t v)
{
    out.writeShort(static_cast<short>(v));
}

void putU32(juce::MemoryOutputStream& out, uint32_t v)
{
    out.writeInt(static_cast<int>(v));
}

void putLatin1(juce::MemoryOutputStream& out, const juce::String& text)
{
    putU32(out, static_cast<uint32_t>(text.length()));
    for (const auto c : text)
        out.writeByte(static_cast<char>(static_cast<uint8_t>(c)));
}

// Pads to whole pages, enciphers when asked and writes.
bool writePages(juce::OutputStream& out, juce::MemoryBlock pages, const CPTPacker::Options& options,
                const cpt::Key& key)
{
    // The added space is zero-filled and enciphered with the rest, because PagedFile deciphers a
    // whole page at a time. A page is a multiple of 8 bytes, so the cipher leaves no tail.
    pages.ensureSize(static_cast<size_t>(roundUpToPage(pages.getSize())), true);
    if (options.scrambled)
        xtea::encipher(static_cast<uint8_t*>(pages.getData()), static_cast<uint32_t>(pages.getSize()), key);
    return out.write(pages.getData(), pages.getSize());
}
} // namespace

int CPTPacker::indexOf(const juce::String& name) const
{
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].name == name)
            return static_cast<int>(i);
    return -1;
}

// Walks the name from the left and leaves the innermost directory's id in parentId. For
// "a/b/c.txt" in an empty packer it adds "a" as id 1 under 0 and "a/b" as id 2 under 1, and
// parentId ends as 2. A clash with a file leaves nothing new behind, since that file's own
// directories were added with it.
juce::Result CPTPacker::addDirectoriesAbove(const juce::String& name, uint32_t& parentId)
{
    parentId = 0;
    auto slash = name.indexOfChar('/');
    while (slash >= 0)
    {
        const auto directory = name.substring(0, slash);
        auto index = indexOf(directory);
        if (index < 0)
        {
            Entry entry;
            entry.name = directory;
            entry.isDirectory = true;
            entry.parentId = parentId;
            entries.push_back(std::move(entry));
            index = static_cast<int>(entries.size()) - 1;
        }
        else if (!entries[static_cast<size_t>(index)].isDirectory)
        {
            return juce::Result::fail("\"" + directory + "\" is a file and a directory");
        }
        // Ids are the vector index plus one, as write() records them, so entries may only be
        // appended; 0 marks the top level.
        parentId = static_cast<uint32_t>(index) + 1;
        slash = name.indexOfChar(slash + 1, '/');
    }
    return juce::Result::ok();
}

juce::Result CPTPacker::add(const juce::String& name, Entry entry)
{
    // Name and duplicate checks come before the directories are added, so a name they refuse
    // leaves no trace.
    if (auto check = checkName(name); check.failed())
        return check;
    if (indexOf(name) >= 0)
        return juce::Result::fail("\"" + name + "\" is added twice");
    if (auto above = addDirectoriesAbove(name, entry.parentId); above.failed())
        return above;
    entry.name = name;
    entries.push_back(std::move(entry));
    return juce::Result::ok();
}

juce::Result CPTPacker::addFile(const juce::String& name, const juce::MemoryBlock& data)
{
    Entry entry;
    // Copy-assigning an empty MemoryBlock hands a null pointer to memcpy.
    if (!data.isEmpty())
        entry.data = data;
    return add(name, std::move(entry));
}

juce::Result CPTPacker::addDirectory(const juce::String& name)
{
    Entry entry;
    entry.isDirectory = true;
    return add(name, std::move(entry));
}

juce::Result CPTPacker::addFolder(const juce::File& folder)
{
    if (!folder.isDirectory())
        return juce::Result::fail(folder.getFullPathName() + " is not a folder");

    auto files = folder.findChildFiles(juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no);
    juce::StringArray names;
    for (const auto& file : files)
        names.add(file.getRelativePathFrom(folder));
    // The order of the search can depend on the file system; sorting keeps ids and layout the same
    // for the same files.
    names.sort(false);

    for (const auto& name : names)
    {
        Entry entry;
        entry.source = folder.getChildFile(name);
        if (auto result = add(name, std::move(entry)); result.failed())
            return result;
    }
    return juce::Result::ok();
}

juce::Result CPTPacker::write(juce::OutputStream& out, const Options& options) const
{
    // Sizes first: the index records every entry's offset, and data begins on the page after the index.
    std::vector<uint32_t> sizes;
    for (const auto& entry : entries)
    {
        const auto size = entry.isDirectory              ? 0
                          : entry.source == juce::File() ? entry.data.getSize()
                                                         : static_cast<size_t>(entry.source.getSize());
        if (size > 0xFFFFFFFFu)
            return juce::Result::fail("\"" + entry.name + "\" is too large");
        sizes.push_back(static_cast<uint32_t>(size));
    }

    juce::MemoryOutputStream records;
    uint64_t recordBytes = 0;
    // Must equal what the next loop writes for each entry: "a.txt" takes 22 + 5 = 27 bytes.
    for (const auto& entry : entries)
        recordBytes += cpt::minimumRecordSize + static_cast<uint64_t>(entry.name.length());
    // The 12 is the index tag, the record byte count and the entry count, 4 bytes each. With 10
    // characters of info and only "a.txt", the index ends at 4116 + 10 + 12 + 27 = 4165, so data
    // starts at 8192.
    const auto indexEnd =
        uint64_t{cpt::infoPayloadOffset} + static_cast<uint64_t>(options.info.length()) + 12 + recordBytes;
    const auto dataStart = roundUpToPage(indexEnd);

    auto offset = dataStart;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& entry = entries[i];
        const auto entryOffset = entry.isDirectory ? dataStart : offset;
        putU16(records, entry.isDirectory ? cpt::directoryType : cpt::fileType);
        putLatin1(records, entry.name);
        putU32(records, static_cast<uint32_t>(entryOffset));
        putU32(records, sizes[i]);
        putU32(records, static_cast<uint32_t>(i + 1));
        putU32(records, entry.parentId);
        // Must advance by as many pages as writePages() emits; an empty file advances by none.
        if (!entry.isDirectory)
            offset += roundUpToPage(sizes[i]);
    }
    // The index holds 32-bit offsets. This check precedes the first write to out, so records with
    // truncated offsets never leave this method.
    if (offset > 0xFFFFFFFFu)
        return juce::Result::fail("the archive would reach 4 GiB");

    juce::MemoryOutputStream firstPage;
    // Page 0 bypasses writePages() and stays plain, because it holds the seed from which the key
    // is derived.
    firstPage.writeByte(options.scrambled ? static_cast<char>(cpt::scrambledFlag) : 0);
    putU32(firstPage, options.scrambled ? options.seed : 0);
    auto page0 = firstPage.getMemoryBlock();
    page0.ensureSize(cpt::pageSize, true);
    if (!out.write(page0.getData(), page0.getSize()))
        return juce::Result::fail("cannot write the archive");

    juce::MemoryOutputStream index;
    putU32(index, cpt::magic);
    putU16(index, cpt::majorVersion);
    putU16(index, cpt::minorVersion);
    putU32(index, static_cast<uint32_t>(entries.size()));
    index.write(cpt::infoTag, 4);
    putLatin1(index, options.info);
    index.write(cpt::indexTag, 4);
    putU32(index, static_cast<uint32_t>(recordBytes));
    putU32(index, static_cast<uint32_t>(entries.size()));
    index << records.getMemoryBlock();

    const auto key = CPTFile::deriveKey(options.seed);
    if (!writePages(out, index.getMemoryBlock(), options, key))
        return juce::Result::fail("cannot write the archive");

    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& entry = entries[i];
        if (entry.isDirectory)
            continue;
        juce::MemoryBlock data = entry.data;
        // The index is already written, so a source whose length changed since the first loop
        // would no longer match its record; the write fails instead.
        if (entry.source != juce::File() &&
            (!entry.source.loadFileAsData(data) || data.getSize() != sizes[i]))
            return juce::Result::fail("cannot read " + entry.source.getFullPathName() + " as it was");
        if (!data.isEmpty() && !writePages(out, std::move(data), options, key))
            return juce::Result::fail("cannot write the archive");
    }
    out.flush();
    return juce::Result::ok();
}

juce::Result CPTPacker::writeToFile(const juce::File& target, const Options& options) const
{
    juce::TemporaryFile temporary(target);
    {
        // The inner scope closes the stream before the temporary file replaces the target.
        juce::FileOutputStream out(temporary.getFile());
        if (out.failedToOpen())
            return juce::Result::fail("cannot write " + temporary.getFile().getFullPathName());
        if (auto result = write(out, options); result.failed())
            return result;
        if (out.getStatus().failed())
            return out.getStatus();
    }
    return temporary.overwriteTargetFileWithTemporary()
               ? juce::Result::ok()
               : juce::Result::fail("cannot replace " + target.getFullPathName());
}
} // namespace tkl
