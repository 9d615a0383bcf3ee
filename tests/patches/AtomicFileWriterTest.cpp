#include "ChildProcesses.h"
#include "patches/AtomicFileWriter.h"
#include "patches/PatchTestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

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

namespace
{
juce::MemoryBlock patternOf(size_t size, char seed)
{
    juce::MemoryBlock data(size);
    for (size_t i = 0; i < size; ++i)
        static_cast<char*>(data.getData())[i] = static_cast<char>(seed + static_cast<char>(i % 23));
    return data;
}

juce::StringArray temporariesIn(const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator(folder, false, "*", juce::File::findFiles))
        if (AtomicFileWriter::isTemporaryName(entry.getFile().getFileName()))
            names.add(entry.getFile().getFileName());
    return names;
}

// A name of exactly numBytes bytes in UTF-8 ending in ".xml", with multi-byte characters when wide.
juce::String nameOfBytes(int numBytes, bool wide)
{
    juce::String name;
    const juce::String wideChar = juce::String::fromUTF8("\xc3\xa9"); // two bytes
    while (static_cast<int>(name.getNumBytesAsUTF8()) + 4 < numBytes)
        name << ((wide && numBytes - 4 - static_cast<int>(name.getNumBytesAsUTF8()) >= 2) ? wideChar : "a");
    return name + ".xml";
}
} // namespace

// Whatever byte fails to reach the disk (a disk that fills up under the first buffer, part-way, or at once),
// the old file stays whole, no temporary file is left, and the answer is a failure naming the file and the
// system's reason; a write that fits is whole.
TEST(AtomicFileWriterFaults, AWriteThatRunsOutOfSpaceKeepsTheOldFileWholeAndSaysWhy)
{
    struct Case
    {
        size_t contentBytes;
        rlim_t limit;
    };
    for (const auto& c : {Case{4096, 0}, Case{100, 50}, Case{3000, 2048}, Case{10000, 4096},
                          Case{16383, 16000}, Case{20000, 16384}, Case{70000, 40000}, Case{5000, 5000}})
    {
        test::TempFolder folder{test::memoryTempBase()};
        const auto target = folder / "Collection.zrv3Col";
        const auto old = patternOf(777, 'A');
        ASSERT_TRUE(AtomicFileWriter::writeFile(target, old).wasOk());
        const auto content = patternOf(c.contentBytes, 'a');

        juce::Result result = juce::Result::ok();
        {
            const patchtest::ScopedFileSizeLimit limit(c.limit);
            result = AtomicFileWriter::writeFile(target, content);
        }
        const auto label = juce::String(c.contentBytes) + " bytes, limit " + juce::String(c.limit);
        juce::MemoryBlock now;
        ASSERT_TRUE(target.loadFileAsData(now)) << label;
        if (c.contentBytes <= c.limit)
        {
            EXPECT_TRUE(result.wasOk()) << label;
            EXPECT_EQ(now, content) << label;
        }
        else
        {
            EXPECT_TRUE(result.failed()) << label;
            EXPECT_EQ(now, old) << label;
            EXPECT_TRUE(result.getErrorMessage().contains(target.getFullPathName())) << label;
            EXPECT_TRUE(result.getErrorMessage().contains(std::strerror(EFBIG))) << result.getErrorMessage();
        }
        EXPECT_TRUE(temporariesIn(folder.get()).isEmpty()) << label;
    }
}

// A folder that refuses writes, and a path below a plain file: the answer names the folder and the reason,
// and nothing changes.
TEST(AtomicFileWriterFaults, AFolderThatRefusesWritesIsNamedWithTheSystemsReason)
{
    test::TempFolder folder;
    const auto target = folder / "Patch.xml";
    ASSERT_TRUE(AtomicFileWriter::writeFile(target, patternOf(100, 'A')).wasOk());

    AtomicFileWriter::setFaultForTests([](const juce::File&) { return EROFS; });
    const auto refused = AtomicFileWriter::writeFile(target, patternOf(200, 'b'));
    AtomicFileWriter::setFaultForTests(nullptr);
    EXPECT_TRUE(refused.failed());
    EXPECT_TRUE(refused.getErrorMessage().contains(folder.get().getFullPathName()));
    EXPECT_TRUE(refused.getErrorMessage().contains(std::strerror(EROFS))) << refused.getErrorMessage();
    EXPECT_EQ(target.getSize(), 100);

    ASSERT_TRUE((folder / "plain").replaceWithText("x"));
    const auto underFile = AtomicFileWriter::writeFile(folder / "plain/sub/Patch.xml", patternOf(10, 'c'));
    EXPECT_TRUE(underFile.failed());
    EXPECT_TRUE(underFile.getErrorMessage().contains("plain")) << underFile.getErrorMessage();
    EXPECT_TRUE(temporariesIn(folder.get()).isEmpty());
}

