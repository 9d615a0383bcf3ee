#include "ImageManifest.h"

#include "gui/foundation/DataArchive.h"
#include "gui/foundation/SkinImages.h"

#include <gtest/gtest.h>

// The archive the build packed holds every picture each skin asks for, at the manifest's size.
TEST(ArchivePictures, EveryManifestNameOfEverySkinIsInTheBuiltArchive)
{
    const auto manifest = ImageManifest::load(juce::File(ZORVAN_IMAGE_MANIFEST));
    ASSERT_EQ(manifest.error, "");
    const DataArchive archive{juce::File(ZORVAN_BUILT_ARCHIVE)};
    ASSERT_FALSE(archive.isMissing()) << archive.getProblem();

    for (int skin = 0; skin < ImageManifest::numSkins; ++skin)
    {
        int asked = 0;
        for (const auto& entry : manifest.entries)
        {
            if (!entry.isForSkin(skin))
                continue;
            ++asked;
            if (entry.isSvg())
            {
                EXPECT_NE(archive.getDrawable(entry.name), nullptr) << entry.name << " skin " << skin;
                continue;
            }
            const auto image = archive.getImage(entry.name);
            ASSERT_TRUE(image.isValid()) << entry.name << " skin " << skin;
            EXPECT_EQ(image.getWidth(), entry.imageWidth()) << entry.name;
            EXPECT_EQ(image.getHeight(), entry.imageHeight()) << entry.name;
        }
        EXPECT_GT(asked, 70) << "skin " << skin;
        // the names the skins choose by themselves
        for (const auto& name : SkinImages::all(skin))
            EXPECT_TRUE(archive.getImage(name).isValid()) << name;
    }
    EXPECT_EQ(archive.getNumMisses(), 0);
    // and the handle does count a name it does not hold
    EXPECT_FALSE(archive.getImage("Backgrounds/Purple/Zorvan_main_section_purple.png").isValid());
    EXPECT_EQ(archive.getNumMisses(), 1);
}
