/*
 * Fills a benchmark's user folder with a generated patch library, either written there directly or
 * hard-linked from a store kept between runs. The constructor does the work in a fixed order: the
 * file template is cut, the store is brought up to date if there is one, the instrument's folders
 * are redirected, and only then is the user folder filled. A patch's content follows from its
 * collection, its index and its running number alone, so the loops that write, check and link must
 * all count in the same order. The cache is handled apart, by the caller: restored before the
 * first instance starts, kept after its first read.
 */
#include "patches/BenchLibraryHome.h"

#include "processor/BenchInstance.h"

#include "patches/LibraryFolders.h"
#include "patches/PatchFileIO.h"
#include "patches/PatchIdentifiers.h"
#include "patches/PatchTrees.h"
#include "processor/SettingsPaths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <utility>
#include <vector>

namespace bench
{
namespace
{
// What the kept files are: a store written by another version of this bench is written again.
const juce::String storeVersion = "zorvan3 bench library 2";

// The file text of a patch as the instrument writes it, cut where the name and the tags go: writing
// thousands of files then costs only the disk.
struct PatchTemplate
{
    // The order matches the markers in patchTemplate(), whose index is cast to a Field; none
    // stands for no field and comes last.
    enum Field
    {
        name,
        collection,
        category,
        types,
        timbres,
        none
    };
    // Each literal is followed by the value of its field. The last piece holds the text after the
    // last marker, with the field none.
    std::vector<std::pair<juce::MemoryBlock, Field>> pieces;
};

// Built on the first call and shared from then on. A real patch tree is filled with markers and
// turned into file text, which is then cut at each marker, so the layout stays that of
// PatchFileIO.
const PatchTemplate& patchTemplate()
{
    static const auto cut = []
    {
        static const std::array<const char*, 5> markers{"@NAME@", "@COLLECTION@", "@CATEGORY@", "@TYPES@",
                                                        "@TIMBRES@"};
        auto patch = PatchTrees::createEmptyPatchTree();
        auto metadata = patch.getChildWithName(PatchIds::metadata);
        metadata.setProperty(PatchIds::name, markers[0], nullptr);
        metadata.setProperty(PatchIds::author, "Bench", nullptr);
        metadata.setProperty(PatchIds::collection, markers[1], nullptr);
        metadata.setProperty(PatchIds::notes, "A patch of a large library.", nullptr);
        metadata.setProperty(PatchIds::category, markers[2], nullptr);
        metadata.setProperty(PatchIds::types, markers[3], nullptr);
        metadata.setProperty(PatchIds::timbres, markers[4], nullptr);
        patch.getChildWithName(PatchIds::parameter_data)
            .copyPropertiesAndChildrenFrom(instrumentParameterData(), nullptr);
        const auto text = PatchFileIO::toFileContent(patch).toString();

        PatchTemplate result;
        int from = 0;
        for (;;)
        {
            int at = -1;
            auto field = PatchTemplate::none;
            for (size_t m = 0; m < markers.size(); ++m)
            {
                // The markers' order in the text depends on how the tree is written, so the
                // nearest one from here on is taken: with the name at 80 and the category at 120,
                // the cut is at 80.
                const auto found = text.indexOf(from, markers[m]);
                if (found >= 0 && (at < 0 || found < at))
                {
                    at = found;
                    field = static_cast<PatchTemplate::Field>(m);
                }
            }
            const auto literal = text.substring(from, at < 0 ? text.length() : at);
            result.pieces.emplace_back(juce::MemoryBlock(literal.toRawUTF8(), literal.getNumBytesAsUTF8()),
                                       field);
            if (at < 0)
                break;
            // Positions count characters and strlen counts bytes; the two agree because the
            // markers are plain ASCII.
            from = at + static_cast<int>(std::strlen(markers[static_cast<size_t>(field)]));
        }
        return result;
    }();
    return cut;
}

const std::array<const char*, 10> categoryTags{"Bass",    "Lead",  "Pad",      "Keys",   "Brass",
                                               "Strings", "Pluck", "Sequence", "Effect", "Noise"};
const std::array<const char*, 12> typeTags{"Mono",  "Poly",     "Osc Sync", "Arpeggio",
                                           "Chord", "Analogue", "Digital",  "Evolving",
                                           "Short", "Long",     "Layered",  "Velocity"};
const std::array<const char*, 10> timbreTags{"Warm",  "Bright", "Dark", "Soft", "Hard",
                                             "Clean", "Dirty",  "Thin", "Fat",  "Airy"};

// Collection 0 is the big one and the others share the rest, so collectionSize() needs at least
// two.
constexpr int collections = 50;
} // namespace

juce::String BenchLibraryHome::collectionName(int index)
{
    return "Collection " + juce::String(index).paddedLeft('0', 2);
}

juce::String BenchLibraryHome::patchName(int collection, int index)
{
    return collectionName(collection) + " Patch " + juce::String(index);
}

// Derives the tags from the number alone, which must not be negative. The second type lies 1 to 11
// places after the first of twelve, and the second timbre 1 to 9 after the first of ten, so
// neither repeats the first. For 37: Sequence, "Poly,Analogue," and, as 37 is odd, "Dark,Hard,".
BenchLibraryHome::Tags BenchLibraryHome::tagsOf(int n)
{
    Tags tags;
    tags.category = categoryTags[static_cast<size_t>(n % 10)];
    const auto firstType = n % 12;
    const auto secondType = (firstType + 1 + (n / 12) % 11) % 12;
    tags.types = juce::String(typeTags[static_cast<size_t>(firstType)]) + "," +
                 typeTags[static_cast<size_t>(secondType)] + ",";
    const auto firstTimbre = (n / 3) % 10;
    tags.timbres = juce::String(timbreTags[static_cast<size_t>(firstTimbre)]) + ",";
    if (n % 2 != 0)
        tags.timbres += juce::String(timbreTags[static_cast<size_t>((firstTimbre + 1 + n % 9) % 10)]) + ",";
    return tags;
}

int BenchLibraryHome::collectionSize(int collection) const
{
    const int big = patches / 5;
    const int perOther = (patches - big) / (collections - 1);
    if (collection == 0)
        return big;
    // The last collection takes what the division leaves over, so the sizes add up to the whole:
    // 1000 patches give 200, then 48 times 16, then 32.
    return collection == collections - 1 ? patches - big - (collections - 2) * perOther : perOther;
}

BenchLibraryHome::BenchLibraryHome(int patchCount)
    : patches(patchCount)
{
    // Made before the instrument's folders point here.
    patchTemplate();
    const auto kept = juce::SystemStats::getEnvironmentVariable("ZORVAN_BENCH_LIBRARY", {});
    if (kept.isNotEmpty())
    {
        // Each library size has a folder of its own, holding the patches, the marker, the cache
        // and the home.
        const auto folder = juce::File(kept).getChildFile(juce::String(patches));
        // From here on isKept() holds, which chooses between linking and writing below.
        store = folder.getChildFile("patches");
        writeStore();
        folders = std::make_unique<PrivateFolders>(folder.getChildFile("home"));
    }
    else
    {
        folders = std::make_unique<PrivateFolders>();
    }

    const auto user = getUserPatchesDirectory();
    user.createDirectory();
    getFactoryPatchesDirectory().createDirectory();
    if (isKept())
        linkStore();
    else
        writeLibraryInto(user);
}

// Defined here because the header only declares PrivateFolders, and the unique_ptr needs the whole
// type to delete it.
BenchLibraryHome::~BenchLibraryHome() = default;

juce::File BenchLibraryHome::cacheFile() const
{
    return getLibraryCacheFile();
}

void BenchLibraryHome::writePatch(const juce::File& folder, int collection, int index, int patchNumber) const
{
    const auto name = patchName(collection, index);
    const auto tags = tagsOf(patchNumber);
    juce::FileOutputStream out(folder.getChildFile(name + ".xml"));
    // The stream opens an existing file at its end, so without this a rewritten patch would be
    // appended to the old one.
    out.truncate();
    for (const auto& [literal, field] : patchTemplate().pieces)
    {
        out.write(literal.getData(), literal.getSize());
        const auto text = field == PatchTemplate::name         ? name
                          : field == PatchTemplate::collection ? collectionName(collection)
                          : field == PatchTemplate::category   ? tags.category
                          : field == PatchTemplate::types      ? tags.types
                          : field == PatchTemplate::timbres    ? tags.timbres
                                                               : juce::String();
        // The values go in without XML escaping, so names and tags must hold no character such as
        // & or a quote. After the last piece the text is empty.
        out.write(text.toRawUTF8(), text.getNumBytesAsUTF8());
    }
}

void BenchLibraryHome::writeLibraryInto(const juce::File& folder) const
{
    int patchNumber = 0;
    for (int c = 0; c < collections; ++c)
    {
        const auto dir = folder.getChildFile(collectionName(c));
        dir.createDirectory();
        for (int i = 0; i < collectionSize(c); ++i)
            writePatch(dir, c, i, patchNumber++);
    }
}

void BenchLibraryHome::writeStore()
{
    const auto marker = store.getSiblingFile("complete");
    if (!marker.existsAsFile() || marker.loadFileAsString() != storeVersion)
    {
        // The marker goes first and comes back last, so a run broken off midway leaves none and
        // the next one starts afresh. Its time is then also the one later runs compare the files
        // with.
        marker.deleteFile();
        store.deleteRecursively();
        store.createDirectory();
        writeLibraryInto(store);
        marker.replaceWithText(storeVersion);
        return;
    }
    // A file changed in place since the store was written (by a writer that does not replace its files
    // whole) is written again.
    const auto written = marker.getLastModificationTime();
    int patchNumber = 0;
    for (int c = 0; c < collections; ++c)
    {
        const auto dir = store.getChildFile(collectionName(c));
        dir.createDirectory();
        // The number advances for intact files too, so a rewritten one gets the same tags as
        // before.
        for (int i = 0; i < collectionSize(c); ++i, ++patchNumber)
        {
            const auto file = dir.getChildFile(patchName(c, i) + ".xml");
            if (!file.existsAsFile() || file.getLastModificationTime() > written)
                writePatch(dir, c, i, patchNumber);
        }
    }
}

void BenchLibraryHome::linkStore()
{
    const auto user = getUserPatchesDirectory();
    int patchNumber = 0;
    for (int c = 0; c < collections; ++c)
    {
        const auto from = store.getChildFile(collectionName(c));
        const auto to = user.getChildFile(collectionName(c));
        // link() makes no folders, so the collection's must exist first.
        to.createDirectory();
        for (int i = 0; i < collectionSize(c); ++i, ++patchNumber)
        {
            const auto file = patchName(c, i) + ".xml";
            // Another file system than the store's: the file is written there instead.
            if (::link(from.getChildFile(file).getFullPathName().toRawUTF8(),
                       to.getChildFile(file).getFullPathName().toRawUTF8()) != 0)
                writePatch(to, c, i, patchNumber);
        }
    }
}

void BenchLibraryHome::keepCache() const
{
    if (isKept())
        cacheFile().copyFileTo(store.getSiblingFile("cache"));
}

bool BenchLibraryHome::restoreCache() const
{
    const auto kept = store.getSiblingFile("cache");
    if (!isKept() || !kept.existsAsFile())
        return false;
    // The copy makes no folder either, and a new home may not have the cache's yet.
    cacheFile().getParentDirectory().createDirectory();
    return kept.copyFileTo(cacheFile());
}
} // namespace bench
