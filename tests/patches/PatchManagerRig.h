#pragma once

#include "patches/LibraryReadWait.h"
#include "patches/PatchTestHelpers.h"

#include "parameters/MacroManager.h"
#include "parameters/TK_MacroProcessorParameter.h"
#include "patches/LibraryFolders.h"
#include "patches/Zorvan_PatchManager.h"
#include "platform/PlatformFolders.h"
#include "processor/ParameterLayoutTestHost.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace pmtest
{
using test::waitForLibrary;

// The instrument's parameter tree and macros with the product's patch manager, every folder it uses
// pointing into a fresh temporary folder (never the real home). The factory and user folders exist and
// start empty; there is no settings file and no library cache until a test writes them.
class PatchManagerRig
{
public:
    // tempBase: where the rig's folder lies (the build tree's temporary folder when none is given).
    explicit PatchManagerRig(const juce::File& tempBase = {})
        : root(tempBase)
    {
        platform::setFolderEnvironment(platform::getFolderEnvironmentInside(root.get()));

        factory().createDirectory();
        user().createDirectory();
    }

    ~PatchManagerRig()
    {
        manager.reset();
        platform::resetFolderEnvironment();
    }

    PatchManagerRig(const PatchManagerRig&) = delete;
    PatchManagerRig& operator=(const PatchManagerRig&) = delete;

    static juce::File factory() { return getFactoryPatchesDirectory(); }
    static juce::File user() { return getUserPatchesDirectory(); }
    juce::File cacheFile() const { return root / "home/.config/Tarvik/Zorvan3/Data/UPB_md_lib.xml"; }

    // Builds the manager on the given library folders (the default pair when none are given) and links the
    // macros, as the processor does; returns once its library is read.
    Zorvan_PatchManager& start(juce::Array<juce::File> folders = getDefaultPatchDirectories())
    {
        startReading(std::move(folders));
        waitForLibrary(*manager);
        return *manager;
    }

    // The same, returning while the library may still be read.
    Zorvan_PatchManager& startReading(juce::Array<juce::File> folders = getDefaultPatchDirectories())
    {
        manager.reset();
        manager = std::make_unique<Zorvan_PatchManager>(*host.tree, folders, cacheFile());
        manager->setMacroManager(&macros);
        return *manager;
    }

    juce::RangedAudioParameter& parameter(const juce::String& id) const { return host.parameter(id); }
    float value(const juce::String& id) const { return parameter(id).getValue(); }

    TK_MacroProcessorParameter& macro(int index) const { return *macros.getMacro(index); }

    test::TempFolder root;
    test::ParameterLayoutHost host;
    MacroManager macros{*host.tree};
    std::unique_ptr<Zorvan_PatchManager> manager;
};

// Where another instance runs: in the test's process, where it shares the library of the instances on the
// same folders, or as if in a process of its own, with a library of its own that knows what the files held
// when it read them.
enum class InstanceIn
{
    thisProcess,
    anotherProcess
};

// Another instance of the plug-in on the same library as a rig's: its own parameter tree, macros and patch
// manager, on the rig's folders, settings file and library cache (which it starts from when the rig's
// manager has written it). Built after the rig's folders are set up; gone before the rig.
class OtherInstance
{
public:
    explicit OtherInstance(const PatchManagerRig& rig,
                           juce::Array<juce::File> folders = getDefaultPatchDirectories(),
                           InstanceIn where = InstanceIn::thisProcess)
        : manager(make(rig, folders, where))
    {
        manager->setMacroManager(&macros);
        waitForLibrary(*manager);
    }
    OtherInstance(const PatchManagerRig& rig, InstanceIn where)
        : OtherInstance(rig, getDefaultPatchDirectories(), where)
    {
    }

    Zorvan_PatchManager& operator*() { return *manager; }
    Zorvan_PatchManager* operator->() { return manager.get(); }
    juce::RangedAudioParameter& parameter(const juce::String& id) const { return host.parameter(id); }

    test::ParameterLayoutHost host;
    MacroManager macros{*host.tree};
    std::unique_ptr<Zorvan_PatchManager> manager;

private:
    std::unique_ptr<Zorvan_PatchManager> make(const PatchManagerRig& rig,
                                              const juce::Array<juce::File>& folders, InstanceIn where)
    {
        std::optional<SharedLibrary::AsAnotherProcess> elsewhere;
        if (where == InstanceIn::anotherProcess)
            elsewhere.emplace();
        return std::make_unique<Zorvan_PatchManager>(*host.tree, folders, rig.cacheFile());
    }
};

// A patch whose parameter data sets the given parameters (normalised values) and whose macro1 maps
// "VCFFreq" with amount 0.25 and carries the name "<name> M1".
struct PatchSpec
{
    juce::String name;
    juce::String collection = "Pads";
    std::vector<std::pair<juce::String, juce::var>> values = {};
    bool withMacroData = true;
};

inline juce::ValueTree makePatch(const PatchSpec& spec)
{
    auto patch = PatchTrees::createEmptyPatchTree();
    auto metadata = patch.getChildWithName(PatchIds::metadata);
    metadata.setProperty(PatchIds::name, spec.name, nullptr);
    metadata.setProperty(PatchIds::author, "Tester", nullptr);
    metadata.setProperty(PatchIds::collection, spec.collection, nullptr);

    auto data = patch.getChildWithName(PatchIds::parameter_data);
    for (const auto& [id, value] : spec.values)
        data.appendChild(juce::ValueTree{PatchIds::PARAM, {{PatchIds::id, id}, {PatchIds::value, value}}},
                         nullptr);

    auto macros = patch.getChildWithName(PatchIds::macro_data);
    if (!spec.withMacroData)
    {
        patch.removeChild(macros, nullptr);
        return patch;
    }
    auto macro1 = macros.getChildWithName("macro1");
    macro1.setProperty(PatchIds::name, spec.name + " M1", nullptr);
    macro1.appendChild(juce::ValueTree{"Mapping", {{"id", "VCFFreq"}, {"amount", 0.25}}}, nullptr);
    return patch;
}

inline juce::File writePatch(const juce::File& folder, const PatchSpec& spec)
{
    const auto file = folder.getChildFile(spec.name + ".xml");
    if (!PatchFileIO::writePatchFile(makePatch(spec), file))
        ADD_FAILURE() << "could not write " << file.getFullPathName();
    return file;
}

// The library as a fresh full read of the default folders finds it, to hold what an instance ends with
// against.
inline juce::ValueTree fullRead()
{
    juce::Array<juce::File> found;
    auto folders = getDefaultPatchDirectories();
    juce::ValueTree library{PatchIds::MD_LIB};
    for (const auto& entry : TKJuce_UPB_MDL_Manager::scanLibrary(nullptr, folders, found, nullptr).entries)
        library.appendChild(entry, nullptr);
    return library;
}

// Notifications as "<tag> starting", "<tag> changed", "<tag> overwritten", with the thread each arrived
// on; several listeners may share one log. Safe to write from several threads.
class EventLog
{
public:
    void add(std::string event)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        events.push_back(std::move(event));
        threads.push_back(std::this_thread::get_id());
    }

    std::vector<std::string> getEvents() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return events;
    }

    std::vector<std::thread::id> getThreads() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return threads;
    }

    size_t count(const std::string& event) const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return static_cast<size_t>(std::count(events.begin(), events.end(), event));
    }

    void clear()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        events.clear();
        threads.clear();
    }

