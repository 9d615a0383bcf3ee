// A musician's large library, measured as the editor and the host feel it: for each action, the longest
// time the message thread was held at once (the freeze the user sees) and the time until the action was
// done. The library holds the argument's number of patches (1000, 10000, 50000) in 50 collections, one of
// them a fifth of the whole, each file as the instrument writes it.
//
//   build/test/bench/zorvan3_bench --benchmark_filter=largeLibrary
//
// Each action runs once per library size: "stall_ms" is the longest message-thread stall, "total_ms" the
// whole action.

#include "BenchMessages.h"
#include "processor/BenchInstance.h"

#include "gui/browser/TKJuce_UniversalPatchBrowser.h"
#include "gui/foundation/EmbeddedFonts.h"
#include "gui/foundation/UPB_StyleSheet.h"
#include "patches/LibraryFolders.h"
#include "patches/LibrarySettingsIds.h"
#include "patches/PatchFileIO.h"
#include "patches/PatchIdentifiers.h"
#include "patches/PatchTrees.h"
#include "platform/PlatformFolders.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>

// Named, as the benchmarks share one unity build.
namespace largeLibraryBench
{
using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The message thread's own processor time: on a busy machine the wall clock also counts the time other
// processes held the core.
double threadCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1.0e6;
}

// The longest single hold of the message thread and the whole time of one action.
struct Figures
{
    double stallMs = 0.0;
    double totalMs = 0.0;
    // The longest stall in the message thread's processor time.
    double stallCpuMs = 0.0;
    // The call that starts the action alone (for an instance: its constructor, the host's wait).
    double callMs = 0.0;
};

// Runs a step on the message thread, then every message it leaves queued (timers, asynchronous updates,
// hand-overs of background work) one at a time, until done() holds and nothing is queued; each of them is
// a stall of its own.
Figures measure(
    const std::function<void()>& step, const std::function<bool()>& done = [] { return true; })
{
    Figures figures;
    const auto start = Clock::now();
    const auto startCpu = threadCpuMilliseconds();
    step();
    figures.stallMs = figures.callMs = millisecondsSince(start);
    figures.stallCpuMs = threadCpuMilliseconds() - startCpu;
    for (;;)
    {
        const auto before = Clock::now();
        const auto beforeCpu = threadCpuMilliseconds();
        const bool ran = juce::dispatchNextMessageOnSystemQueue(true);
        figures.stallMs = std::max(figures.stallMs, millisecondsSince(before));
        figures.stallCpuMs = std::max(figures.stallCpuMs, threadCpuMilliseconds() - beforeCpu);
        if (!ran)
        {
            if (done())
                break;
            juce::Thread::sleep(1);
        }
    }
    figures.totalMs = millisecondsSince(start);
    return figures;
}

// The file text of a patch as the instrument writes it, with markers where the name and the collection go:
// writing thousands of files then costs only the disk.
const juce::String& patchTemplate()
{
    static const auto text = []
    {
        auto patch = PatchTrees::createEmptyPatchTree();
        auto metadata = patch.getChildWithName(PatchIds::metadata);
        metadata.setProperty(PatchIds::name, "@NAME@", nullptr);
        metadata.setProperty(PatchIds::author, "Bench", nullptr);
        metadata.setProperty(PatchIds::collection, "@COLLECTION@", nullptr);
        metadata.setProperty(PatchIds::notes, "A patch of a large library.", nullptr);
        metadata.setProperty(PatchIds::category, "Lead", nullptr);
        metadata.setProperty(PatchIds::types, "Mono,Osc Sync,", nullptr);
        metadata.setProperty(PatchIds::timbres, "Warm,", nullptr);
        patch.getChildWithName(PatchIds::parameter_data)
            .copyPropertiesAndChildrenFrom(bench::instrumentParameterData(), nullptr);
        return PatchFileIO::toFileContent(patch).toString();
    }();
    return text;
}

