// What the message thread pays for the patch browser's library edits, with the editor's browser open on a
// library as a user's might be: a whole collection of 1000 patches deleted, a patch saved and quick-saved
// into a library of 1100 patches, and a patch selected whose notes are one long text, in Latin and in the
// other scripts users write.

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

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

namespace
{
void settle()
{
    bench::runQueuedMessages();
}

// An instance whose user folder holds the patches written before it starts, with its browser open as the
// editor shows it; a frame of the browser painted into an image.
class OpenLibrary
{
public:
    // Writes the patches before the instance starts, so that it scans them. With editorFonts the browser's
    // fonts are the embedded typefaces, as in the editor, which draw every script.
    template <typename Write> explicit OpenLibrary(Write&& writePatches, bool editorFonts = false)
    {
        if (editorFonts)
            fonts = std::make_unique<ScopedEmbeddedFonts>();
        bench::instrumentParameterData();
        folders = std::make_unique<bench::PrivateFolders>();
        getUserPatchesDirectory().createDirectory();
        getFactoryPatchesDirectory().createDirectory();
        writePatches(getUserPatchesDirectory());
        processor = std::make_unique<Zorvan3AudioProcessor>();
        manager().qsConfimationState.setProperty(LibrarySettingsIds::state, false, nullptr);
        browser = std::make_unique<TKJuce_UniversalPatchBrowser>(
            manager(), std::make_unique<UPB_StyleSheet>(), juce::AudioProcessor::wrapperType_VST3);
        host.setSize(1300, 800);
        host.addAndMakeVisible(*browser);
        browser->setBounds(host.getLocalBounds());
        host.setVisible(true);
        settle();
        canvas = juce::Image(juce::Image::ARGB, host.getWidth(), host.getHeight(), true);
    }

    ~OpenLibrary()
    {
        browser.reset();
        settle();
        processor.reset();
        fonts.reset();
    }

    OpenLibrary(const OpenLibrary&) = delete;
    OpenLibrary& operator=(const OpenLibrary&) = delete;

    Zorvan_PatchManager& manager() { return processor->getZorvanPatchManager(); }
    TKJuce_UPB_MDL_Manager& database() { return manager().libraryDatabase; }

