#include "Concurrent.h"

#include "PluginHost.h"

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <thread>
#include <vector>

namespace host
{
// Outside the unnamed namespace on purpose: the plug-in implements these interfaces, and a compiler that
// saw every class of an unnamed namespace would take the pure functions for the only ones there are.
namespace vst3
{
using TUID = char[16];
struct FUnknown
{
    virtual std::int32_t queryInterface(const TUID, void**) = 0;
    virtual std::uint32_t addRef() = 0;
    virtual std::uint32_t release() = 0;

protected:
    // Released through release(), never deleted through this interface.
    ~FUnknown() = default;
};
struct ClassInfo
{
    TUID cid;
    std::int32_t cardinality;
    char category[32];
    char name[64];
};
struct FactoryInfo
{
    char vendor[64];
    char url[256];
    char email[128];
    std::int32_t flags;
};
struct PluginFactory : FUnknown
{
    virtual std::int32_t getFactoryInfo(FactoryInfo*) = 0;
    virtual std::int32_t countClasses() = 0;
    virtual std::int32_t getClassInfo(std::int32_t, ClassInfo*) = 0;
    virtual std::int32_t createInstance(const char* cid, const char* iid, void** object) = 0;

protected:
    ~PluginFactory() = default;
};
// The objects behind these interfaces are of the plug-in's own classes, which the sanitizer's check of
// dynamic types cannot relate to these declarations of the same layout: calls through them are left out of
// that check.
#if defined(__clang__)
#define FOREIGN_INTERFACE_CALL __attribute__((no_sanitize("vptr")))
#else
#define FOREIGN_INTERFACE_CALL
#endif
FOREIGN_INTERFACE_CALL inline std::int32_t countClasses(PluginFactory& factory)
{
    return factory.countClasses();
}
FOREIGN_INTERFACE_CALL inline bool getClassInfo(PluginFactory& factory, std::int32_t index, ClassInfo& info)
{
    return factory.getClassInfo(index, &info) == 0;
}
FOREIGN_INTERFACE_CALL inline FUnknown* createInstance(PluginFactory& factory, const char* cid,
                                                       const char* iid)
{
    void* object = nullptr;
    return factory.createInstance(cid, iid, &object) == 0 ? static_cast<FUnknown*>(object) : nullptr;
}
FOREIGN_INTERFACE_CALL inline void release(FUnknown& object)
{
    object.release();
}
#undef FOREIGN_INTERFACE_CALL
using GetFactory = PluginFactory* (*)();
using ModuleEntry = bool (*)(void*);
using ModuleExit = bool (*)();
// FUnknown's interface ID, as the SDK lays it out where interfaces are not COM's.
constexpr char unknownIid[16] = {0, 0, 0, 0, 0, 0, 0, 0, char(0xC0), 0, 0, 0, 0, 0, 0, 0x46};
} // namespace vst3

namespace
{
// The few parts of the two plug-in interfaces a loader needs, declared here so that this host does not
// depend on either SDK's headers.
namespace vst2
{
struct Effect;
using HostCallback = std::intptr_t (*)(Effect*, std::int32_t, std::int32_t, std::intptr_t, void*, float);
using Dispatcher = std::intptr_t (*)(Effect*, std::int32_t, std::int32_t, std::intptr_t, void*, float);
struct Effect
{
    std::int32_t magic;
    Dispatcher dispatcher;
};
using MainFunction = Effect* (*)(HostCallback);
constexpr std::int32_t effClose = 1;
constexpr std::int32_t audioMasterVersion = 1;

std::intptr_t hostCallback(Effect*, std::int32_t opcode, std::int32_t, std::intptr_t, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}
} // namespace vst2

// The threads start together once all are ready, so that the builds really overlap.
class StartLine
{
public:
    explicit StartLine(int count)
        : waiting(count)
    {
    }
    void arriveAndWait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (--waiting == 0)
            ready.notify_all();
        else
            ready.wait(lock, [this] { return waiting == 0; });
    }

private:
    std::mutex mutex;
    std::condition_variable ready;
    int waiting;
};

// Waits until every builder has finished; when the time runs out, the process ends at once with a failure,
// since the threads that still wait cannot be ended.
void awaitBuilders(std::vector<std::thread>& builders, const std::atomic<int>& finished,
                   double timeoutSeconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (finished.load() < static_cast<int>(builders.size()))
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            std::cout << "FAIL: " << builders.size() - static_cast<size_t>(finished.load()) << " of "
                      << builders.size() << " instances not built within " << timeoutSeconds << " s"
                      << std::endl;
            std::_Exit(1);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (auto& builder : builders)
        builder.join();
}

// Builds count instances at the same moment, each on a thread of its own (nullptr where a build failed).
template <typename Instance, typename Build>
std::vector<Instance*> buildAtOnce(int count, double timeoutSeconds, Build build)
{
    StartLine start(count);
    std::atomic<int> finished{0};
    std::vector<Instance*> instances(static_cast<size_t>(count), nullptr);
    std::vector<std::thread> builders;
    for (int i = 0; i < count; ++i)
        builders.emplace_back(
            [&, i]
            {
                start.arriveAndWait();
                instances[static_cast<size_t>(i)] = build();
                ++finished;
            });
    awaitBuilders(builders, finished, timeoutSeconds);
    return instances;
}

// Closes the instances that were built and reports them: 0 when every one was.
template <typename Instance, typename Close>
int closeAndReport(const char* format, const std::vector<Instance*>& instances, double began, Close close)
{
    int built = 0;
    for (auto* instance : instances)
        if (instance != nullptr)
        {
            ++built;
            close(instance);
        }
    const auto count = static_cast<int>(instances.size());
    std::cout << "format: " << format << "\nbuilt at once: " << built << " of " << count << " in "
              << juce::String((juce::Time::getMillisecondCounterHiRes() - began) / 1000.0, 2) << " s\n";
    return built == count ? 0 : 1;
}

juce::File libraryFile(const juce::File& plugin)
{
    // A VST3 bundle holds its library under Contents/<architecture>-linux/.
    if (plugin.isDirectory())
        for (const auto& entry : juce::RangedDirectoryIterator(plugin.getChildFile("Contents"), true, "*.so"))
            return entry.getFile();
    return plugin;
}
} // namespace

