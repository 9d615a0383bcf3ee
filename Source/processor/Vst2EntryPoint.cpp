// The VST2 plug-in's entry point, built into the VST2 plug-in alone (CMakeLists.txt): the framework's wrapper
// is built as always, under a name of its own, and the chunk keeper then answers the host's chunk calls.
#include "processor/Vst2ChunkKeeper.h"

#include <cstdint>

using Vst2HostCallback = std::intptr_t (*)(void*, std::int32_t, std::int32_t, std::intptr_t, void*, float);

// The framework's VSTPluginMain, renamed where its wrapper is compiled.
extern "C" void* zorvanJuceVSTPluginMain(Vst2HostCallback hostCallback);

extern "C" __attribute__((visibility("default"))) void* VSTPluginMain(Vst2HostCallback hostCallback)
{
    return Vst2ChunkKeeper::adopt(zorvanJuceVSTPluginMain(hostCallback));
}
