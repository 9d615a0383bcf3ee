/*
 * Keeps the last patch tree read from disk in one slot for the whole process, with its file and
 * stamp, and apart from it the built-in tree. read answers from the slot while path and stamp
 * still match, else it parses the file and replaces the slot.
 */
#include "DefaultPatchCache.h"

#include "patches/PatchFileIO.h"
#include "patches/PatchFileStamp.h"
#include "patches/PatchIdentifiers.h"

#include <ZorvanBinaryData.h>

#include <mutex>

namespace DefaultPatchCache
{
namespace
{
struct Kept
{
    std::mutex mutex;
    juce::File file;
    PatchFileStamp stamp;
    juce::ValueTree patch;
};

Kept& kept()
{
    static Kept instance;
    return instance;
}
} // namespace

juce::ValueTree read(const juce::File& patchFile)
{
    auto& cache = kept();
    {
        const std::lock_guard<std::mutex> hold(cache.mutex);
        if (cache.patch.isValid() && cache.file == patchFile && cache.stamp.isUntouched(patchFile))
            return cache.patch;
    }

    PatchFileStamp stamp;
    // Read without the lock, so a slow file holds nobody up. Two threads may both read it; the
    // later one's result stays.
    auto patch = PatchFileIO::readPatchTree(patchFile, &stamp);
    // A failed read leaves the slot as it was.
    if (!patch.hasType(PatchIds::patch))
        return {};

    const std::lock_guard<std::mutex> hold(cache.mutex);
    cache.file = patchFile;
    cache.stamp = stamp;
    cache.patch = patch;
    return patch;
}

juce::ValueTree builtIn()
{
    static const juce::ValueTree parsed = []
    {
        const auto xml = PatchFileIO::parseXmlText(juce::String::fromUTF8(
            ZorvanBinaryData::Zorvan_3_Vovidavur_xml, ZorvanBinaryData::Zorvan_3_Vovidavur_xmlSize));
        // A failed parse is kept too, as an invalid tree.
        return xml != nullptr ? juce::ValueTree::fromXml(*xml) : juce::ValueTree();
    }();
    return parsed;
}

void clear()
{
    auto& cache = kept();
    const std::lock_guard<std::mutex> hold(cache.mutex);
    cache.file = juce::File();
    cache.stamp = {};
    cache.patch = {};
}
} // namespace DefaultPatchCache
