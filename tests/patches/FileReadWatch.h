#pragma once

#include <juce_core/juce_core.h>

#include <map>

#if JUCE_LINUX
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace patchtest
{
// The files in some folders (not below them) that anything read while the watch is on, as the system
// reports them: what an action costs in reads, seen without timing it. Looking at a file (its size, its
// times) is no read. Linux only; elsewhere nothing is ever reported.
class FileReadWatch
{
public:
    explicit FileReadWatch(std::initializer_list<juce::File> folders)
    {
#if JUCE_LINUX
        fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        for (const auto& folder : folders)
            if (const auto wd =
                    inotify_add_watch(fd, folder.getFullPathName().toRawUTF8(), IN_ACCESS | IN_CLOSE_NOWRITE);
                wd >= 0)
                watched[wd] = folder;
#else
        juce::ignoreUnused(folders);
#endif
    }

    ~FileReadWatch()
    {
#if JUCE_LINUX
        if (fd >= 0)
            close(fd);
#endif
    }

    FileReadWatch(const FileReadWatch&) = delete;
    FileReadWatch& operator=(const FileReadWatch&) = delete;

    // The files read since the watch began or since the last call, each once, by their names.
    juce::StringArray takeReadFiles()
    {
        juce::StringArray names;
#if JUCE_LINUX
        alignas(inotify_event) char buffer[16384];
        for (;;)
        {
            const auto got = read(fd, buffer, sizeof(buffer));
            if (got <= 0)
                break;
            for (ssize_t at = 0; at < got;)
            {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && (event->mask & IN_ISDIR) == 0)
                    names.addIfNotAlreadyThere(juce::String::fromUTF8(event->name));
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
#endif
        return names;
    }

private:
#if JUCE_LINUX
    int fd = -1;
    std::map<int, juce::File> watched;
#endif
};
} // namespace patchtest
