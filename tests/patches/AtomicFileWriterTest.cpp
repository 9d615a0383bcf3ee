#include "patches/AtomicFileWriter.h"
#include "patches/PatchTestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// What writer w puts in a file at its nth write: a header naming both, then bytes of a length and pattern
// that follow from them, so a reader tells a whole file from a mixed or cut one by the file alone.
juce::MemoryBlock writeContent(int writer, int n)
{
    auto text = ("writer " + juce::String(writer) + " write " + juce::String(n) + "\n").toStdString();
    const auto payload = static_cast<size_t>(500 + (n * 997 + writer * 331) % 6000);
    for (size_t i = 0; i < payload; ++i)
        text += static_cast<char>('a' + (i + static_cast<size_t>(n + writer)) % 26);
    return {text.data(), text.size()};
}

// Whether the file holds exactly what one write of one writer wrote.
bool isWhole(const juce::File& file)
{
    juce::MemoryBlock data;
    if (!file.loadFileAsData(data))
        return false;
    const auto header =
        juce::StringArray::fromTokens(data.toString().upToFirstOccurrenceOf("\n", false, false), " ", "");
    return header.size() == 4 && header[0] == "writer" && header[2] == "write" &&
           data == writeContent(header[1].getIntValue(), header[3].getIntValue());
}
} // namespace

// Two threads replace files in one folder at once, as the message thread saves the library cache while a
// browser task rewrites patches and a host saves the settings on a thread of its own: both often the same
// files. Each write takes a temporary file no other write shares, so each answers true, each file holds one
// write whole, and no temporary file stays behind (a name two writers drew together would mix their bytes, or
// leave one writer's rename without its file). Under the thread sanitizer a generator both share is a race.
TEST(AtomicFileWriterConcurrency, TwoThreadsWritingInOneFolderAtOnceLeaveEveryFileWhole)
{
    test::TempFolder folder{test::memoryTempBase()};
    constexpr int writesPerThread = 300;
    const juce::StringArray shared{"Shared 1.xml", "Shared 2.xml", "UPB_md_lib.xml"};

    std::atomic<int> ready{0};
    std::atomic<int> refused{0}, mixedOwn{0};
    auto writer = [&](int w)
    {
        ++ready;
        while (ready.load() < 2)
            std::this_thread::yield();
        for (int n = 0; n < writesPerThread; ++n)
        {
            // Most writes to the files both threads write, the others to a file of this thread's alone,
            // which must read back as written.
            const bool own = n % 4 == 3;
            const auto target = own ? folder / ("Own " + juce::String(w) + "-" + juce::String(n % 5) + ".xml")
                                    : folder / shared[n % shared.size()];
            if (!AtomicFileWriter::replaceFileContent(target, writeContent(w, n)))
                ++refused;
            else if (own && !isWhole(target))
                ++mixedOwn;
        }
    };
    std::thread first(writer, 0), second(writer, 1);
    first.join();
    second.join();

    EXPECT_EQ(refused.load(), 0);
    EXPECT_EQ(mixedOwn.load(), 0);
    const auto names = patchtest::namesIn(folder.get());
    EXPECT_EQ(names.size(), shared.size() + 10) << names.joinIntoString(", ") << ": no temporary file left";
    for (const auto& name : names)
        EXPECT_TRUE(isWhole(folder / name)) << name;
}

// A file may have any name the file system holds, up to 255 bytes of UTF-8 with its extension, in characters
// of one to four bytes: each is written whole and no temporary file stays behind, however little room its
// name leaves beside it. A name longer than the file system holds is refused with the target untouched.
TEST(AtomicFileWriterNames, EveryNameTheFileSystemHoldsIsWrittenInCharactersOfEveryWidth)
{
    test::TempFolder folder{test::memoryTempBase()};
    // a, é, 音, 🎹: one to four bytes each.
    const juce::juce_wchar characters[] = {'a', 0xe9, 0x97f3, 0x1f3b9};
    const juce::String extension = ".zrv3Col";
    juce::StringArray failed;
    for (const auto c : characters)
    {
        const auto width = static_cast<int>(juce::CharPointer_UTF8::getBytesRequiredFor(c));
        for (int bytes = 1 + static_cast<int>(extension.length()); bytes <= 256 + width; ++bytes)
        {
            juce::String name;
            while (static_cast<int>(name.getNumBytesAsUTF8()) + width + extension.length() <= bytes)
                name << juce::String::charToString(c);
            name << extension;
            const auto target = folder / name;
            const auto content = writeContent(width, bytes);
            const bool fits = name.getNumBytesAsUTF8() <= 255;
            if (AtomicFileWriter::replaceFileContent(target, content) != fits ||
                (fits && patchtest::fileBytes(target) != content))
                failed.add(juce::String(width) + "-byte characters, " +
                           juce::String(name.getNumBytesAsUTF8()) + " bytes");
            target.deleteFile();
            if (const auto left = patchtest::namesIn(folder.get()); !left.isEmpty())
            {
                failed.add("left behind: " + left.joinIntoString(", "));
                folder.get().deleteRecursively();
                folder.get().createDirectory();
            }
        }
    }
    EXPECT_TRUE(failed.isEmpty()) << failed.joinIntoString("\n");
}
