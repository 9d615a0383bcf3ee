#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

// Frees what a library let go of (the entries of a whole library read again, a large collection deleted,
// the look-ups made of them) on a thread of its own: taking apart ten thousand entries would otherwise
// hold the message thread for tens of milliseconds.
//
// What the message thread still shows (the browser's filtered sets and rows hold entries until they are
// refilled, which may come a poll of a task later) must not be freed there once it lets go. So each retired
// tree is held here until this holds it alone, with every tree below it, and only then dropped: no other
// thread can reach it any more. A tree still held elsewhere after a while is let go of anyway; whoever
// drops it last frees it, as before. The rest of a retirement (look-ups, private copies) is dropped first,
// as it is: it may hold retired trees too, which stay until they are held here alone.
//
// The destructor drops everything still held and waits for it: an instance that closes leaves nothing
// behind.
class LibraryRetirement final : private juce::Thread
{
public:
    LibraryRetirement();
    ~LibraryRetirement() override;

    // Takes the trees and the rest over; the caller keeps no reference of its own to what rest holds. Any
    // thread.
    void retire(std::vector<juce::ValueTree> trees, std::shared_ptr<void> rest = nullptr);

    // Returns once everything retired before the call has been let go of; tests use it.
    void waitUntilIdle();

    // How long a tree still held elsewhere is kept before it is let go of anyway.
    static constexpr int keepMs = 10000;

    // Whether nothing but this handle (and, below it, the tree itself) holds the tree.
    static bool heldOnlyBy(const juce::ValueTree& tree);

private:
    void run() override;

    struct Held
    {
        juce::ValueTree tree;
        juce::uint32 since = 0;
    };
    std::mutex lock;
    std::condition_variable changed;
    std::vector<Held> incoming;
    std::vector<std::shared_ptr<void>> incomingRest;
    int busy = 0;
    size_t heldCount = 0;
    bool closing = false;

    JUCE_DECLARE_NON_COPYABLE(LibraryRetirement)
};
