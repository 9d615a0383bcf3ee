#include "patches/PatchFileStamp.h"

#include "patches/FileAccess.h"
#include "patches/PatchFileIO.h"

#include <atomic>
#include <cstring>
#include <ctime>

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
#include <sys/stat.h>
#endif

const juce::Identifier PatchFileStamp::property{"fileStamp"};

namespace
{
std::atomic<juce::int64> timeResolution{1};

// A write within this much of a description's taking may leave the file's times as they were: the kernel
// stamps files from a clock that ticks every few milliseconds; a file system that keeps whole seconds (or
// two, as FAT does) stamps every write of the same second alike, and one across a network may run a little
// apart from this clock.
constexpr juce::int64 coarseTickNs = 20'000'000;
constexpr juce::int64 wholeSecondsMarginNs = 3'000'000'000;

juce::int64 nowNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<juce::int64>(now.tv_sec) * 1'000'000'000 + static_cast<juce::int64>(now.tv_nsec);
}

juce::int64 truncated(juce::int64 ns)
{
    const auto step = timeResolution.load();
    return step > 1 ? ns - ns % step : ns;
}
} // namespace

void PatchFileStamp::setTimeResolutionForTests(juce::int64 nanoseconds)
{
    timeResolution.store(nanoseconds > 1 ? nanoseconds : 1);
}

bool PatchFileStamp::Description::operator==(const Description& other) const noexcept
{
    return valid == other.valid && size == other.size && modified == other.modified &&
           changed == other.changed && device == other.device && node == other.node;
}

PatchFileStamp::Description PatchFileStamp::describe(const juce::File& file)
{
    Description d;
    d.takenAt = nowNs();
#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    struct stat info
    {
    };
    if (::stat(file.getFullPathName().toRawUTF8(), &info) != 0 || !S_ISREG(info.st_mode))
        return d;
#if JUCE_MAC
    const auto& m = info.st_mtimespec;
    const auto& c = info.st_ctimespec;
#else
    const auto& m = info.st_mtim;
    const auto& c = info.st_ctim;
#endif
    d.valid = true;
    d.size = static_cast<juce::int64>(info.st_size);
    d.modified =
        truncated(static_cast<juce::int64>(m.tv_sec) * 1000000000 + static_cast<juce::int64>(m.tv_nsec));
    d.changed =
        truncated(static_cast<juce::int64>(c.tv_sec) * 1000000000 + static_cast<juce::int64>(c.tv_nsec));
    d.device = static_cast<juce::uint64>(info.st_dev);
    d.node = static_cast<juce::uint64>(info.st_ino);
#else
    if (!FileAccess::isRegularFile(file))
        return d;
    d.valid = true;
    d.size = file.getSize();
    d.modified = file.getLastModificationTime().toMilliseconds();
    d.changed = file.getCreationTime().toMilliseconds();
#endif
    return d;
}

juce::uint64 PatchFileStamp::hashOf(const void* data, size_t size) noexcept
{
    // Not a safeguard against anyone forging a file: it tells one version of a patch from another.
    const auto mix = [](juce::uint64 x)
    {
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdull;
        x ^= x >> 33;
        x *= 0xc4ceb9fe1a85ec53ull;
        x ^= x >> 33;
        return x;
    };
    const auto* bytes = static_cast<const unsigned char*>(data);
    juce::uint64 h = 0x9e3779b97f4a7c15ull ^ static_cast<juce::uint64>(size);
    size_t i = 0;
    for (; i + 8 <= size; i += 8)
    {
        juce::uint64 word = 0;
        std::memcpy(&word, bytes + i, 8);
        const auto x = h ^ mix(word);
        h = (x << 27 | x >> 37) * 0x94d049bb133111ebull;
    }
    juce::uint64 tail = 0;
    for (size_t k = 0; i + k < size; ++k)
        tail |= static_cast<juce::uint64>(bytes[i + k]) << (8 * k);
    return mix(h ^ mix(tail + 1));
}