private:
    mutable std::mutex mutex;
    std::vector<std::string> events;
    std::vector<std::thread::id> threads;
};

class RecordingPatchListener : public TKJuce_UniversalPatchManager::Listener
{
public:
    explicit RecordingPatchListener(std::string tagToUse = {}, std::shared_ptr<EventLog> sharedLog = {})
        : tag(std::move(tagToUse))
        , log(sharedLog != nullptr ? std::move(sharedLog) : std::make_shared<EventLog>())
    {
    }

    void patchLoadStarting(TKJuce_UniversalPatchManager&) override { record("starting"); }
    void patchChanged(TKJuce_UniversalPatchManager&) override { record("changed"); }
    void currentPatchOverwritten(TKJuce_UniversalPatchManager&) override { record("overwritten"); }

    std::vector<std::string> events() const { return log->getEvents(); }
    std::vector<std::thread::id> threads() const { return log->getThreads(); }
    size_t count(const std::string& event) const { return log->count(event); }
    void clear() { log->clear(); }

private:
    void record(const char* what) { log->add(tag.empty() ? std::string(what) : tag + " " + what); }

    std::string tag;
    std::shared_ptr<EventLog> log;
};

// Listens for the life of the object.
class ScopedPatchListener : public RecordingPatchListener
{
public:
    explicit ScopedPatchListener(TKJuce_UniversalPatchManager& managerToUse, std::string tagToUse = {},
                                 std::shared_ptr<EventLog> sharedLog = {})
        : RecordingPatchListener(std::move(tagToUse), std::move(sharedLog))
        , manager(managerToUse)
    {
        manager.addListener(this);
    }
    ~ScopedPatchListener() override { manager.removeListener(this); }

    ScopedPatchListener(const ScopedPatchListener&) = delete;
    ScopedPatchListener& operator=(const ScopedPatchListener&) = delete;

private:
    TKJuce_UniversalPatchManager& manager;
};

using Events = std::vector<std::string>;
} // namespace pmtest
