/*
 * One table for the whole process, guarded by its mutex, maps each full path to its last noted
 * writer and stamp, and writerOf() answers from it only while the bytes still match.
 */
#include "patches/InstanceWrites.h"

#include <atomic>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace
{
struct Writes
{
    std::mutex lock;
    std::unordered_map<juce::String, std::pair<juce::uint64, PatchFileStamp>> last;
};

Writes& writes()
{
    static Writes all;
    return all;
}
} // namespace

namespace InstanceWrites
{
juce::uint64 newWriter()
{
    // Starts at 1, so no instance is given outsider's 0.
    static std::atomic<juce::uint64> next{outsider + 1};
    return next++;
}

void note(const juce::File& file, const PatchFileStamp& written, juce::uint64 writer)
{
    if (!written.isKnown())
        return;
    auto& all = writes();
    const std::lock_guard<std::mutex> held(all.lock);
    all.last[file.getFullPathName()] = {writer, written};
}

std::optional<juce::uint64> writerOf(const juce::File& file, const PatchFileStamp& now)
{
    auto& all = writes();
    const std::lock_guard<std::mutex> held(all.lock);
    const auto found = all.last.find(file.getFullPathName());
    // Bytes changed since the note belong to no known writer.
    if (found == all.last.end() || !now.isKnown() || !found->second.second.sameBytesAs(now))
        return std::nullopt;
    return found->second.first;
}
} // namespace InstanceWrites
