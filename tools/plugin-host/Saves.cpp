#include "Saves.h"

#include "PluginHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/vst/ivstcomponent.h>
#include <public.sdk/source/common/memorystream.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

// Defined in the AddressSanitizer build only, where a framework assertion ends the process.
extern "C" __attribute__((weak)) void zorvanTolerateFrameworkAssertionOnThisThread(const char* where);

namespace host
{
namespace
{
// The first members of a VST2 AEffect: what a host needs to call the plug-in's dispatcher itself.
namespace savesVst2
{
struct Effect;
using Dispatcher = std::intptr_t (*)(Effect*, std::int32_t, std::int32_t, std::intptr_t, void*, float);
struct Effect
{
    std::int32_t magic;
    Dispatcher dispatcher;
};
constexpr std::int32_t effGetChunk = 23;
} // namespace savesVst2

std::string bytesOf(const juce::MemoryBlock& block)
{
    return {static_cast<const char*>(block.getData()), block.getSize()};
}

// What one save got, and whether it is one of the projects.
enum class Verdict
{
    whole,
    empty,
    unreadable,
    other
};

Verdict judge(const std::set<std::string>& projects, const juce::MemoryBlock& saved)
{
    if (saved.getSize() == 0)
        return Verdict::empty;
    if (projects.count(bytesOf(saved)) > 0)
        return Verdict::whole;
    const auto xml =
        juce::AudioProcessor::getXmlFromBinary(saved.getData(), static_cast<int>(saved.getSize()));
    return xml == nullptr || !xml->hasTagName("STATE") ? Verdict::unreadable : Verdict::other;
}

// The plug-in's own object behind the instance: the VST2 effect, or the VST3 component.
void* pluginObject(juce::AudioPluginInstance& plugin)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client(const VST3Client& client) override { object = client.getIComponentPtr(); }
        void visitVSTClient(const VSTClient& client) override { object = client.getAEffectPtr(); }
        void* object = nullptr;
    };
    Visitor visitor;
    plugin.getExtensions(visitor);
    return visitor.object;
}

// A VST2 host's save straight through the plug-in's dispatcher, with no lock of the host's around it: the
// chunk is copied after the call, as hosts do.
bool saveThroughDispatcher(juce::AudioPluginInstance& plugin, juce::MemoryBlock& saved)
{
    auto* effect = static_cast<savesVst2::Effect*>(pluginObject(plugin));
    if (effect == nullptr)
        return false;
    void* data = nullptr;
    const auto size = effect->dispatcher(effect, savesVst2::effGetChunk, 0, 0, &data, 0.0f);
    // A host's thread can be held up between the call and its copy; here it always is, for a moment in
    // which the other threads' saves and restores go on.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    saved.reset();
    if (data != nullptr && size > 0)
        saved.append(data, static_cast<size_t>(size));
    return true;
}

// A VST3 host's save straight through the component, on the calling thread.
bool saveThroughComponent(juce::AudioPluginInstance& plugin, juce::MemoryBlock& saved)
{
    auto* component = static_cast<Steinberg::Vst::IComponent*>(pluginObject(plugin));
    if (component == nullptr)
        return false;
    auto* stream = new Steinberg::MemoryStream();
    const auto result = component->getState(stream);
    saved.reset();
    if (result == Steinberg::kResultOk && stream->getSize() > 0)
        saved.append(stream->getData(), static_cast<size_t>(stream->getSize()));
    stream->release();
    return true;
}

// The project as the instance saves it right after restoring it, through the format.
bool projectAsSaved(juce::AudioPluginInstance& plugin, const juce::MemoryBlock& project, int block,
                    juce::MemoryBlock& saved, juce::String& error)
{
    if (!setPluginState(plugin, project, error))
        return false;
    runQueuedMessages();
    playBlock(plugin, block);
    return getPluginState(plugin, saved, error);
}
} // namespace

