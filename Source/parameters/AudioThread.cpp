#include "AudioThread.h"

namespace
{
// A plain counter with a constant initialiser: reading it needs no allocation on any thread.
thread_local int audioScopeDepth = 0;
} // namespace

namespace AudioThread
{
bool isCurrent() noexcept
{
    return audioScopeDepth > 0;
}

Scope::Scope() noexcept
{
    ++audioScopeDepth;
}

Scope::~Scope() noexcept
{
    --audioScopeDepth;
}
} // namespace AudioThread
