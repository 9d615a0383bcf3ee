// A musician's large library, measured as the editor and the host feel it: for each action, the longest
// time the message thread was held at once (the freeze the user sees), the message thread's own processor
// time over the whole action, and the time until the action was done; and what an instance and its browser
// hold of memory. The library holds the argument's number of patches (1000, 10000, 50000) in 50
// collections, one of them a fifth of the whole, each file as the instrument writes it (BenchLibraryHome).
//
//   build/test/bench/zorvan3_bench --benchmark_filter=largeLibrary
//
// ZORVAN_BENCH_LIBRARY=FOLDER keeps the written libraries in FOLDER for the next runs. ZORVAN_BENCH_QUICK=1
// leaves out the library's long jobs (a refresh, a collection's rename and deletion) and, with the library
// kept, starts the first instance from the cache a whole run kept: the browser's actions alone.

#include "BenchMessages.h"
#include "patches/BenchLibraryHome.h"
#include "processor/BenchInstance.h"

#include "gui/browser/PatchListboxRowComponent.h"
#include "gui/browser/TKJuce_UniversalPatchBrowser.h"
#include "gui/foundation/EmbeddedFonts.h"
#include "gui/foundation/UPB_StyleSheet.h"
#include "patches/LibraryFolders.h"
#include "patches/LibrarySettingsIds.h"
#include "patches/PatchIdentifiers.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// Named, as the benchmarks share one unity build.
namespace largeLibraryBench
{
using Clock = std::chrono::steady_clock;
using bench::BenchLibraryHome;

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

// The bytes the process's heap holds in use, every thread's arena together.
double heapMegabytes()
{
    const auto info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// The longest single hold of the message thread and the whole time of one action.
struct Figures
{
    double stallMs = 0.0;
    // The longest stall in the message thread's processor time.
    double stallCpuMs = 0.0;
    // The message thread's processor time over the whole action.
    double cpuMs = 0.0;
    double totalMs = 0.0;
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
    figures.stallMs = millisecondsSince(start);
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
    figures.cpuMs = threadCpuMilliseconds() - startCpu;
    return figures;
}

bool libraryRead(Zorvan3AudioProcessor& processor)
{
    return !processor.getZorvanPatchManager().isReadingLibrary();
}

int listedPatches(Zorvan3AudioProcessor& processor)
{
    return processor.getZorvanPatchManager().libraryDatabase.libraryTree.getNumChildren();
}

// The browser as the editor shows it, in a window-sized parent that paints into an image.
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

// A click on a tag row, plain or with Ctrl, as the list box takes it.
void clickTag(TKJuce_UPB_List& list, const juce::String& tag, bool ctrl = false)
{
    const auto row = tag.isEmpty() ? 0 : list.findTagRow(tag);
    list.selectRowsBasedOnModifierKeys(row, ctrl ? juce::ModifierKeys::ctrlModifier : juce::ModifierKeys(),
                                       false);
}

// What one run found, by action.
struct Run
{
    std::map<std::string, Figures> actions;
    std::map<std::string, double> memory;
    int listed = 0;
};

void report(benchmark::State& state, Run& run, const std::string& action, Figures figures)
{
    run.actions[action] = figures;
    state.counters[action + "_stall_ms"] = figures.stallMs;
    state.counters[action + "_stall_cpu_ms"] = figures.stallCpuMs;
    state.counters[action + "_cpu_ms"] = figures.cpuMs;
    state.counters[action + "_total_ms"] = figures.totalMs;
}

void reportMemory(benchmark::State& state, Run& run, const std::string& what, double megabytes)
{
    run.memory[what] = megabytes;
    state.counters[what + "_MB"] = megabytes;
}

// The heap after what was let go of is freed.
double settledHeap(Zorvan3AudioProcessor* processor = nullptr)
{
    bench::runQueuedMessages();
    if (processor != nullptr)
        processor->getZorvanPatchManager().libraryDatabase.waitForReleases();
    bench::runQueuedMessages();
    return heapMegabytes();
}

// The browser's actions on the first instance's open browser, each as a musician takes it.
void browse(benchmark::State& state, Run& run, Zorvan3AudioProcessor& processor,
            std::unique_ptr<Browser>& open, const BenchLibraryHome& home)
{
    auto& manager = processor.getZorvanPatchManager();
    auto* browser = open->browser.get();
    auto* library = &browser->getLibrary();
    const auto act = [&](const std::string& action, const std::function<void()>& step)
    {
        report(state, run, action,
               measure(
                   [&]
                   {
                       step();
                       open->paint();
                   }));
    };

    const auto collection = BenchLibraryHome::collectionName(7);
    act("select_collection", [&] { clickTag(library->collectionList, collection); });
    act("select_category", [&] { clickTag(library->categoryList, "Lead"); });
    act("add_type", [&] { clickTag(library->typesList, "Mono", true); });
    act("add_timbre", [&] { clickTag(library->timbresList, "Warm", true); });
    act("select_all_categories", [&] { clickTag(library->categoryList, {}); });
    act("select_all_collections", [&] { clickTag(library->collectionList, {}); });
    act("add_collection", [&] { clickTag(library->collectionList, BenchLibraryHome::collectionName(0)); });
    act("add_second_collection",
        [&] { clickTag(library->collectionList, BenchLibraryHome::collectionName(9), true); });
    act("remove_collection",
        [&] { clickTag(library->collectionList, BenchLibraryHome::collectionName(0), true); });

    auto& search = library->patchHeader.getSearchBar();
    act("search", [&] { search.setText("Patch 12", true); });
    act("search_whole_library", [&] { search.setText("~Patch 12", true); });
    act("clear_search", [&] { search.setText({}, true); });
    act("select_all_again", [&] { clickTag(library->collectionList, {}); });

    act("sort_a_z", [&] { library->setSortType(1); });
    act("sort_z_a", [&] { library->setSortType(2); });
    act("sort_favourites", [&] { library->setSortType(3); });
    act("sort_alpha", [&] { library->setSortType(4); });

    act("select_patch",
        [&] { manager.libraryDatabase.selectPatch(BenchLibraryHome::patchName(9, 1), true); });
    act("next_patch", [&] { library->selectNext(); });

    auto& patchList = library->patchList;
    act("mark_favourite",
        [&]
        {
            const auto row = patchList.getSelectedRow(0);
            if (auto* component =
                    dynamic_cast<PatchListboxRowComponent*>(patchList.getComponentForRowNumber(row)))
                component->favouriteButton.triggerClick();
        });

    const auto target = BenchLibraryHome::patchName(7, 3);
    manager.libraryDatabase.selectPatch(target, true);
    bench::runQueuedMessages();
    auto& resonance = *processor.getParameterTree().getParameter("VCFResonance");
    auto& form = browser->getSaveForm();
    const auto saveFolder = getUserPatchesDirectory().getChildFile(collection).getFullPathName();
    resonance.setValueNotifyingHost(0.3f);
    form.setFieldText(form.nameBar, target);
    bench::runQueuedMessages();
    act("save", [&] { browser->savePatchToFile(saveFolder); });
    resonance.setValueNotifyingHost(0.4f);
    bench::runQueuedMessages();
    act("quick_save", [&] { browser->doQuickSave(); });

    act("delete_patch",
        [&]
        {
            manager.libraryDatabase.selectPatch(BenchLibraryHome::patchName(8, 5), true);
            bench::runQueuedMessages();
            patchList.deletePatchAtRow(patchList.getSelectedRow(0));
        });

    // Closed and opened again with tags chosen: the columns' selections are restored.
    clickTag(library->collectionList, collection);
    clickTag(library->typesList, "Mono", true);
    bench::runQueuedMessages();
    report(state, run, "close_browser", measure([&] { open.reset(); }));
    report(state, run, "reopen_browser",
           measure(
               [&]
               {
                   open = std::make_unique<Browser>(manager);
                   open->paint();
               }));
    juce::ignoreUnused(home);
}

// A collection's long jobs and a refresh: the library's own work, behind the browser's progress alert.
void libraryJobs(benchmark::State& state, Run& run, Zorvan3AudioProcessor& processor, Browser& open)
{
    auto& browser = *open.browser;
    auto& library = browser.getLibrary();
    report(state, run, "refresh",
           measure([&] { library.refreshButton.triggerClick(); },
                   [&] { return !library.refreshTask.isJobRunning() && libraryRead(processor); }));

    auto& rename = browser.getRenameTask();
    report(state, run, "rename_big_collection",
           measure([&] { library.collectionList.onRename("Renamed", BenchLibraryHome::collectionName(0)); },
                   [&] { return !rename.isJobRunning(); }));

    auto& panel = browser.getDirectoryPanel().importExportPanel;
    panel.updateCollectionList();
    for (int row = 0; row < panel.collections.getNumChildren(); ++row)
        if (panel.collections.getChild(row).hasType("Renamed"))
            panel.exportList.selectRow(row);
    bench::runQueuedMessages();
    report(state, run, "delete_big_collection",
           measure(
               [&]
               {
                   panel.deleteCollection();
                   open.paint();
               },
               [&] { return !panel.deleteTask.isJobRunning(); }));
}

void largeLibrary(benchmark::State& state)
{
    const int patches = static_cast<int>(state.range(0));
    bench::instrumentParameterData();
    const bool quick = juce::SystemStats::getEnvironmentVariable("ZORVAN_BENCH_QUICK", {}).getIntValue() != 0;
    Run run;

    for (auto _ : state)
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        BenchLibraryHome home(patches);
        const bool fromCache = quick && home.restoreCache();
        // Measured with the library read on a thread of its own, which the instrument is not yet built with.
        TKJuce_UniversalPatchManager::readLibraryInBackground = true;

        std::unique_ptr<Zorvan3AudioProcessor> first, second;
        const auto heapBefore = settledHeap();
        report(state, run, fromCache ? "first_instance_from_cache" : "first_instance",
               measure([&] { first = std::make_unique<Zorvan3AudioProcessor>(); },
                       [&] { return libraryRead(*first); }));
        reportMemory(state, run, "first_instance", settledHeap(first.get()) - heapBefore);
        run.listed = listedPatches(*first);
        state.counters["listed"] = run.listed;
        if (!fromCache)
            home.keepCache();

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
        report(state, run, "first_typefaces", measure([] { drawEditorTexts(); }));

        const auto heapBrowser = settledHeap(first.get());
        std::unique_ptr<Browser> open;
        report(state, run, "build_browser",
               measure(
                   [&]
                   {
                       open = std::make_unique<Browser>(manager);
                       open->paint();
                   }));
        const auto heapOpen = settledHeap(first.get());
        reportMemory(state, run, "browser", heapOpen - heapBrowser);

        // A second instance beside the first's open editor, and then its own editor's browser: what the
        // instance adds, and with its browser.
        report(state, run, "second_instance",
               measure([&] { second = std::make_unique<Zorvan3AudioProcessor>(); },
                       [&] { return libraryRead(*second); }));
        const auto heapSecond = settledHeap(second.get());
        reportMemory(state, run, "second_instance", heapSecond - heapOpen);
        std::unique_ptr<Browser> secondBrowser;
        report(state, run, "second_build_browser",
               measure(
                   [&]
                   {
                       secondBrowser = std::make_unique<Browser>(second->getZorvanPatchManager());
                       secondBrowser->paint();
                   }));
        reportMemory(state, run, "second_browser", settledHeap(second.get()) - heapSecond);
        reportMemory(state, run, "second_instance_with_browser", heapMegabytes() - heapOpen);
        secondBrowser.reset();
        second.reset();
        bench::runQueuedMessages();

        browse(state, run, *first, open, home);
        if (!quick)
            libraryJobs(state, run, *first, *open);

        open.reset();
        editorFonts.reset();
        first.reset();
        bench::runQueuedMessages();
    }

    std::printf("\nLibrary of %d patches, %d listed (ms)  longest stall  (its CPU)  msg CPU      total\n",
                patches, run.listed);
    for (const auto& [action, figures] : run.actions)
        std::printf("  %-30s %12.1f %10.1f %8.1f %10.1f\n", action.c_str(), figures.stallMs,
                    figures.stallCpuMs, figures.cpuMs, figures.totalMs);
    std::printf("Heap held (MB)\n");
    for (const auto& [what, megabytes] : run.memory)
        std::printf("  %-30s %12.1f\n", what.c_str(), megabytes);
}
BENCHMARK(largeLibrary)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
} // namespace largeLibraryBench
