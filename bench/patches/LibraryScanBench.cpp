// The library scan over a folder as a user's might look: 2,000 patches, other programs' XML files, a
// pipe, a few damaged patches and one patch at the 16 MB size limit. The scan must finish well within
// 10 s, and the invalid list must hold only the damaged patches.

#include "patches/FileAccess.h"
#include "patches/PatchFileIO.h"
#include "patches/PatchIdentifiers.h"
#include "patches/PatchTrees.h"
#include "patches/TKJuce_UPB_MDL_Manager.h"

#include <benchmark/benchmark.h>

#if JUCE_LINUX || JUCE_MAC
#include <sys/stat.h>
#endif

#include <vector>

namespace
{
// A patch of the usual size: metadata and about a thousand parameter values.
juce::ValueTree makePatch(const juce::String& name, int numParameters)
{
    auto patch = PatchTrees::createEmptyPatchTree();
    auto metadata = patch.getChildWithName(PatchIds::metadata);
    metadata.setProperty(PatchIds::name, name, nullptr);
    metadata.setProperty(PatchIds::author, "Bench", nullptr);
    // The remainder keeps the sign of the hash, so the collection names run from "Collection -19"
    // to "Collection 19".
    metadata.setProperty(PatchIds::collection, "Collection " + juce::String(name.hashCode() % 20), nullptr);
    metadata.setProperty(PatchIds::types, "Mono,Osc Sync,", nullptr);
    metadata.setProperty(PatchIds::timbres, "Warm,", nullptr);
    auto parameters = patch.getChildWithName(PatchIds::parameter_data);
    // Seeding from the name gives a patch the same values on every run, so timings compare like
    // with like.
    juce::Random random(name.hashCode());
    // Ids are padded to a fixed width (12 becomes "P0000012"), so a value takes nearly the same
    // space at any index; the size estimate for the large patch relies on that.
    for (int i = 0; i < numParameters; ++i)
        parameters.appendChild(juce::ValueTree{PatchIds::PARAM,
                                               {{PatchIds::id, "P" + juce::String(i).paddedLeft('0', 7)},
                                                {PatchIds::value, random.nextDouble()}}},
                               nullptr);
    return patch;
}

class Library
{
public:
    Library()
    {
        folder.createDirectory();
        // A hundred patches to a folder: number 1234 goes into "Bank 12".
        for (int i = 0; i < 2000; ++i)
            PatchFileIO::writePatchFile(makePatch("Patch " + juce::String(i), 1090),
                                        folder.getChildFile("Bank " + juce::String(i / 100))
                                            .getChildFile("Patch " + juce::String(i) + ".xml"));

        folder.getChildFile("Foreign").createDirectory();
        // Well-formed XML with another root element: the checks expect these files neither among
        // the entries nor in the invalid list.
        for (int i = 0; i < 20; ++i)
            folder.getChildFile("Foreign/Preset " + juce::String(i) + ".xml")
                .replaceWithText("<?xml version=\"1.0\"?>\n<preset program=\"Other\">" +
                                 juce::String::repeatedString("<value v=\"1\"/>", 2000) + "</preset>");

        damaged.push_back(folder.getChildFile("Damaged/Cut.xml"));
        damaged.push_back(folder.getChildFile("Damaged/No Parameters.xml"));
        folder.getChildFile("Damaged").createDirectory();
        // The text stops inside the metadata tag, so it cannot be parsed as XML.
        damaged[0].replaceWithText("<?xml version=\"1.0\"?>\n<patch><metadata name=\"Cut\"");
        auto noParameters = makePatch("No Parameters", 0);
        // The other kind of damage: the file is written whole, but its parameter node is gone.
        noParameters.removeChild(noParameters.getChildWithName(PatchIds::parameter_data), nullptr);
        PatchFileIO::writePatchFile(noParameters, damaged[1]);

#if JUCE_LINUX || JUCE_MAC
        // Opening a pipe for reading normally blocks until a writer appears, so a scan that opened
        // this one would hang.
        mkfifo(folder.getChildFile("Pipe.xml").getFullPathName().toRawUTF8(), 0600);
#endif

        // As many parameter values as fit just below the size limit.
        const auto large = folder.getChildFile("Large/Large.xml");
        large.getParentDirectory().createDirectory();
        // Subtracting the one-value patch cancels the fixed part of the file and leaves the bytes
        // of 1,000 values.
        const auto perValue = PatchFileIO::toFileContent(makePatch("Large", 1001)).getSize() -
                              PatchFileIO::toFileContent(makePatch("Large", 1)).getSize();
        // If 1,000 values took 60,000 bytes, a limit of 16,777,216 would give 0.98 * 16,777,216 /
        // 60, or 274,027 values.
        const auto count = static_cast<int>(0.98 * static_cast<double>(PatchFileIO::maxPatchFileBytes) /
                                            (static_cast<double>(perValue) / 1000.0));
        // The condition does the work: it writes the patch, then measures it. While the file is
        // over the limit, the count drops by 1 % and the file is written again; a failed write
        // also ends the loop.
        for (auto n = count; PatchFileIO::writePatchFile(makePatch("Large", n), large) &&
                             large.getSize() > static_cast<juce::int64>(PatchFileIO::maxPatchFileBytes);
             n = n * 99 / 100)
        {
        }
        largeFileBytes = large.getSize();
    }