juce::String collectionName(int index)
{
    return "Collection " + juce::String(index).paddedLeft('0', 2);
}

// 50 collections; collection 00 holds a fifth of the patches, the others share the rest.
void writeLibrary(const juce::File& folder, int patches)
{
    const int big = patches / 5;
    const int perOther = (patches - big) / 49;
    for (int c = 0; c < 50; ++c)
    {
        const auto collection = collectionName(c);
        const int count = c == 0 ? big : (c == 49 ? patches - big - 48 * perOther : perOther);
        const auto dir = folder.getChildFile(collection);
        dir.createDirectory();
        for (int i = 0; i < count; ++i)
        {
            const auto name = collection + " Patch " + juce::String(i);
            dir.getChildFile(name + ".xml")
                .replaceWithText(patchTemplate().replace("@NAME@", name).replace("@COLLECTION@", collection),
                                 false, false, "\n");
        }
    }
}

bool libraryRead(Zorvan3AudioProcessor& processor, int patches)
{
    return processor.getZorvanPatchManager().libraryDatabase.libraryTree.getNumChildren() >= patches;
}

class Browser
{
public:
    explicit Browser(Zorvan_PatchManager& manager)
        : browser(std::make_unique<TKJuce_UniversalPatchBrowser>(manager, std::make_unique<UPB_StyleSheet>(),
                                                                 juce::AudioProcessor::wrapperType_VST3))
    {
        host.setSize(1300, 800);
        host.addAndMakeVisible(*browser);
        browser->setBounds(host.getLocalBounds());
        host.setVisible(true);
        canvas = juce::Image(juce::Image::ARGB, host.getWidth(), host.getHeight(), true);
    }

    ~Browser()
    {
        browser.reset();
        bench::runQueuedMessages();
    }

    void paint()
    {
        juce::Graphics g(canvas);
        host.paintEntireComponent(g, true);
    }

    juce::Component host;
    std::unique_ptr<TKJuce_UniversalPatchBrowser> browser;
    juce::Image canvas;
};

// Text in each embedded face, as the first editor of a process draws its captions: the faces are made and
// the system's fallbacks found once per process, whatever the library holds.
void drawEditorTexts()
{
    juce::Image image(juce::Image::ARGB, 400, 40, true);
    juce::Graphics g(image);
    for (const auto& face : {EmbeddedFonts::oswald(), EmbeddedFonts::sintony(), EmbeddedFonts::sintony(true),
                             EmbeddedFonts::sans(), EmbeddedFonts::sans(true), EmbeddedFonts::readout()})
    {
        g.setFont(EmbeddedFonts::font(face, 16.0f));
        g.drawText("Collection 07 Patch 3 - 0123456789", image.getBounds(), juce::Justification::left);
    }
}

void report(benchmark::State& state, std::map<std::string, Figures>& all, const std::string& action,
            Figures figures)
{
    all[action] = figures;
    state.counters[action + "_stall_ms"] = figures.stallMs;
    state.counters[action + "_total_ms"] = figures.totalMs;
    state.counters[action + "_stall_cpu_ms"] = figures.stallCpuMs;
    state.counters[action + "_call_ms"] = figures.callMs;
}

