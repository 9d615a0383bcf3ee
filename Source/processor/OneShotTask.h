#pragma once

#include <atomic>
#include <functional>

/**
    Work that another thread asks the audio thread to do once, at the start of its next block: the function
    is installed while audio is stopped, arm() may be called from any thread, and the audio thread calls
    runIfArmed() at the top of every block.

    The flag is taken before the function runs, so an arm() that arrives while the function is running is
    not lost: it runs again at the next block.
*/
class OneShotTask
{
public:
    OneShotTask() = default;

    void setFunction(std::function<void()> function) { task = std::move(function); }

    void arm() noexcept { armed.store(true); }
    bool isArmed() const noexcept { return armed.load(); }

    /** Runs the function when armed and clears the flag. Audio thread. */
    void runIfArmed()
    {
        if (armed.exchange(false) && task)
            task();
    }

private:
    std::atomic<bool> armed{false};
    std::function<void()> task;

    OneShotTask(const OneShotTask&) = delete;
    OneShotTask& operator=(const OneShotTask&) = delete;
};
