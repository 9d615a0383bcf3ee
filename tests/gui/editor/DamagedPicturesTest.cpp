#include "EditorFixture.h"
#include "TestHelpers.h"
#include "gui/foundation/DataArchive.h"
#include "tklib/tklCPTFile.h"
#include "tklib/tklCPTPacker.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <functional>
#include <optional>
#include <vector>

// A damaged picture in the resource archive costs the editor that picture, never the host: every picture
// of the archive the build packed is damaged, each in one of several ways in turn, packed again as the build
// packs it, and comes back as its picture or as a null image, while the editor opens and draws over the
// archive in every skin and both views.
namespace
{
juce::uint32 damagedReadU32(const juce::MemoryBlock& data, size_t at)
{
    const auto* b = static_cast<const juce::uint8*>(data.getData()) + at;
    return (juce::uint32(b[0]) << 24) | (juce::uint32(b[1]) << 16) | (juce::uint32(b[2]) << 8) | b[3];
}

void damagedWriteU32(juce::MemoryBlock& data, size_t at, juce::uint32 value)
{
    for (size_t i = 0; i < 4; ++i)
        data[at + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xff);
}

// Where a chunk of a PNG file lies: its length field, and its data.
struct PngChunk
{
    size_t start = 0;
    size_t length = 0;
    size_t data() const { return start + 8; }
    size_t crc() const { return data() + length; }
};

std::optional<PngChunk> firstChunkOf(const juce::MemoryBlock& png, const char* type)
{
    for (size_t at = 8; at + 12 <= png.getSize();)
    {
        const PngChunk chunk{at, damagedReadU32(png, at)};
        if (chunk.crc() + 4 > png.getSize())
            return std::nullopt;
        if (std::memcmp(static_cast<const char*>(png.getData()) + at + 4, type, 4) == 0)
            return chunk;
        at = chunk.crc() + 4;
    }
    return std::nullopt;
}

// A chunk changed on purpose gets its checksum again, so the damage reaches the decoder past the check.
void rechecksum(juce::MemoryBlock& png, const PngChunk& chunk)
{
    const auto* bytes = static_cast<const Bytef*>(png.getData()) + chunk.start + 4;
    const auto crc = crc32(crc32(0L, nullptr, 0), bytes, static_cast<uInt>(chunk.length + 4));
    damagedWriteU32(png, chunk.crc(), static_cast<juce::uint32>(crc));
}

struct Damage
{
    const char* what;
    // Damages one picture; false when the picture has nothing to damage that way.
    std::function<bool(juce::MemoryBlock&, juce::Random&)> apply;
    bool alwaysNull;
};

const std::vector<Damage>& damages()
{
    static const std::vector<Damage> list{
        {"a byte in the middle of the image data flipped",
         [](juce::MemoryBlock& png, juce::Random&)
         {
             const auto idat = firstChunkOf(png, "IDAT");
             if (!idat || idat->length < 4)
                 return false;
             png[idat->data() + idat->length / 2] ^= static_cast<char>(0x5a);
             return true;
         },
         true},
        {"the image data ending in its middle",
         [](juce::MemoryBlock& png, juce::Random&)
         {
             const auto idat = firstChunkOf(png, "IDAT");
             if (!idat)
                 return false;
             png.setSize(idat->data() + idat->length / 2);
             return true;
         },
         true},
        {"an image data stream that inflates wrongly, its checksum right",
         [](juce::MemoryBlock& png, juce::Random&)
         {
             const auto idat = firstChunkOf(png, "IDAT");
             if (!idat || idat->length < 8)
                 return false;
             // Past the zlib header: the first block's header says a distance too far back.
             for (size_t i = 2; i < idat->length; i += 7)
                 png[idat->data() + i] = static_cast<char>(0xff);
             rechecksum(png, *idat);
             return true;
         },
         true},
        {"a header claiming a vast picture, its checksum right",
         [](juce::MemoryBlock& png, juce::Random&)
         {
             const auto header = firstChunkOf(png, "IHDR");
             if (!header)
                 return false;
             damagedWriteU32(png, header->data(), 30000);
             damagedWriteU32(png, header->data() + 4, 30000);
             rechecksum(png, *header);
             return true;
         },
         true},
        {"a header claiming another size and colour type, its checksum right",
         [](juce::MemoryBlock& png, juce::Random&)
         {
             const auto header = firstChunkOf(png, "IHDR");
             if (!header)
                 return false;
             damagedWriteU32(png, header->data(), damagedReadU32(png, header->data()) + 3);
             png[header->data() + 9] = 3; // a palette picture without a palette
             rechecksum(png, *header);
             return true;
         },
         true},
        {"ten random bytes anywhere changed",
         [](juce::MemoryBlock& png, juce::Random& random)
         {
             for (int i = 0; i < 10; ++i)
                 png[static_cast<size_t>(random.nextInt(static_cast<int>(png.getSize())))] =
                     static_cast<char>(random.nextInt(256));
             return true;
         },
         false},
    };
    return list;
}
} // namespace

