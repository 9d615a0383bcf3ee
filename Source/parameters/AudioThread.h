#pragma once

/**
    Tells code that may run on any thread whether it is running inside the audio callback.

    The processor opens a Scope for the duration of each audio block. Parameter handles use the answer to
    choose between delivering a change at once (inside the audio callback, where the DSP state belongs to the
    caller) and handing it over through a queue (any other thread, so that no value callback ever runs
    concurrently with the render).

    The flag is per thread and per call depth, so scopes nest and several plug-in instances rendering on
    different threads do not see each other's blocks.
*/
namespace AudioThread
{
/** True while the calling thread is inside a Scope. Allocation-free and lock-free. */
bool isCurrent() noexcept;

/** Marks the calling thread as the audio thread until the object is destroyed. */
class Scope
{
public:
    Scope() noexcept;
    ~Scope() noexcept;

    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};
} // namespace AudioThread