// Every name the folder holds can be written and replaced: the temporary name is short whatever the
// target's (names of 240 to 255 bytes, one-byte and two-byte characters).
TEST(AtomicFileWriterNames, NamesUpToTheSystemsLimitAreWrittenAndReplaced)
{
    test::TempFolder folder{test::memoryTempBase()};
    for (int bytes = 240; bytes <= 255; ++bytes)
        for (const bool wide : {false, true})
        {
            const auto name = nameOfBytes(bytes, wide);
            ASSERT_EQ(static_cast<int>(name.getNumBytesAsUTF8()), bytes);
            const auto target = folder / name;
            EXPECT_TRUE(AtomicFileWriter::writeFile(target, patternOf(50, 'a')).wasOk()) << bytes;
            const auto second = AtomicFileWriter::writeFile(target, patternOf(60, 'b'));
            EXPECT_TRUE(second.wasOk()) << bytes << " " << second.getErrorMessage();
            EXPECT_EQ(target.getSize(), 60) << bytes;
        }
    EXPECT_TRUE(temporariesIn(folder.get()).isEmpty());
}

// Temporary files no one writes any more go; one a live writer holds locked, one just made (its writer may
// not have locked it yet) and every other hidden file stay.
TEST(AtomicFileWriterNames, AbandonedTemporariesAreRemovedAndLiveOnesKept)
{
    test::TempFolder folder;
    const auto make = [&folder](const juce::String& name, bool old)
    {
        const auto file = folder / name;
        file.replaceWithText("partial");
        if (old)
            file.setLastModificationTime(juce::Time::getCurrentTime() - juce::RelativeTime::hours(1));
        return file;
    };
    const auto abandoned = make(".zv3w-0000002a-1234abcd.tmp", true);
    const auto olderVersion = make(".Bass.xml.1f-7a7a7a7a.tmp", true);
    const auto fresh = make(".zv3w-0000002b-1234abcd.tmp", false);
    const auto held = make(".zv3w-0000002c-1234abcd.tmp", true);
    const auto otherHidden = make(".hidden.tmp", true);
    const auto patch = make("Bass.xml", true);

    const auto holder = ::open(held.getFullPathName().toRawUTF8(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    EXPECT_EQ(AtomicFileWriter::removeAbandonedTemporaries(folder.get()), 2);
    ::close(holder);

    EXPECT_FALSE(abandoned.exists());
    EXPECT_FALSE(olderVersion.exists());
    for (const auto& kept : {fresh, held, otherHidden, patch})
        EXPECT_TRUE(kept.existsAsFile()) << kept.getFileName();
}

namespace
{
// Writes the files "File 0" .. "File 4" of a folder over and over until killed, each whole at each write.
const test::RegisterChildRoutine endlessWriter{
    "atomic-endless-writer", [](const juce::StringArray& arguments)
    {
        const juce::File folder(arguments[0]);
        for (int n = 0;; ++n)
        {
            if (!AtomicFileWriter::replaceFileContent(folder.getChildFile("File " + juce::String(n % 5)),
                                                      writeContent(7, n)))
                return 2;
            if (n == 20)
                folder.getChildFile("started").create();
        }
    }};
} // namespace

// A writer killed at any moment leaves every file whole, and what it was writing is removed at the next
// start once no one writes it.
TEST(AtomicFileWriterNames, AWriterKilledAtAnyMomentLeavesEveryFileWholeAndItsTemporaryIsRemovedLater)
{
    juce::Random random(89);
    for (int trial = 0; trial < 4; ++trial)
    {
        test::TempFolder folder{test::memoryTempBase()};
        juce::ChildProcess writer;
        ASSERT_TRUE(test::startChild(writer, "atomic-endless-writer", {folder.get().getFullPathName()}));
        ASSERT_TRUE(test::waitForFile(folder / "started", test::patienceMilliseconds));
        juce::Thread::sleep(random.nextInt(20));
        ASSERT_TRUE(writer.kill());
        writer.waitForProcessToFinish(10000);

        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(isWhole(folder / ("File " + juce::String(i)))) << trial << " " << i;
        const auto left = temporariesIn(folder.get()).size();
        EXPECT_EQ(AtomicFileWriter::removeAbandonedTemporaries(folder.get(), 0), left);
        EXPECT_TRUE(temporariesIn(folder.get()).isEmpty());
    }
}