void largeLibrary(benchmark::State& state)
{
    const int patches = static_cast<int>(state.range(0));
    bench::instrumentParameterData();
    patchTemplate();
    std::map<std::string, Figures> all;

    for (auto _ : state)
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        bench::PrivateFolders folders;
        const auto user = getUserPatchesDirectory();
        user.createDirectory();
        getFactoryPatchesDirectory().createDirectory();
        writeLibrary(user, patches);
        // Measured with the library read on a thread of its own, which the instrument is not yet built with.
        TKJuce_UniversalPatchManager::readLibraryInBackground = true;

        std::unique_ptr<Zorvan3AudioProcessor> first, second;
        report(state, all, "first_instance",
               measure([&] { first = std::make_unique<Zorvan3AudioProcessor>(); },
                       [&] { return libraryRead(*first, patches); }));
        report(state, all, "second_instance",
               measure([&] { second = std::make_unique<Zorvan3AudioProcessor>(); },
                       [&] { return libraryRead(*second, patches); }));
        second.reset();
        bench::runQueuedMessages();

        auto& manager = first->getZorvanPatchManager();
        manager.qsConfimationState.setProperty(LibrarySettingsIds::state, false, nullptr);
        // The browser is built inside the editor, whose first member (the embedded fonts, installed as the
        // process's default look-and-feel) has made the desktop by then: its connection to the display and
        // its reading of the system's theme. The first editor of a process then makes the typefaces as the
        // browser's captions first ask for them; every later editor finds them made. That one-off, the same
        // whatever the library holds, is measured on its own, so that "build_browser" is the browser's own
        // build, as every editor after the first pays it.
        std::optional<ScopedEmbeddedFonts> editorFonts;
        editorFonts.emplace();
        bench::runQueuedMessages();
        report(state, all, "first_typefaces", measure([] { drawEditorTexts(); }));
        std::unique_ptr<Browser> open;
        report(state, all, "build_browser",
               measure(
                   [&]
                   {
                       open = std::make_unique<Browser>(manager);
                       open->paint();
                   }));
        auto& browser = *open->browser;

        auto& library = browser.getLibrary();
        report(state, all, "refresh",
               measure([&] { library.refreshButton.triggerClick(); },
                       [&] { return !library.refreshTask.isJobRunning() && libraryRead(*first, patches); }));

        const auto target = collectionName(7) + " Patch 3";
        manager.libraryDatabase.selectPatch(target, true);
        bench::runQueuedMessages();
        auto& resonance = *first->getParameterTree().getParameter("VCFResonance");
        auto& form = browser.getSaveForm();
        const auto saveFolder = user.getChildFile(collectionName(7)).getFullPathName();

        resonance.setValueNotifyingHost(0.3f);
        form.setFieldText(form.nameBar, target);
        bench::runQueuedMessages();
        report(state, all, "save",
               measure(
                   [&]
                   {
                       browser.savePatchToFile(saveFolder);
                       open->paint();
                   }));

        resonance.setValueNotifyingHost(0.4f);
        bench::runQueuedMessages();
        report(state, all, "quick_save",
               measure(
                   [&]
                   {
                       browser.doQuickSave();
                       open->paint();
                   }));

        report(state, all, "select_patch",
               measure(
                   [&]
                   {
                       manager.libraryDatabase.selectPatch(collectionName(9) + " Patch 1", true);
                       open->paint();
                   }));

        auto& rename = browser.getRenameTask();
        report(state, all, "rename_big_collection",
               measure([&] { library.collectionList.onRename("Renamed", collectionName(0)); },
                       [&] { return !rename.isJobRunning(); }));

        auto& panel = browser.getDirectoryPanel().importExportPanel;
        panel.updateCollectionList();
        for (int row = 0; row < panel.collections.getNumChildren(); ++row)
            if (panel.collections.getChild(row).hasType("Renamed"))
                panel.exportList.selectRow(row);
        bench::runQueuedMessages();
        report(state, all, "delete_big_collection",
               measure(
                   [&]
                   {
                       panel.deleteCollection();
                       open->paint();
                   },
                   [&] { return !panel.deleteTask.isJobRunning(); }));

        open.reset();
        editorFonts.reset();
        first.reset();
        bench::runQueuedMessages();
    }

    std::printf("\nLibrary of %d patches (ms)    longest stall   (its CPU time)        total     the call\n",
                patches);
    for (const auto& [action, figures] : all)
        std::printf("  %-28s %12.1f %16.1f %12.1f %12.1f\n", action.c_str(), figures.stallMs,
                    figures.stallCpuMs, figures.totalMs, figures.callMs);
}
BENCHMARK(largeLibrary)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
} // namespace largeLibraryBench