    ~Library()
    {
        root.deleteRecursively();
    }

    // An unused name keeps leftovers of an earlier run out of the scan. This member must stay
    // declared before the folder below, which is initialised from it.
    juce::File root = juce::File::getSpecialLocation(juce::File::tempDirectory)
                          .getNonexistentChildFile("zorvan3-scan-bench", "", false);
    juce::File folder = root.getChildFile("Documents");
    std::vector<juce::File> damaged;
    juce::int64 largeFileBytes = 0;
};

// Built on the first call and shared by both benchmarks, then deleted at program exit. Callers
// fetch it before their timed loop, so writing the files is not measured.
Library& library()
{
    static Library instance;
    return instance;
}

void scanFolder(benchmark::State& state, const juce::File& folder, int expectedEntries,
                const std::vector<juce::File>& expectedMalformed)
{
    const juce::Array<juce::File> folders{folder};
    juce::Array<juce::File> found;
    // Overwritten on each pass, so the counters and checks below see the last scan only.
    TKJuce_UPB_MDL_Manager::ScanResult result;
    for (auto _ : state)
    {
        result = TKJuce_UPB_MDL_Manager::scanLibrary(nullptr, folders, found, nullptr);
        benchmark::DoNotOptimize(result);
    }

    state.counters["entries"] = result.entries.size();
    state.counters["invalid"] = static_cast<double>(result.malformedFiles.size());
    state.counters["skipped"] = static_cast<double>(result.skippedFiles.size());
    if (result.entries.size() != expectedEntries)
        state.SkipWithError("the scan did not index every patch");
    // The comparison includes order, so a missing damaged patch or a different order fails here
    // too.
    if (result.malformedFiles != expectedMalformed)
        state.SkipWithError("the invalid list holds more than the damaged patches");
}

void BM_ScanUserLibrary(benchmark::State& state)
{
    auto& files = library();
    // 2,001 is the 2,000 bank patches plus the large one.
    scanFolder(state, files.folder, 2001, files.damaged);
    state.counters["largeFileMB"] = static_cast<double>(files.largeFileBytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ScanUserLibrary)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ScanOnePatchAtTheSizeLimit(benchmark::State& state)
{
    // Scans the large patch's folder alone, which shows its share of the full scan's time.
    scanFolder(state, library().folder.getChildFile("Large"), 1, {});
}
BENCHMARK(BM_ScanOnePatchAtTheSizeLimit)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
} // namespace
