/*
 * Tests the parser of the image manifest on short texts, then holds the project's real manifest
 * against the program and the painted pictures. The parser tests cover ranges, strip layouts,
 * skins and refused input. The other two share one loaded manifest: one looks up the names the
 * skins ask for, the other opens each listed picture and compares its size with the entry.
 */
#include "ImageManifest.h"

#include "gui/foundation/SkinImages.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace
{
const ImageManifest& projectManifest()
{
    // Loaded on the first call and kept for the whole run. A failed load shows only in the error
    // field, so each test that uses the manifest asserts that field first.
    static const auto manifest = ImageManifest::load(juce::File(ZORVAN_IMAGE_MANIFEST));
    return manifest;
}
} // namespace

TEST(ImageManifest, ReadsFieldsRangesAndSkins)
{
    const auto manifest = ImageManifest::parse("# comment\n"
                                               "\n"
                                               "Knob.png | 91x91 | 127 | v | 012 | knob small\n"
                                               "Dir/Glow[08..10].png | 13x17 | 1 | - | 1 | glow $i\n"
                                               "Strip.png | 37x205 | 99 | h | 02 | strip\n");
    ASSERT_EQ(manifest.error, "");
    // Three lines give five entries: the comment and the blank line give none, and the range
    // [08..10] gives 08, 09 and 10 with the leading zero kept.
    ASSERT_EQ(manifest.entries.size(), 5u);

    const auto& knob = manifest.entries[0];
    EXPECT_EQ(knob.name, "Knob.png");
    EXPECT_EQ(knob.imageWidth(), 91);
    // Layout "v" stacks the frames: 127 frames of 91 pixels make a picture 91 wide and 11557 high.
    EXPECT_EQ(knob.imageHeight(), 91 * 127);
    EXPECT_EQ(knob.kind, "knob");
    EXPECT_EQ(knob.argument, "small");
    EXPECT_TRUE(knob.isForSkin(0) && knob.isForSkin(1) && knob.isForSkin(2));

    EXPECT_EQ(manifest.entries[1].name, "Dir/Glow08.png");
    EXPECT_EQ(manifest.entries[3].name, "Dir/Glow10.png");
    EXPECT_EQ(manifest.entries[3].kind, "glow");
    // The "$i" of the line has become the number of this entry in the range.
    EXPECT_EQ(manifest.entries[3].argument, "10");
    EXPECT_EQ(manifest.entries[1].paintedSkin(), 1);
    EXPECT_FALSE(manifest.entries[1].isForSkin(0));

    const auto& strip = manifest.entries[4];
    // Layout "h" sets the frames side by side: 99 frames of 37 pixels make a width of 3663, while
    // the height stays that of one frame.
    EXPECT_EQ(strip.imageWidth(), 37 * 99);
    EXPECT_EQ(strip.imageHeight(), 205);
    EXPECT_EQ(strip.paintedSkin(), 0);
    // Skin 1 gets the knob, listed for "012", and the three glows, listed for "1"; the strip is
    // listed for "02" and stays out.
    EXPECT_EQ(manifest.namesForSkin(1).size(), 4);
}

TEST(ImageManifest, RejectsWhatItCannotRead)
{
    const char* bad[] = {
        "A.png | 10x10 | 1 | - | 012\n",                                // a field missing
        "A.png | 10x | 1 | - | 012 | k\n",                              // no height
        "A.png | 10x10 | 1 | - | 9 | k\n",                              // no skin
        "A.png | 10x10 | 4 | - | 0 | k\n",                              // a strip without layout
        "A[3..].png | 10x10 | 1 | - | 0 | k\n",                         // a broken range
        "A.png | 10x10 | 1 | - | 0 | k\nA.png | 9x9 | 1 | - | 1 | k\n", // listed twice
        // a knob shadow of another geometry than its knob strip, or without one
        "K.png | 91x91 | 127 | v | 0 | knob small\nS.png | 90x91 | 127 | v | 0 | knob-shadow\n",
        "K.png | 91x91 | 127 | v | 0 | knob small\nS.png | 91x91 | 126 | v | 0 | knob-shadow\n",
        "K.png | 91x91 | 127 | v | 0 | knob small\nS.png | 91x91 | 127 | h | 0 | knob-shadow\n",
        "S.png | 91x91 | 127 | v | 0 | knob-shadow\n",
    };
    for (const auto* text : bad)
    {
        const auto manifest = ImageManifest::parse(text);
        EXPECT_NE(manifest.error, "") << text;
        // An error leaves no entries at all, even where the first line alone would be valid, as in
        // the text that lists A.png twice. A caller cannot go on with half a manifest.
        EXPECT_TRUE(manifest.entries.empty()) << text;
    }
}

TEST(ImageManifest, ListsEveryPictureThatASkinAsksForByName)
{
    const auto& manifest = projectManifest();
    ASSERT_EQ(manifest.error, "");
    for (int skin = 0; skin < SkinImages::numSkins; ++skin)
        for (const auto& name : SkinImages::all(skin))
        {
            const auto* entry = manifest.find(name);
            // Ends the test at the first unknown name, because the next line dereferences the
            // entry.
            ASSERT_NE(entry, nullptr) << name;
            EXPECT_TRUE(entry->isForSkin(skin)) << name << " skin " << skin;
        }
    // the knob glows are asked for by number: 0000 to 0099
    EXPECT_NE(manifest.find("XModKnobGlowDark/XMod knob glow dark0000.png"), nullptr);
    // The last number in the range and the first one past it together pin down where the range
    // ends.
    EXPECT_NE(manifest.find("XModKnobGlowDark/XMod knob glow dark0099.png"), nullptr);
    EXPECT_EQ(manifest.find("XModKnobGlowDark/XMod knob glow dark0100.png"), nullptr);
}

TEST(ImageManifest, ThePainterDrewEveryPictureAtItsSizeAndFrames)
{
    const auto& manifest = projectManifest();
    ASSERT_EQ(manifest.error, "");
    const juce::File folder(ZORVAN_IMAGES_DIR);
    for (const auto& entry : manifest.entries)
    {
        const auto file = folder.getChildFile(entry.name);
        ASSERT_TRUE(file.existsAsFile()) << entry.name;
        // An SVG is not held to a pixel size here; it only has to load and draw something. The
        // loop then moves on before the bitmap loader sees the file.
        if (entry.isSvg())
        {
            auto drawable = juce::Drawable::createFromSVGFile(file);
            ASSERT_NE(drawable, nullptr) << entry.name;
            EXPECT_FALSE(drawable->getDrawableBounds().isEmpty()) << entry.name;
            continue;
        }
        const auto image = juce::ImageFileFormat::loadFrom(file);
        ASSERT_TRUE(image.isValid()) << entry.name;
        EXPECT_EQ(image.getWidth(), entry.imageWidth()) << entry.name;
        EXPECT_EQ(image.getHeight(), entry.imageHeight()) << entry.name;
    }
}