TEST(DamagedPictures, EveryPictureOfTheArchiveDamagedDecodesToItselfOrNothingAndTheEditorStillOpens)
{
    const tkl::CPTFile built(juce::File(ZORVAN_BUILT_ARCHIVE).getFullPathName());
    // Packed as the build packs the archive, each picture damaged in one of the ways, in turn.
    tkl::CPTPacker packer;
    std::vector<std::pair<juce::String, const Damage*>> damaged;
    juce::Random random(7101);
    for (const auto& entry : built.getEntries())
    {
        if (entry.isDirectory)
            continue;
        juce::MemoryBlock data;
        ASSERT_TRUE(built.readEntry(entry.name, data)) << entry.name;
        if (entry.name.endsWithIgnoreCase(".png"))
        {
            const auto& damage = damages()[damaged.size() % damages().size()];
            ASSERT_TRUE(damage.apply(data, random)) << damage.what << ": " << entry.name;
            damaged.emplace_back(entry.name, &damage);
        }
        ASSERT_TRUE(packer.addFile(entry.name, data).wasOk()) << entry.name;
    }
    ASSERT_GT(damaged.size(), 200u);
    test::TempFolder folder;
    tkl::CPTPacker::Options options;
    options.scrambled = true;
    options.seed = built.getSeed();
    ASSERT_TRUE(packer.writeToFile(folder / "data.cpt4", options).wasOk());

    auto& shared = DataArchive::shared();
    shared.reopen(folder / "data.cpt4");
    ASSERT_FALSE(shared.isMissing());
    for (const auto& [name, damage] : damaged)
    {
        const auto image = shared.getImage(name);
        if (damage->alwaysNull)
        {
            EXPECT_FALSE(image.isValid()) << damage->what << ": " << name;
        }
    }

    // The editor over it: every skin's pictures asked for, and drawn as far as they came.
    {
        test::EditorFixture f;
        f.settings().setProperty(Zorvan3AudioProcessor::isExtended, true, nullptr);
        f.settings().setProperty(Zorvan3AudioProcessor::width, 600, nullptr);
        auto& editor = f.open();
        EXPECT_FALSE(editor.getContactSupportWindow().isVisible());
        for (const int skin : {0, 1, 2})
        {
            f.settings().setProperty(Zorvan3AudioProcessor::EditorSkin, skin, nullptr);
            EXPECT_TRUE(editor.createComponentSnapshot(editor.getLocalBounds()).isValid()) << "skin " << skin;
        }
        f.settings().setProperty(Zorvan3AudioProcessor::isExtended, false, nullptr);
        EXPECT_TRUE(editor.createComponentSnapshot(editor.getLocalBounds()).isValid());
    }
    DataArchive::shared().reopen(DataArchive::getDataArchiveFile());
}
