#pragma once

#include <atomic>

// The flags that every host parameter of the instrument carries besides its value. Reach them with a
// dynamic_cast of a juce::RangedAudioParameter* to TK_ProcessorParameterBase*.
class TK_ProcessorParameterBase
{
public:
    // While set, the parameter ignores new values (an effect section keeps its settings while patches
    // change); handles, listeners and patch loading check it themselves. Written by the lock settings, read
    // from any thread including the audio thread: atomicity is all it needs.
    std::atomic<bool> locked{false};

    // When false, patch loading leaves the parameter alone. Set only right after construction.
    bool patchable = true;
};