int concurrentCommand(const juce::String& pluginPath, const juce::StringArray& args)
{
    const auto count = juce::jlimit(1, 16, option(args, "--instances", "2").getIntValue());
    const auto timeout = option(args, "--timeout", "120").getDoubleValue();
    const juce::File plugin(pluginPath);
    const auto library = libraryFile(plugin);

    void* handle = dlopen(library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return fail(juce::String("cannot open ") + library.getFullPathName() + ": " +
                    juce::String(dlerror()));

    const auto began = juce::Time::getMillisecondCounterHiRes();

    if (auto* vstMain = reinterpret_cast<vst2::MainFunction>(dlsym(handle, "VSTPluginMain")))
    {
        const auto effects =
            buildAtOnce<vst2::Effect>(count, timeout, [vstMain] { return vstMain(vst2::hostCallback); });
        return closeAndReport("VST2", effects, began,
                              [](vst2::Effect* effect)
                              { effect->dispatcher(effect, vst2::effClose, 0, 0, nullptr, 0.0f); });
    }

    auto* entry = reinterpret_cast<vst3::ModuleEntry>(dlsym(handle, "ModuleEntry"));
    auto* exit = reinterpret_cast<vst3::ModuleExit>(dlsym(handle, "ModuleExit"));
    auto* getFactory = reinterpret_cast<vst3::GetFactory>(dlsym(handle, "GetPluginFactory"));
    if (getFactory == nullptr)
        return fail(pluginPath + " is neither a VST2 nor a VST3 plug-in");
    if (entry != nullptr && !entry(handle))
        return fail("ModuleEntry failed");

    auto* factory = getFactory();
    vst3::ClassInfo processorClass{};
    bool found = false;
    for (int i = 0; factory != nullptr && i < vst3::countClasses(*factory) && !found; ++i)
        found = vst3::getClassInfo(*factory, i, processorClass) &&
                std::strcmp(processorClass.category, "Audio Module Class") == 0;
    if (!found)
        return fail("the factory offers no audio module");

    const auto components = buildAtOnce<vst3::FUnknown>(
        count, timeout, [&] { return vst3::createInstance(*factory, processorClass.cid, vst3::unknownIid); });
    const auto result = closeAndReport("VST3", components, began,
                                       [](vst3::FUnknown* component) { vst3::release(*component); });
    vst3::release(*factory);
    if (exit != nullptr)
        exit();
    return result;
}
} // namespace host
