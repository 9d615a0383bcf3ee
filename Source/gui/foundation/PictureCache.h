#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

// The pictures the editor and the browser decode or draw once and then share, found by a key of their own.
// The framework's image cache would do the same, but it frees its pictures from a timer: a plug-in's last
// instance closed from a host's thread leaves that timer running until the framework shuts down on that
// thread, where no timer may be stopped. This one runs no timer: each picture not found frees the pictures
// only this cache has held and nobody asked for in the last few seconds. It goes with the framework's other
// singletons when the framework shuts down. Any thread.
class PictureCache : private juce::DeletedAtShutdown
{
public:
    ~PictureCache() override;

    // The picture kept under that key, or a null picture.
    static juce::Image find(juce::int64 key);
    // Keeps the picture under that key; a picture kept under it before is replaced.
    static void keep(const juce::Image& picture, juce::int64 key);
    // The picture of the embedded bytes, decoded once and kept under their address.
    static juce::Image fromMemory(const void* data, int size);

    // How long a picture only this cache holds is kept after it was last asked for.
    static constexpr juce::uint32 keptForMilliseconds = 5000;

    JUCE_DECLARE_SINGLETON(PictureCache, false)

private:
    PictureCache() = default;

    struct Kept
    {
        juce::Image picture;
        juce::uint32 lastAsked = 0;
    };

    juce::Image findKept(juce::int64 key);
    void keepPicture(const juce::Image& picture, juce::int64 key);
    void freeUnused(juce::uint32 now);

    juce::CriticalSection lock;
    std::map<juce::int64, Kept> pictures;
};