PatchFileStamp PatchFileStamp::ofRead(const Description& before, const void* data, size_t size)
{
    PatchFileStamp stamp;
    stamp.numBytes = static_cast<juce::int64>(size);
    stamp.hash = hashOf(data, size);
    // A file that was replaced between the look and the read: the bytes are known, not the description.
    if (before.valid && before.size == stamp.numBytes)
    {
        stamp.disk = before;
        stamp.describedAt = before.takenAt;
    }
    return stamp;
}

PatchFileStamp PatchFileStamp::ofWritten(const juce::File& file, const juce::MemoryBlock& written)
{
    // Read back after the look, so that a write of another's in between shows in one or the other.
    const auto now = describe(file);
    juce::MemoryBlock onDisk;
    const bool holdsOurs =
        FileAccess::readWholeFile(file, PatchFileIO::maxPatchFileBytes, onDisk) && onDisk == written;
    PatchFileStamp stamp;
    stamp.numBytes = static_cast<juce::int64>(written.getSize());
    stamp.hash = hashOf(written.getData(), written.getSize());
    if (holdsOurs)
    {
        stamp.disk = now;
        stamp.describedAt = now.takenAt;
    }
    return stamp;
}

bool PatchFileStamp::isUntouched(const juce::File& file) const
{
    return isSettled() && describe(file) == disk;
}

bool PatchFileStamp::vouchesFor(const Description& now) const
{
    return isSettled() && now == disk;
}

bool PatchFileStamp::isSettled() const
{
    // Times that were already past by more than the file system's tick when described change with any later
    // write.
    constexpr juce::int64 second = 1'000'000'000;
    const bool wholeSeconds = disk.modified % second == 0 && disk.changed % second == 0;
    const auto settled = describedAt - (wholeSeconds ? wholeSecondsMarginNs : coarseTickNs);
    return isKnown() && disk.valid && describedAt > 0 && disk.modified < settled && disk.changed < settled;
}

bool PatchFileStamp::sameBytesAs(const PatchFileStamp& other) const noexcept
{
    return isKnown() && other.isKnown() && numBytes == other.numBytes && hash == other.hash;
}

void PatchFileStamp::storeIn(juce::ValueTree& entry) const
{
    if (!isKnown())
    {
        entry.removeProperty(property, nullptr);
        return;
    }
    juce::StringArray parts{"1",
                            juce::String(numBytes),
                            juce::String::toHexString(static_cast<juce::int64>(hash)),
                            disk.valid ? "1" : "0",
                            juce::String(disk.size),
                            juce::String(disk.modified),
                            juce::String(disk.changed),
                            juce::String::toHexString(static_cast<juce::int64>(disk.device)),
                            juce::String::toHexString(static_cast<juce::int64>(disk.node)),
                            juce::String(describedAt)};
    entry.setProperty(property, parts.joinIntoString(":"), nullptr);
}

PatchFileStamp PatchFileStamp::of(const juce::ValueTree& entry)
{
    // Read back from a cache anything may have written: a stamp that does not parse is no stamp.
    PatchFileStamp stamp;
    const auto parts = juce::StringArray::fromTokens(entry[property].toString(), ":", {});
    // Nine parts were kept before the time of the description was: such a stamp never vouches for a file.
    if ((parts.size() != 9 && parts.size() != 10) || parts[0] != "1" ||
        !parts[1].containsOnly("0123456789") || parts[1].isEmpty())
        return stamp;
    const auto hex = [](const juce::String& s) { return static_cast<juce::uint64>(s.getHexValue64()); };
    stamp.numBytes = parts[1].getLargeIntValue();
    stamp.hash = hex(parts[2]);
    stamp.disk.valid = parts[3] == "1";
    stamp.disk.size = parts[4].getLargeIntValue();
    stamp.disk.modified = parts[5].getLargeIntValue();
    stamp.disk.changed = parts[6].getLargeIntValue();
    stamp.disk.device = hex(parts[7]);
    stamp.disk.node = hex(parts[8]);
    stamp.describedAt = parts.size() > 9 ? parts[9].getLargeIntValue() : 0;
    return stamp;
}
