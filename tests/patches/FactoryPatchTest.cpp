#include "patches/FactoryPatchDesign.h"
#include "patches/PatchTestHelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>

/*
    The factory default patch, Resources/Patches/Zorvan 3 Vovidavur.xml, is the patch writer's output for
    the design in FactoryPatchDesign.h. After changing the design, write the file again with

        ZORVAN_WRITE_FACTORY_PATCH=1 zorvan3_tests --gtest_filter='FactoryPatch.*'
*/
namespace
{
juce::File factoryPatchFile()
{
    return test::testDataDir()
        .getParentDirectory()
        .getChildFile("Resources/Patches")
        .getChildFile(test::factoryDefaultPatchName + ".xml");
}

TEST(FactoryPatch, FileIsTheWritersOutputForTheDesign)
{
    const auto design = test::factoryDefaultPatch();
    const auto file = factoryPatchFile();
    if (std::getenv("ZORVAN_WRITE_FACTORY_PATCH") != nullptr)
    {
        ASSERT_TRUE(PatchFileIO::writePatchFile(design, file));
    }

    ASSERT_TRUE(file.existsAsFile()) << file.getFullPathName();
    EXPECT_EQ(patchtest::fileBytes(file), PatchFileIO::toFileContent(design));
    // The file is named after the patch, as the patch writer names files.
    EXPECT_EQ(PatchFileIO::patchFileFor(file.getParentDirectory(), test::factoryDefaultPatchName), file);
}

// The patch reads back as a complete patch: its name, every parameter of the instrument, the four macros.
TEST(FactoryPatch, ReadsBackAsACompletePatch)
{
    const auto patch = PatchFileIO::readPatchTree(factoryPatchFile());
    ASSERT_TRUE(patch.isValid());
    EXPECT_EQ(patch.getChildWithName(PatchIds::metadata)[PatchIds::name].toString(),
              test::factoryDefaultPatchName);
    EXPECT_EQ(patch.getChildWithName(PatchIds::metadata)[PatchIds::instrument].toString(), "Zorvan3");

    test::ParameterLayoutHost host;
    const auto data = patch.getChildWithName(PatchIds::parameter_data);
    EXPECT_EQ(data.getNumChildren(), host.processor.getParameters().size());
    for (const auto& child : data)
        EXPECT_NE(host.tree->getParameter(child[PatchIds::id].toString()), nullptr)
            << child[PatchIds::id].toString();
    EXPECT_EQ(patch.getChildWithName(PatchIds::macro_data).getNumChildren(), 4);
}
} // namespace
