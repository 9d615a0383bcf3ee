#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstddef>

/**
    Keeps every VST2 chunk a host takes whole until that caller is done with it.

    A VST2 host asks for a plug-in's state (effGetChunk) and is handed a pointer into memory the plug-in
   keeps, which it copies afterwards. The framework's wrapper keeps one such block per instance and lets it go
   at the next get or set made on any thread, or a moment later: a host thread that saves while another one
   saves or restores (an autosave during a project load) can copy memory already freed. The keeper answers
    effGetChunk itself, from a block of the calling thread's own, which stays until the same thread asks
    again or the instance is closed; every other call goes to the wrapper as before.

    The VST2 entry point builds the wrapper through the framework, then hands the new effect to adopt(); the
    processor announces itself while the wrapper is built, on the same thread (instanceBuilt).
*/
namespace Vst2ChunkKeeper
{
/** Called by a processor the VST2 wrapper is being built around, on the thread that builds it. */
void instanceBuilt(juce::AudioProcessor& processor) noexcept;

/** Takes over the chunk calls of the effect (a VST2 AEffect) the wrapper has just made on this thread for
    the processor announced there; returns the effect. An effect without an announced processor, or none, is
    returned as it is. */
void* adopt(void* effect);

/** How many chunks the keeper holds for an adopted effect (one a thread that took one): tests. */
std::size_t numKeptChunks(void* effect);
} // namespace Vst2ChunkKeeper
