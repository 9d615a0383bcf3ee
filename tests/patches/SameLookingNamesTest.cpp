#include "TestHelpers.h"
#include "patches/PatchFileIO.h"
#include "patches/PatchIdentifiers.h"
#include "patches/PatchManagerRig.h"
#include "patches/PatchNames.h"
#include "platform/FakeFileServices.h"

#include <gtest/gtest.h>

// "Café" typed on one keyboard holds "é" as one character; another keyboard or program stores "e" followed by
// a combining accent. The two look the same: they are one name for the library, its files and its saves.
namespace
{
const juce::String composed = juce::String::fromUTF8("Caf\xc3\xa9");
const juce::String decomposed = juce::String::fromUTF8("Cafe\xcc\x81");

juce::StringArray xmlFilesIn(const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles(juce::File::findFiles, false, "*.xml"))
        names.add(f.getFileName());
    return names;
}

int entriesLike(const TKJuce_UPB_MDL_Manager& database, const juce::String& name)
{
    int count = 0;
    for (const auto& entry : database.libraryTree)
        count += PatchNames::same(entry[PatchIds::name].toString(), name) ? 1 : 0;
    return count;
}

double sameLookingSound(const juce::File& file)
{
    return static_cast<double>(PatchFileIO::readPatchTree(file)
                                   .getChildWithName(PatchIds::parameter_data)
                                   .getChildWithProperty(PatchIds::id, "VCFResonance")[PatchIds::value]);
}

juce::ValueTree sameLookingForm(const juce::String& name)
{
    return juce::ValueTree{"SaveForm",
                           {{PatchIds::name, name}, {PatchIds::author, "A"}, {PatchIds::collection, "Pads"}}};
}
} // namespace

TEST(PatchNames, SpellingsThatLookTheSameCompareAsOne)
{
    ASSERT_NE(composed, decomposed);
    EXPECT_EQ(PatchNames::comparable(decomposed), composed);
    EXPECT_EQ(PatchNames::comparable(composed), composed);
    EXPECT_EQ(PatchNames::decomposed(composed), decomposed);
    EXPECT_TRUE(PatchNames::same(composed, decomposed));
    EXPECT_FALSE(PatchNames::same(composed, "Cafe"));
    EXPECT_FALSE(PatchNames::same(composed, juce::String::fromUTF8("caf\xc3\xa9")));
    EXPECT_EQ(PatchNames::comparable("Plain Lead"), "Plain Lead");
    // Hangul syllables compose and decompose too; a name of other scripts stays as it is.
    const auto hangul = juce::String::fromUTF8("\xea\xb0\x80");
    EXPECT_TRUE(PatchNames::same(hangul, PatchNames::decomposed(hangul)));
    EXPECT_NE(PatchNames::decomposed(hangul), hangul);
}

// Every way a name reaches the library: the scan of two files, a save (this instance's, another instance's,
// another process's) under the other spelling, and the look-ups of a name. Each ends with one entry and one
// file; a save of another's sound asks first.
TEST(PatchNames, NamesThatLookTheSameAreOneEntryOneFileAndOneReplaceQuestion)
{
    struct Case
    {
        const char* what;
        const juce::String& first;
        const juce::String& second;
    };
    const Case spellings[] = {{"composed, then decomposed", composed, decomposed},
                              {"decomposed, then composed", decomposed, composed}};
    for (const auto& spelling : spellings)
    {
        SCOPED_TRACE(spelling.what);

        // The scan: two files whose patches' names look the same list one entry; the other is a duplicate.
        {
            test::FakeFileServices files;
            pmtest::PatchManagerRig rig;
            auto one = pmtest::makePatch({spelling.first, "Pads"});
            auto two = pmtest::makePatch({spelling.second, "Keys"});
            ASSERT_TRUE(PatchFileIO::writePatchFile(one, rig.user().getChildFile("One.xml")));
            ASSERT_TRUE(PatchFileIO::writePatchFile(two, rig.user().getChildFile("Two.xml")));
            auto& a = rig.start();
            EXPECT_EQ(entriesLike(a.libraryDatabase, composed), 1);
            EXPECT_EQ(a.libraryDatabase.duplicateFiles.size(), 1u);
            EXPECT_TRUE(a.libraryDatabase.hasEntryNamed(spelling.second));
            EXPECT_TRUE(a.libraryDatabase.containsPatchNamed(
                juce::ValueTree{PatchIds::Patch, {{PatchIds::name, spelling.second}}}));
        }

        // Saves: the same instance, another instance in this process, one in another process. Each writes the
        // same metadata with another sound: the same patch saved again.
        for (const auto where : {0, 1, 2})
        {
            SCOPED_TRACE(where == 0 ? "this instance" : where == 1 ? "another instance" : "another process");
            test::FakeFileServices files;
            pmtest::PatchManagerRig rig;
            pmtest::writePatch(rig.user(), {"Init", "Pads"});
            auto& a = rig.start();
            std::optional<pmtest::OtherInstance> b;
            if (where > 0)
                b.emplace(rig,
                          where == 1 ? pmtest::InstanceIn::thisProcess : pmtest::InstanceIn::anotherProcess);
            auto& writer = where == 0 ? a : **b;
            (where == 0 ? rig.parameter("VCFResonance") : b->parameter("VCFResonance"))
                .setValueNotifyingHost(0.25f);
            ASSERT_TRUE(writer.savePatch(sameLookingForm(spelling.first), rig.user().getFullPathName()));
            const auto files1 = xmlFilesIn(rig.user());
            ASSERT_EQ(files1.size(), 2) << files1.joinIntoString(", ");
            const auto written = rig.user().getChildFile(files1[files1[0] == "Init.xml" ? 1 : 0]);

            rig.parameter("VCFResonance").setValueNotifyingHost(0.75f);
            auto result = a.savePatch(sameLookingForm(spelling.second), rig.user().getFullPathName());
            if (where == 0)
            {
                EXPECT_TRUE(result) << "its own save replaced without a question";
            }
            else
            {
                // Another's sound is there under a name that looks the same: asked, not replaced.
                EXPECT_EQ(result.status, PatchSaveResult::Status::changedSinceRead);
                EXPECT_NEAR(sameLookingSound(written), 0.25, 1.0e-4);
                result = a.savePatch(sameLookingForm(spelling.second), rig.user().getFullPathName(), true);
                EXPECT_TRUE(result);
            }
            EXPECT_EQ(result.file, written) << result.file.getFullPathName();
            EXPECT_NEAR(sameLookingSound(written), 0.75, 1.0e-4);
            EXPECT_EQ(xmlFilesIn(rig.user()).size(), 2) << xmlFilesIn(rig.user()).joinIntoString(", ");
            EXPECT_EQ(entriesLike(a.libraryDatabase, composed), 1);
            // The name is kept as typed.
            EXPECT_EQ(a.getCurrentPatchName(), spelling.second);
            b.reset();

            // A fresh read of the folder lists the one patch.
            pmtest::OtherInstance fresh(rig, pmtest::InstanceIn::anotherProcess);
            EXPECT_EQ(entriesLike(fresh->libraryDatabase, composed), 1);
            EXPECT_TRUE(fresh->libraryDatabase.duplicateFiles.empty());
        }
    }
}
