#include "parameters/MacroTreeIDs.h"
#include "patches/FactoryLibraryDesign.h"
#include "patches/FactoryPatchDesign.h"
#include "patches/PatchFileIO.h"
#include "patches/PatchManagerRig.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>

/*
    The factory library in Resources/Patches is the patch writer's output for the designs in
    FactoryLibraryDesign.cpp (and the default patch's in FactoryPatchDesign.h). After changing a design, or
    the instrument's parameters, write the files again with

        cmake --build build/test --target factory_patches

    which runs these tests with ZORVAN_WRITE_FACTORY_PATCH=1.
*/
namespace
{
using test::factoryLibraryDesigns;

juce::String tagText(const juce::StringArray& tags)
{
    return tags.joinIntoString(",");
}

TEST(FactoryLibrary, FilesAreTheWritersOutputForTheDesigns)
{
    const auto folder = test::factoryPatchFolder();
    const bool write = std::getenv("ZORVAN_WRITE_FACTORY_PATCH") != nullptr;

    juce::StringArray expected{test::factoryDefaultPatchName + ".xml"};
    for (const auto& design : factoryLibraryDesigns())
    {
        SCOPED_TRACE(design.name.toStdString());
        const auto patch = test::makeFactoryPatch(design);
        const auto file = PatchFileIO::patchFileFor(folder, design.name);
        ASSERT_NE(file, juce::File());
        if (write)
        {
            ASSERT_TRUE(PatchFileIO::writePatchFile(patch, file));
        }
        ASSERT_TRUE(file.existsAsFile()) << file.getFullPathName();
        EXPECT_EQ(patchtest::fileBytes(file), PatchFileIO::toFileContent(patch));
        expected.add(file.getFileName());
    }

    // Nothing else lies in the folder: a patch whose design was removed must not linger.
    auto present = patchtest::namesIn(folder);
    present.removeString(".gitattributes");
    present.sort(true);
    expected.sort(true);
    EXPECT_EQ(present, expected);
}

// What the browser shows of each patch is all there: an author, notes, a category, one to ten types and
// timbres, and four labelled macros that each move something.
TEST(FactoryLibrary, EveryPatchCarriesItsMetadataAndWorkingMacros)
{
    std::set<juce::String> names;
    for (const auto& design : factoryLibraryDesigns())
    {
        SCOPED_TRACE(design.name.toStdString());
        EXPECT_TRUE(names.insert(design.name).second) << "a second patch of that name";
        const auto patch = test::makeFactoryPatch(design);
        const auto metadata = patch.getChildWithName(PatchIds::metadata);
        for (const auto* id :
             {&PatchIds::author, &PatchIds::collection, &PatchIds::category, &PatchIds::notes})
            EXPECT_TRUE(metadata[*id].toString().isNotEmpty()) << id->toString();
        EXPECT_TRUE(juce::isPositiveAndNotGreaterThan(design.types.size(), 10)) << tagText(design.types);
        EXPECT_TRUE(juce::isPositiveAndNotGreaterThan(design.timbres.size(), 10)) << tagText(design.timbres);
        EXPECT_EQ(metadata.hasProperty(PatchIds::alpha), design.alpha);

        // The library entry reads the labels from the macros; each macro keeps a mapping it can move (an
        // amount that the target's value left room for).
        const auto entry = TKJuce_UPB_MDL_Manager::createLibraryEntry(patch, juce::File());
        const auto macroData = patch.getChildWithName(PatchIds::macro_data);
        for (int i = 1; i <= 4; ++i)
        {
            const auto label = entry["macro_label" + juce::String(i)].toString();
            EXPECT_TRUE(label.isNotEmpty() && !label.startsWith("Macro ")) << "macro " << i;
            const auto macro = macroData.getChildWithName("macro" + juce::String(i));
            EXPECT_GT(macro.getNumChildren(), 0) << "macro " << i;
            for (const auto& mapping : macro)
                EXPECT_GT(std::abs(static_cast<float>(mapping["amount"])), 0.01f)
                    << "macro " << i << " " << mapping["id"].toString();
        }
    }
}

// A musician finds "Init" for a clean start and at least 48 more sounds spread over the kinds a player looks
// for, in a few collections, some flagged to come first.
TEST(FactoryLibrary, CoversTheCategoriesPlayersLookFor)
{
    const auto& designs = factoryLibraryDesigns();
    ASSERT_FALSE(designs.empty());
    EXPECT_EQ(designs.front().name, "Init");
    EXPECT_EQ(designs.front().collection, "Init");
    EXPECT_GE(designs.size(), 49u);

    std::map<juce::String, int> categories;
    std::set<juce::String> collections;
    int alpha = 0;
    for (const auto& design : designs)
    {
        ++categories[design.category];
        collections.insert(design.collection);
        alpha += design.alpha ? 1 : 0;
    }
    for (const auto* category :
         {"Bass", "Lead", "Pad", "Keys", "Brass", "Strings", "Pluck", "Sequence", "FX", "Noise"})
        EXPECT_GE(categories[category], 2) << category;
    EXPECT_GE(collections.size(), 4u);
    EXPECT_GE(alpha, 5);
    EXPECT_LT(alpha, static_cast<int>(designs.size()) / 3);
}

// Together the patches play every part of the instrument, each in a way that can be heard.
TEST(FactoryLibrary, TogetherThePatchesUseEveryPartOfTheInstrument)
{
    std::set<int> keyboardModes, filterTypes;
    std::set<juce::String> lfoTargets, envelopeTargets, features;
    for (const auto& design : factoryLibraryDesigns())
    {
        test::ParameterLayoutHost host;
        const auto patch = test::makeFactoryPatch(design);
        for (const auto& child : patch.getChildWithName(PatchIds::parameter_data))
            host.parameter(child["id"].toString()).setValueNotifyingHost(static_cast<float>(child["value"]));
        const auto value = [&host](const juce::String& id)
        { return host.parameter(id).convertFrom0to1(host.parameter(id).getValue()); };
        const auto on = [&value](const juce::String& id) { return value(id) > 0.001f; };

        keyboardModes.insert(juce::roundToInt(value(ParamIDs::KeyboardMode)));
        filterTypes.insert(juce::roundToInt(value(ParamIDs::FilterType)));
        if (on(ParamIDs::VCOSync) && on(ParamIDs::VCO2Amp))
            features.insert("sync");
        if (!on(ParamIDs::VCO2FmLfoShape) && on(ParamIDs::VCO2FmLfoDepth) && on(ParamIDs::SHLevel1))
            features.insert("audio-rate FM");
        if ((on(ParamIDs::VCO1PwmDepth) && !on(ParamIDs::VCO1Shape)) ||
            (on(ParamIDs::VCO2PwmDepth) && !on(ParamIDs::VCO2Shape)))
            features.insert("PWM");
        if (on(ParamIDs::NoiseAmp))
            features.insert(on(ParamIDs::NoiseRingMod) ? "noise" : "ring mod");
        if (on(ParamIDs::SHLevel2) && (on(ParamIDs::VCFLfoModSource) || on(ParamIDs::VCO1FmEnvSource)))
            features.insert("sample-and-hold");
        if (on(ParamIDs::DistState) && on(ParamIDs::DistGain))
            features.insert("distortion");
        if (on(ParamIDs::DelayState) && on(ParamIDs::DelayAmount))
            features.insert(on(ParamIDs::DelayTimeSync) ? "tempo-synced delay" : "delay");
        if (on(ParamIDs::ReverbState) && on(ParamIDs::ReverbMix))
            features.insert("reverb");
        for (const auto& child : patch.getChildWithName(PatchIds::parameter_data))
        {
            const auto id = child["id"].toString();
            if (id.endsWith(XModSuffixes::LfoDepth) && on(id))
                lfoTargets.insert(id.dropLastCharacters(XModSuffixes::LfoDepth.length()));
            if (id.endsWith(XModSuffixes::EnvAmp) && std::abs(value(id)) > 0.001f)
                envelopeTargets.insert(id.dropLastCharacters(XModSuffixes::EnvAmp.length()));
        }
    }

    EXPECT_EQ(keyboardModes, (std::set<int>{0, 1, 2, 3}));
    EXPECT_EQ(filterTypes, (std::set<int>{0, 1, 2}));
    for (const auto* feature : {"sync", "audio-rate FM", "PWM", "noise", "ring mod", "sample-and-hold",
                                "distortion", "tempo-synced delay", "reverb"})
        EXPECT_EQ(features.count(feature), 1u) << feature;
    EXPECT_GE(lfoTargets.size(), 5u);
    EXPECT_GE(envelopeTargets.size(), 3u);
}

// The whole folder joins the library as the plug-in scans it: no file is refused, taken for a legacy file
// or hidden behind another of the same name, and the browser's "Init Patch" finds "Init".
TEST(FactoryLibrary, TheWholeFolderJoinsTheLibraryAndInitLoads)
{
    pmtest::PatchManagerRig rig;
    int files = 0;
    for (const auto& file : test::factoryPatchFolder().findChildFiles(juce::File::findFiles, false, "*.xml"))
    {
        ASSERT_TRUE(file.copyFileTo(rig.factory().getChildFile(file.getFileName())));
        ++files;
    }
    auto& manager = rig.start();
    const auto& database = manager.libraryDatabase;

    EXPECT_EQ(database.libraryTree.getNumChildren(), files);
    EXPECT_GE(files, 50);
    EXPECT_TRUE(database.malformedFiles.empty());
    EXPECT_TRUE(database.legacyFiles.empty());
    EXPECT_TRUE(database.duplicateFiles.empty());

    rig.parameter(ParamIDs::VCFFreq).setValueNotifyingHost(0.1f);
    manager.libraryDatabase.selectPatch("Init", true);
    EXPECT_EQ(manager.getCurrentPatchName(), "Init");
    EXPECT_EQ(manager.currentMetadata[PatchIds::collection].toString(), "Init");
    EXPECT_EQ(rig.value(ParamIDs::VCFFreq), 1.0f);
    EXPECT_EQ(rig.macro(0).getMappings()[MacroTreeIDs::name].toString(), "Darken");
}
} // namespace