int savesCommand(const juce::String& pluginPath, const juce::StringArray& args, double rate, int block)
{
    const auto seed = option(args, "--seed", "1").getLargeIntValue();
    const auto totalSaves = juce::jmax(1, option(args, "--saves", "2000").getIntValue());
    const auto numSavers = juce::jlimit(1, 16, option(args, "--threads", "3").getIntValue());
    const auto numProjects = juce::jlimit(1, 16, option(args, "--projects", "4").getIntValue());

    juce::String error;
    auto plugin = loadPlugin(pluginPath, rate, block, error);
    if (plugin == nullptr)
        return fail(error.isNotEmpty() ? error : "cannot load " + pluginPath);
    const bool vst3 = isVst3(*plugin);
    runQueuedMessages();

    // The projects: the instance's own, and others with every parameter at a random value.
    juce::Random random(seed);
    std::vector<juce::MemoryBlock> projects;
    for (int p = 0; p < numProjects; ++p)
    {
        if (p > 0)
        {
            for (auto* parameter : automatedParameters(*plugin))
                parameter->setValueNotifyingHost(random.nextFloat());
            playBlock(*plugin, block);
            runQueuedMessages();
        }
        juce::MemoryBlock project;
        if (!getPluginState(*plugin, project, error))
            return fail(error);
        projects.push_back(project);
    }

    // Each as the instance saves it once restored; a second round trip must give the same bytes.
    std::set<std::string> wholeProjects;
    std::vector<juce::MemoryBlock> restorable;
    for (const auto& project : projects)
    {
        juce::MemoryBlock once, twice;
        if (!projectAsSaved(*plugin, project, block, once, error) ||
            !projectAsSaved(*plugin, once, block, twice, error))
            return fail(error);
        if (once != twice)
            return fail("a restored project does not save as it was restored (" +
                        juce::String(once.getSize()) + " and " + juce::String(twice.getSize()) + " bytes)");
        wholeProjects.insert(bytesOf(once));
        restorable.push_back(once);
    }

    std::atomic<int> saves{0}, empty{0}, unreadable{0}, other{0}, restores{0};
    std::atomic<int> saversDone{0};
    const auto save = [&](int thread, int index)
    {
        juce::MemoryBlock saved;
        if (vst3)
            saveThroughComponent(*plugin, saved);
        else if ((thread + index) % 2 == 0)
            juce::VSTPluginFormat::getChunkData(plugin.get(), saved, false);
        else
            saveThroughDispatcher(*plugin, saved);
        ++saves;
        switch (judge(wholeProjects, saved))
        {
        case Verdict::whole:
            break;
        case Verdict::empty:
            ++empty;
            break;
        case Verdict::unreadable:
            ++unreadable;
            break;
        case Verdict::other:
            ++other;
            break;
        }
    };

    std::vector<std::thread> savers;
    for (int t = 0; t < numSavers; ++t)
        savers.emplace_back(
            [&, t]
            {
                // The framework's VST3 host asserts when a plug-in restarts its component from a thread other
                // than its message thread, and copes (it hands the restart over). The instrument tells a host
                // of values it set on its own thread inside the host's next call, on that call's thread: a
                // save on this thread may bring that notice.
                if (zorvanTolerateFrameworkAssertionOnThisThread != nullptr)
                    zorvanTolerateFrameworkAssertionOnThisThread("juce_VST3PluginFormat.cpp:3635");
                const int count = totalSaves / numSavers + (t < totalSaves % numSavers ? 1 : 0);
                for (int i = 0; i < count; ++i)
                    save(t, i);
                ++saversDone;
            });

    // VST2 hosts restore on threads of their own as well; a VST3 host restores on the message thread.
    const auto restoreOnce = [&](juce::Random& choice)
    {
        const auto& project =
            restorable[static_cast<size_t>(choice.nextInt(static_cast<int>(restorable.size())))];
        juce::String restoreError;
        if (setPluginState(*plugin, project, restoreError))
            ++restores;
    };
    std::vector<std::thread> restorers;
    if (!vst3)
        for (int t = 0; t < 2; ++t)
            restorers.emplace_back(
                [&, t]
                {
                    juce::Random choice(seed * 1000 + t);
                    while (saversDone.load() < numSavers)
                        restoreOnce(choice);
                });

    juce::Random choice(seed * 1000 + 99);
    while (saversDone.load() < numSavers)
    {
        if (vst3)
            restoreOnce(choice);
        // The plug-in completes a restore with messages to its message thread.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    }
    for (auto& thread : savers)
        thread.join();
    for (auto& thread : restorers)
        thread.join();
    runQueuedMessages();

    const auto torn = empty.load() + unreadable.load() + other.load();
    std::cout << "saves: " << saves.load() << " on " << numSavers << " threads while " << restores.load()
              << " restores of " << numProjects << " projects ran (" << (vst3 ? "VST3" : "VST2") << ", seed "
              << seed << ")\n"
              << "whole: " << saves.load() - torn << "; empty: " << empty.load()
              << "; unreadable: " << unreadable.load() << "; another project: " << other.load() << std::endl;
    plugin->releaseResources();
    plugin.reset();
    if (torn > 0)
        return fail(juce::String(torn) + " saves did not hold a whole project");
    if (restores.load() == 0)
        return fail("no restore ran beside the saves");
    std::cout << "saves: every save held a whole project\n";
    return 0;
}
} // namespace host
