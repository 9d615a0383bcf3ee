/*
 * Keeps pictures in a map under one lock, each with the time it was last asked for. A lookup that
 * succeeds renews that time; one that fails sweeps out stale pictures and returns a null one,
 * after which fromMemory decodes and keeps its own.
 */
#include "gui/foundation/PictureCache.h"

JUCE_IMPLEMENT_SINGLETON(PictureCache)

PictureCache::~PictureCache()
{
    clearSingletonInstance();
}

juce::Image PictureCache::find(juce::int64 key)
{
    return getInstance()->findKept(key);
}

void PictureCache::keep(const juce::Image& picture, juce::int64 key)
{
    if (picture.isValid())
        getInstance()->keepPicture(picture, key);
}

juce::Image PictureCache::fromMemory(const void* data, int size)
{
    // The address alone is the key: other bytes placed there later would still find the earlier
    // picture.
    const auto key = static_cast<juce::int64>(reinterpret_cast<juce::pointer_sized_int>(data));
    if (auto kept = find(key); kept.isValid())
        return kept;
    // Decoding runs outside the lock, so two threads may both decode the same bytes; the later
    // result replaces the earlier.
    auto picture = juce::ImageFileFormat::loadFrom(data, static_cast<size_t>(size));
    keep(picture, key);
    return picture;
}

juce::Image PictureCache::findKept(juce::int64 key)
{
    const auto now = juce::Time::getApproximateMillisecondCounter();
    const juce::ScopedLock scoped(lock);
    if (const auto found = pictures.find(key); found != pictures.end())
    {
        found->second.lastAsked = now;
        return found->second.picture;
    }
    freeUnused(now);
    return {};
}

void PictureCache::keepPicture(const juce::Image& picture, juce::int64 key)
{
    const auto now = juce::Time::getApproximateMillisecondCounter();
    const juce::ScopedLock scoped(lock);
    pictures[key] = Kept{picture, now};
}

void PictureCache::freeUnused(juce::uint32 now)
{
    // The unsigned subtraction survives the counter's wrap: from 4294967000 to 5000 is 5296 ms,
    // past the limit.
    for (auto kept = pictures.begin(); kept != pictures.end();)
    {
        // A count of one is this cache's own reference: nobody else draws it.
        const auto unused = kept->second.picture.getReferenceCount() <= 1 &&
                            now - kept->second.lastAsked > keptForMilliseconds;
        kept = unused ? pictures.erase(kept) : std::next(kept);
    }
}