    void paint()
    {
        juce::Graphics g(canvas);
        host.paintEntireComponent(g, true);
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<ScopedEmbeddedFonts> fonts;
    std::unique_ptr<bench::PrivateFolders> folders;
    std::unique_ptr<Zorvan3AudioProcessor> processor;
    juce::Component host;
    std::unique_ptr<TKJuce_UniversalPatchBrowser> browser;
    juce::Image canvas;
};

// A patch as the instrument saves one: every parameter's value and the standard metadata.
juce::ValueTree patchOfTheInstrument(const juce::String& name, const juce::String& collection,
                                     const juce::String& notes = {})
{
    const auto& parameterData = bench::instrumentParameterData();

    auto patch = PatchTrees::createEmptyPatchTree();
    auto metadata = patch.getChildWithName(PatchIds::metadata);
    metadata.setProperty(PatchIds::name, name, nullptr);
    metadata.setProperty(PatchIds::author, "Bench", nullptr);
    metadata.setProperty(PatchIds::collection, collection, nullptr);
    metadata.setProperty(PatchIds::notes, notes, nullptr);
    metadata.setProperty(PatchIds::category, "Lead", nullptr);
    metadata.setProperty(PatchIds::types, "Mono,Osc Sync,", nullptr);
    metadata.setProperty(PatchIds::timbres, "Warm,", nullptr);
    patch.getChildWithName(PatchIds::parameter_data).copyPropertiesAndChildrenFrom(parameterData, nullptr);
    return patch;
}

void writeCollection(const juce::File& folder, const juce::String& collection, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const auto name = collection + " " + juce::String(i);
        PatchFileIO::writePatchFile(patchOfTheInstrument(name, collection),
                                    folder.getChildFile(collection).getChildFile(name + ".xml"));
    }
}

// The collection delete of the directory panel: 1000 patches of one collection (beside 100 of another)
// moved to the trash, and the browser brought up to date and painted. Between runs the collection is
// written again and the library read again.
void deleteCollectionOf1000(benchmark::State& state)
{
    OpenLibrary open([](const juce::File& user) { writeCollection(user, "Other", 100); });
    auto& panel = open.browser->getDirectoryPanel().importExportPanel;
    const auto user = getUserPatchesDirectory();

    int left = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        writeCollection(user, "Doomed", 1000);
        open.manager().rescanLibrary(nullptr);
        open.database().saveLibraryCache();
        panel.updateCollectionList();
        for (int row = 0; row < panel.collections.getNumChildren(); ++row)
            if (panel.collections.getChild(row).hasType("Doomed"))
                panel.exportList.selectRow(row);
        settle();
        state.ResumeTiming();

        panel.deleteCollection();
        while (panel.deleteTask.isJobRunning())
        {
            settle();
            juce::Thread::sleep(1);
        }
        settle();
        open.paint();

        state.PauseTiming();
        left = open.database().libraryTree.getNumChildren();
        state.ResumeTiming();
    }
    if (left != 100)
        state.SkipWithError("the collection was not deleted");
}
BENCHMARK(deleteCollectionOf1000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// A save of the present sound into a library of 1100 patches, through the browser's save form: argument 0
// saves under the form's name into the user folder, 1 quick-saves the patch that plays. The browser is
// brought up to date and painted.
void saveIntoLibraryOf1100(benchmark::State& state)
{
    const bool quick = state.range(0) != 0;
    OpenLibrary open(
        [](const juce::File& user)
        {
            writeCollection(user, "Pads", 1000);
            writeCollection(user, "Keys", 100);
        });
    open.database().selectPatch("Keys 7", true);
    settle();
    auto& form = open.browser->getSaveForm();
    auto& resonance = *open.processor->getParameterTree().getParameter("VCFResonance");
    const auto user = getUserPatchesDirectory().getChildFile("Keys").getFullPathName();

    float value = 0.1f;
    bool saved = true;
    for (auto _ : state)
    {
        state.PauseTiming();
        value = value > 0.8f ? 0.1f : value + 0.05f;
        resonance.setValueNotifyingHost(value);
        form.setFieldText(form.nameBar, "Keys 7");
        settle();
        state.ResumeTiming();

        if (quick)
            open.browser->doQuickSave();
        else
            saved = open.browser->savePatchToFile(user) && saved;
        settle();
        open.paint();

        state.PauseTiming();
        saved = saved && open.browser->getAlertManager().getAlerts().empty();
        state.ResumeTiming();
    }
    if (!saved)
        state.SkipWithError("a save failed");
}
BENCHMARK(saveIntoLibraryOf1100)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A patch selected in the library whose notes are one text of the argument's length, without a space
// (argument 1 after the length: with a space every eight characters), and the browser painted, as the
// frame after the click. Between runs another patch is selected.
void selectPatchWithLongNotes(benchmark::State& state)
{
    const auto length = static_cast<int>(state.range(0));
    const bool spaced = state.range(1) != 0;
    OpenLibrary open(
        [length, spaced](const juce::File& user)
        {
            juce::String notes;
            notes.preallocateBytes(static_cast<size_t>(length) + 1);
            for (int i = 0; i < length; ++i)
                notes << (spaced && i % 8 == 7 ? juce::juce_wchar(' ')
                                               : static_cast<juce::juce_wchar>('a' + i % 26));
            PatchFileIO::writePatchFile(patchOfTheInstrument("Long Notes", "Pads", notes),
                                        user.getChildFile("Long Notes.xml"));
            PatchFileIO::writePatchFile(patchOfTheInstrument("Short Notes", "Pads", "A warm lead."),
                                        user.getChildFile("Short Notes.xml"));
        });

    for (auto _ : state)
    {
        state.PauseTiming();
        open.database().selectPatch("Short Notes", true);
        settle();
        open.paint();
        state.ResumeTiming();

        open.database().selectPatch("Long Notes", true);
        settle();
        open.paint();
    }
    if (open.browser->getPatchInfo().getNotesValue().getText().length() != length)
        state.SkipWithError("the notes were not shown");
}
BENCHMARK(selectPatchWithLongNotes)
    ->Args({64, 1})
    ->Args({8000, 0})
    ->Args({16000, 0})
    ->Args({200000, 0})
    ->Args({200000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

// Notes of 16384 characters in a script as its writers write it (in words of seven letters, or without spaces
// where the script has none), with the browser's fonts as the editor has them: the patch selected and the
// browser painted, as the frame after the click. The argument is the script's place in the list; the first,
// a patch with a short note, is what selecting and painting cost without a long text. Besides the mean, the
// median and the least of the iterations: a busy machine's bursts show in the mean.
struct NotesScript
{
    const char* name;
    juce::juce_wchar first;
    int count;                 // letters from the first on, in turn
    bool words;                // a space after every seven
    juce::juce_wchar sign = 0; // a vowel sign after each letter
    int length = 16384;
};

const NotesScript notesScripts[] = {
    {"short Latin", 'a', 26, true, 0, 12},
    {"Latin", 'a', 26, true},
    {"Chinese", 0x4e00, 2000, false},
    {"Hangul", 0xac00, 2000, true},
    {"emoji", 0x1f600, 80, false},
    {"Hebrew", 0x5d0, 27, true},
    {"Arabic", 0x628, 20, true},
    {"Devanagari", 0x915, 30, true, 0x93f},
    {"Thai", 0xe01, 46, false},
};

double threadCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1.0e6;
}

void selectPatchWithLongNotesInScripts(benchmark::State& state)
{
    const auto& script = notesScripts[static_cast<size_t>(state.range(0))];
    const auto length = script.length;
    OpenLibrary open(
        [&script, length](const juce::File& user)
        {
            juce::String notes;
            notes.preallocateBytes(static_cast<size_t>(length) * 4 + 1);
            for (int i = 0; notes.length() < length; ++i)
            {
                if (script.words && i % 8 == 7)
                {
                    notes << juce::juce_wchar(' ');
                    continue;
                }
                notes << static_cast<juce::juce_wchar>(script.first + i % script.count);
                if (script.sign != 0 && notes.length() < length)
                    notes << script.sign;
            }
            PatchFileIO::writePatchFile(patchOfTheInstrument("Long Notes", "Pads", notes),
                                        user.getChildFile("Long Notes.xml"));
            PatchFileIO::writePatchFile(patchOfTheInstrument("Short Notes", "Pads", "A warm lead."),
                                        user.getChildFile("Short Notes.xml"));
        },
        true);

    std::vector<double> times, cpuTimes;
    for (auto _ : state)
    {
        open.database().selectPatch("Short Notes", true);
        settle();
        open.paint();

        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto startCpu = threadCpuMilliseconds();
        open.database().selectPatch("Long Notes", true);
        settle();
        open.paint();
        const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
        times.push_back(elapsed);
        cpuTimes.push_back(threadCpuMilliseconds() - startCpu);
        state.SetIterationTime(elapsed / 1000.0);
    }
    state.SetLabel(script.name);
    std::sort(times.begin(), times.end());
    std::sort(cpuTimes.begin(), cpuTimes.end());
    state.counters["median_ms"] = benchmark::Counter(times[times.size() / 2]);
    state.counters["least_ms"] = benchmark::Counter(times.front());
    // The thread's own processor time: what a free core would take, less the waits for others' work.
    state.counters["median_cpu_ms"] = benchmark::Counter(cpuTimes[cpuTimes.size() / 2]);
    if (open.browser->getPatchInfo().getNotesValue().getText().length() != length)
        state.SkipWithError("the notes were not shown");
}
BENCHMARK(selectPatchWithLongNotesInScripts)
    ->DenseRange(0, static_cast<int>(std::size(notesScripts)) - 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(100)
    ->UseManualTime();
} // namespace
