/*
 * Checks how old banks and presets are found by the library scan and converted into XML patches. A
 * test first writes its files into the rig's user or factory folder, because rig.start() scans
 * them, and then hands the resulting legacyFiles list to importLegacyPatches() as a job. The
 * outcome is read from two sides: the patch files on disk and the manager's library tree, which
 * the import itself brings up to date. A recording task stands in for the caller where progress or
 * stopping matters; elsewhere the task is null.
 */
#include "LegacyFixtures.h"
#include "patches/LibraryLock.h"
#include "patches/PatchManagerRig.h"

#include "patches/BankConverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace
{
// Records the progress it is given and asks to stop once it has been given stopAfter values.
class LegacyImportRecordingTask : public PatchLibraryTask
{
public:
    // The number of progress values received is the clock: with stopAfter at 10 this is false
    // after nine values and true from the tenth on. The default of -1 never asks to stop, and 0
    // would ask before any progress.
    bool stopRequested() const override
    {
        return stopAfter >= 0 && static_cast<int>(progress.size()) >= stopAfter;
    }
    void setProgress(double value) override { progress.push_back(value); }

    std::vector<double> progress;
    int stopAfter = -1;
};

// Every file below a folder, hidden ones included, by full path.
std::set<juce::String> filesBelow(const juce::File& folder)
{
    // A set makes two snapshots comparable whatever order the directory is listed in, and lets a
    // test erase the paths it expects to differ.
    std::set<juce::String> paths;
    for (const auto& file : folder.findChildFiles(juce::File::findFiles, true, "*"))
        paths.insert(file.getFullPathName());
    return paths;
}

// Looks at the folder itself, not its subfolders, and sorts with case counting, since the order of
// a directory listing is not fixed.
juce::StringArray xmlNamesIn(const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& file : folder.findChildFiles(juce::File::findFiles, false, "*.xml"))
        names.add(file.getFileName());
    names.sort(false);
    return names;
}

// Without a match this returns an invalid tree, whose properties read as empty, so a missing entry
// shows up as a failed comparison and not as a crash.
juce::ValueTree entryNamed(const TKJuce_UniversalPatchManager& manager, const juce::String& name)
{
    return manager.libraryDatabase.libraryTree.getChildWithProperty(PatchIds::name, name);
}

// Reads the file back from disk, so what is checked is what was written and not what the library
// tree holds in memory.
juce::ValueTree metadataOf(const juce::File& file)
{
    return PatchFileIO::readPatchTree(file).getChildWithName(PatchIds::metadata);
}

// GoogleTest builds a new fixture for each test, so every test has its own rig and must put its
// files in place before calling start().
class LegacyImport : public ::testing::Test
{
protected:
    pmtest::PatchManagerRig rig;
};
} // namespace

TEST_F(LegacyImport, TheScanListsConvertibleBanksAndPresetsAsLegacyFiles)
{
    // Present before the first start, when the library is scanned without a cache.
    const auto bank =
        legacytest::writeBank(rig.user().getChildFile("Strings.pbk"), legacytest::regularBank());
    const auto preset =
        legacytest::writePreset(rig.user().getChildFile("Bass.aupreset"),
                                legacytest::presetText(legacytest::imageOf(legacytest::makeProgram("B"))));
    // The extension alone does not make a bank: with this content the file has to land in
    // skippedFiles, neither offered for import nor reported as malformed.
    const auto foreignBank = patchtest::writeText(rig.user().getChildFile("Other.pbk"), "not a bank");
    pmtest::writePatch(rig.user(), {"Glass Pad"});

    auto& manager = rig.start();
    // Held by reference, so the checks after the rescan below see the new lists and not a copy
    // from the first scan.
    const auto& database = manager.libraryDatabase;
    // The vectors are compared in order: Bass.aupreset comes before Strings.pbk although the bank
    // was written first.
    EXPECT_EQ(database.legacyFiles, (std::vector<juce::File>{preset, bank}));
    EXPECT_EQ(database.skippedFiles, std::vector<juce::File>{foreignBank});
    EXPECT_TRUE(database.malformedFiles.empty());
    EXPECT_EQ(patchtest::entryNames(database.libraryTree), juce::StringArray{"Glass Pad"});

    // A second scan must replace the lists. If it appended to them, each file would appear twice
    // here.
    manager.rescanLibrary(nullptr);
    EXPECT_EQ(database.legacyFiles, (std::vector<juce::File>{preset, bank}));
    EXPECT_EQ(database.skippedFiles, std::vector<juce::File>{foreignBank});
    EXPECT_TRUE(database.malformedFiles.empty());

    EXPECT_TRUE(rig.manager->isImportableLegacyFile(bank));
    EXPECT_TRUE(rig.manager->isImportableLegacyFile(preset));
    EXPECT_FALSE(rig.manager->isImportableLegacyFile(foreignBank));
    // A patch already in the XML format is not a legacy file, even though it lies in the same
    // folder.
    EXPECT_FALSE(rig.manager->isImportableLegacyFile(rig.user().getChildFile("Glass Pad.xml")));

    // Extensions count in any case.
    const auto upperCase = rig.user().getChildFile("BANK.PBK");
    // The copy has the valid bank's content, so the case of the extension is the one thing that
    // could make the answer differ.
    ASSERT_TRUE(bank.copyFileTo(upperCase));
    EXPECT_TRUE(rig.manager->isImportableLegacyFile(upperCase));
}

TEST_F(LegacyImport, ABankBecomes64PatchesOfItsCollectionWithTheStoredValues)
{
    // The bank lies in the factory folder and the target is the user folder, so the XML files
    // counted below can only come from the import.
    legacytest::writeBank(rig.factory().getChildFile("Strings.pbk"), legacytest::regularBank());
    auto& manager = rig.start();

    LegacyImportRecordingTask task;
    manager.importLegacyPatches(&task, rig.user().getFullPathName(),
                                LegacyImportJob::of(manager.libraryDatabase.legacyFiles));

    // More values may follow the 64 conversions, hence at least. The check is an ASSERT because
    // the loop below indexes the vector.
    ASSERT_GE(task.progress.size(), 64u);
    // One value is reported per program, after it is counted: the first is 1/64 = 0.015625 and the
    // 64th is 1.0.
    for (size_t i = 0; i < 64; ++i)
        EXPECT_DOUBLE_EQ(task.progress[i], static_cast<double>(i + 1) / 64.0);

    EXPECT_EQ(xmlNamesIn(rig.user()).size(), 64);
    // The test asks for no rescan of its own, so the entries show that the import leaves the
    // library up to date.
    const auto& library = manager.libraryDatabase.libraryTree;
    EXPECT_EQ(library.getNumChildren(), 64);
    for (int k = 1; k <= 64; ++k)
    {
        const auto file = rig.user().getChildFile(("Program " + juce::String(k) + ".xml"));
        ASSERT_TRUE(file.existsAsFile()) << k;
        EXPECT_EQ(metadataOf(file)[PatchIds::collection].toString(), "Strings");
        EXPECT_EQ(entryNamed(manager, "Program " + juce::String(k))[PatchIds::path].toString(),
                  file.getFullPathName());
    }
    // The bank itself stays where it is and is still offered for import.
    EXPECT_EQ(manager.libraryDatabase.legacyFiles,
              std::vector<juce::File>{rig.factory().getChildFile("Strings.pbk")});

    // Loading a converted patch sets the parameters to the stored values; the tempo position names no
    // parameter and changes nothing.
    manager.loadPatchFile((rig.user().getChildFile("Program 12.xml")).getFullPathName());
    // regularBank() numbers names from 1 but builds values from k, so "Program 12" carries the
    // values of k = 11.
    for (const auto& [position, id] : {std::pair<int, const char*>{494, "VCFFreq"},
                                       {509, "VCFResonance"},
                                       {149, "ADSRAttack"},
                                       {600, "OutputAmp"}})
        EXPECT_NEAR(rig.value(id), legacytest::fixtureValue(position, 11), 1e-6f) << id;
}

TEST_F(LegacyImport, EachBankIsReadOnce)
{
    // The bank disappears while its second program is being converted: read once at the start, all its
    // programs still convert.
    const auto bank =
        legacytest::writeBank(rig.factory().getChildFile("Strings.pbk"), legacytest::regularBank());
    auto& manager = rig.start();

    struct DeletingTask : LegacyImportRecordingTask
    {
        juce::File bank;
        // The base class records the value first, so the size already includes the current one and
        // the bank is deleted exactly once, at the second value.
        void setProgress(double value) override
        {
            LegacyImportRecordingTask::setProgress(value);
            if (progress.size() == 2)
                bank.deleteFile();
        }
    } task;
    task.bank = bank;

    manager.importLegacyPatches(&task, rig.user().getFullPathName(),
                                LegacyImportJob::of(manager.libraryDatabase.legacyFiles));
    // Shows that the deletion really took place; if it had failed, the 64 files below would prove
    // nothing about reading once.
    EXPECT_FALSE(bank.exists());
    EXPECT_EQ(xmlNamesIn(rig.user()).size(), 64);
}

TEST_F(LegacyImport, PresetsGoToTheLegacyCollectionUnderAFreeFileName)
{
    // The name stored in the image must not surface anywhere: a preset takes its name from its
    // file, here Bass and Lead.
    const auto image = legacytest::imageOf(legacytest::makeProgram("Ignored", 4));
    legacytest::writePreset(rig.factory().getChildFile("Bass.aupreset"), legacytest::presetText(image));
    legacytest::writePreset(rig.factory().getChildFile("Lead.aupreset"), legacytest::presetText(image));
    // The two existing patches cause different clashes. Bass occupies both the file name in the
    // target folder and the name in the library; Lead, in the factory folder, occupies only the
    // library name.
    pmtest::writePatch(rig.user(), {"Bass", "Basses"});
    pmtest::writePatch(rig.factory(), {"Lead", "Leads"});
    auto& manager = rig.start();
    ASSERT_EQ(manager.libraryDatabase.legacyFiles.size(), 2u);

    manager.importLegacyPatches(nullptr, {}, LegacyImportJob::of(manager.libraryDatabase.legacyFiles));

    // Bass.xml exists in the target folder: the framework's free sibling name, and the patch named after it.
    const auto bass = metadataOf(rig.user().getChildFile("Bass(2).xml"));
    EXPECT_EQ(bass[PatchIds::name].toString(), "Bass(2)");
    EXPECT_EQ(bass[PatchIds::collection].toString(), "Legacy");
    // The patch that was there first keeps its file and its collection, so the import did not
    // overwrite it.
    EXPECT_EQ(metadataOf(rig.user().getChildFile("Bass.xml"))[PatchIds::collection].toString(), "Basses");

    // "Lead" is taken in the library but Lead.xml is free in the target folder: the file keeps the name,
    // the patch gets the first free number.
    EXPECT_EQ(metadataOf(rig.user().getChildFile("Lead.xml"))[PatchIds::name].toString(), "Lead (1)");
    // Works on a sorted copy, since the order of entries in the library is not what is tested
    // here.
    auto names = patchtest::entryNames(manager.libraryDatabase.libraryTree);
    names.sort(false);
    EXPECT_EQ(names, (juce::StringArray{"Bass", "Bass(2)", "Lead", "Lead (1)"}));
}

TEST_F(LegacyImport, NamesAreUniqueAcrossTheLibraryAndTheImportItself)
{
    // The bank itself carries "Pad (1)", the very name a second "Pad" would be numbered to. A free
    // name therefore has to be sought among the library's names and those this import has already
    // given out.
    std::vector<legacytest::Bytes> images;
    for (const auto* name : {"Pad", "Pad (1)", "Pad", "Pad"})
        images.push_back(legacytest::imageOf(legacytest::makeProgram(name)));
    legacytest::writeBank(rig.factory().getChildFile("Pads.pbk"), images);
    pmtest::writePatch(rig.factory(), {"Pad"});
    auto& manager = rig.start();

    manager.importLegacyPatches(nullptr, rig.user().getFullPathName(),
                                LegacyImportJob::of(manager.libraryDatabase.legacyFiles));

    const auto& library = manager.libraryDatabase.libraryTree;
    // Four imported programs and the existing "Pad" make five; a patch lost to an overwritten file
    // would lower the count.
    EXPECT_EQ(library.getNumChildren(), 5);
    EXPECT_TRUE(manager.libraryDatabase.duplicateFiles.empty());
    std::set<juce::String> names;
    // insert() reports false in second when the name is already in the set, so the first repeated
    // name fails and is printed.
    for (const auto& entry : library)
        EXPECT_TRUE(names.insert(entry[PatchIds::name].toString()).second)
            << entry[PatchIds::name].toString();
}

TEST_F(LegacyImport, StoppingKeepsWhatWasWrittenAndTheWholeLibrary)
{
    legacytest::writeBank(rig.factory().getChildFile("Strings.pbk"), legacytest::regularBank());
    // This file sorts after Strings.pbk, so the import stops inside the bank and must not go on to
    // the next file.
    legacytest::writePreset(rig.factory().getChildFile("Zither.aupreset"),
                            legacytest::presetText(legacytest::imageOf(legacytest::makeProgram("L"))));
    pmtest::writePatch(rig.factory(), {"Glass Pad"});
    pmtest::writePatch(rig.user(), {"Warm Keys"});
    auto& manager = rig.start();

    LegacyImportRecordingTask task;
    // The stop is requested once the tenth program has reported its progress, so ten are complete
    // and the eleventh is not begun.
    task.stopAfter = 10;
    manager.importLegacyPatches(&task, rig.user().getFullPathName(),
                                LegacyImportJob::of(manager.libraryDatabase.legacyFiles));

    EXPECT_EQ(xmlNamesIn(rig.user()).size(), 11); // ten programs beside "Warm Keys"
    EXPECT_FALSE((rig.user().getChildFile("Program 11.xml")).exists());
    EXPECT_FALSE((rig.user().getChildFile("Zither.xml")).exists());

    // The closing scan was not cut short by the stop request.
    const auto names = patchtest::entryNames(manager.libraryDatabase.libraryTree);
    // Ten converted programs plus "Glass Pad" and "Warm Keys", which lie in different folders, so
    // both folders were scanned to the end.
    EXPECT_EQ(names.size(), 12);
    EXPECT_TRUE(names.contains("Glass Pad"));
    EXPECT_TRUE(names.contains("Warm Keys"));
    EXPECT_TRUE(names.contains("Program 10"));
}

TEST_F(LegacyImport, WithoutATargetFolderPatchesGoToTheUserFolder)
{
    legacytest::writePreset(rig.factory().getChildFile("Bass.aupreset"),
                            legacytest::presetText(legacytest::imageOf(legacytest::makeProgram("B"))));
    auto& manager = rig.start();

    manager.importLegacyPatches(nullptr, {}, LegacyImportJob::of(manager.libraryDatabase.legacyFiles));
    EXPECT_TRUE((rig.user().getChildFile("Bass.xml")).existsAsFile());

    // A relative folder names no place: nothing is written anywhere.
    auto before = filesBelow(rig.root.get());
    manager.importLegacyPatches(nullptr, "relative/folder",
                                LegacyImportJob::of(manager.libraryDatabase.legacyFiles));
    auto after = filesBelow(rig.root.get());
    // The library cache may be written by either call and is no patch, so it is left out of both
    // sets.
    after.erase(rig.cacheFile().getFullPathName());
    before.erase(rig.cacheFile().getFullPathName());
    EXPECT_EQ(after, before);
}

TEST_F(LegacyImport, AHostileBankConvertsWhatItCanAndWritesOnlyIntoTheTargetFolder)
{
    using legacytest::Section;
    // Indices 1 to 14 are overwritten below. Index 0 and 15 to 63 stay good, so there are
    // convertible programs on both sides of the broken ones.
    auto images = legacytest::regularBank("Good");
    auto withSections = [](const std::string& name, std::vector<Section> sections)
    { return legacytest::imageOf(legacytest::makeProgram(name, 0, std::move(sections))); };
    const Section piid{"PIID", legacytest::bytesOf("KWXE")};

    // Chunks whose sections would stand still, go backwards or wrap.
    images[1] = withSections("Minus Eight", {piid, {"ABCD", {}, -8}});
    // A size of -16 outweighs the eight bytes of tag and size field and would move a reader eight
    // bytes back, to before the chunk as this section comes first.
    images[2] = withSections("Minus Sixteen", {{"ABCD", {}, -16}, piid});
    images[3] = withSections("Huge", {piid, {"ABCD", {}, 0x7ffffff0}});
    // As a signed number 0xfffffff8 is -8 again, but here under the tag MISC and ahead of PIID, so
    // a reader meets it before it has found the identifier.
    images[4] = withSections("Wrap", {{"MISC", {}, static_cast<std::int32_t>(0xfffffff8u)}, piid});
    // Header fields that leave the image.
    images[5] = legacytest::imageOf(legacytest::makeProgram("Count"));
    // The offsets follow the image header: name field length at 4, parameter count at 6, both two
    // bytes, and chunk size at 8 in four bytes.
    legacytest::setHeaderField(images[5], 6, -8, 2);
    images[6] = legacytest::imageOf(legacytest::makeProgram("Chunk"));
    legacytest::setHeaderField(images[6], 8, 0x7fffffff, 4);
    images[7] = legacytest::imageOf(legacytest::makeProgram("Name Field"));
    legacytest::setHeaderField(images[7], 4, -64, 2);
    // Names that are no file names.
    images[8] = legacytest::imageOf(legacytest::makeProgram("../x", 8));
    // An empty name, like the ".." at index 11, leaves nothing usable for a file name. The bank's
    // name and the program's position counted from 1 replace it, so index 9 becomes "Hostile 10".
    images[9] = legacytest::imageOf(legacytest::makeProgram("", 9));
    images[10] = legacytest::imageOf(legacytest::makeProgram("a/b", 10));
    images[11] = legacytest::imageOf(legacytest::makeProgram("..", 11));
    images[12] = legacytest::imageOf(legacytest::makeProgram("..\\..\\evil", 12));
    images[13] = legacytest::imageOf(legacytest::makeProgram("/abs/path", 13));
    // Values no parameter can hold.
    auto wild = legacytest::makeProgram("Wild", 14);
    // Positions 494 and 509 belong to VCFFreq and VCFResonance. One value each is not a number,
    // above the range and below it, to be checked after loading.
    wild.setParameter(494, std::numeric_limits<float>::quiet_NaN());
    wild.setParameter(509, std::numeric_limits<float>::infinity());
    wild.setParameter(524, -3.0f);
    images[14] = legacytest::imageOf(wild);
    legacytest::writeBank(rig.factory().getChildFile("Hostile.pbk"), images);

    auto& manager = rig.start();
    // A bank with broken programs is still offered as a whole; they are dealt with one by one
    // during the import.
    ASSERT_EQ(manager.libraryDatabase.legacyFiles.size(), 1u);
    const auto before = filesBelow(rig.root.get());

    // The folder does not exist yet, so the import has to create it.
    const auto target = rig.user().getChildFile("Imported");
    manager.importLegacyPatches(nullptr, target.getFullPathName(),
                                LegacyImportJob::of(manager.libraryDatabase.legacyFiles));

    // Everything new lies in the target folder, apart from the library cache and its lock; no temporary file
    // is left.
    auto added = filesBelow(rig.root.get());
    for (const auto& path : before)
        added.erase(path);
    added.erase(rig.cacheFile().getFullPathName());
    added.erase(LibraryLock::lockFileOf(rig.cacheFile()).getFullPathName());
    for (const auto& path : added)
    {
        EXPECT_EQ(juce::File(path).getParentDirectory(), target) << path;
        EXPECT_TRUE(juce::File(path).hasFileExtension(".xml")) << path;
    }

    // The 7 broken programs are skipped, the other 57 converted.
    EXPECT_EQ(added.size(), 57u);
    const auto names = xmlNamesIn(target);
    // Separators become underscores and leading dots go: "../x" gives "_x" and "..\..\evil" gives
    // "_.._evil". "Good 64.xml" shows that the conversion reached the bank's last program.
    for (const auto* expected : {"_x.xml", "Hostile 10.xml", "a_b.xml", "Hostile 12.xml", "_.._evil.xml",
                                 "_abs_path.xml", "Wild.xml", "Good 64.xml"})
        EXPECT_TRUE(names.contains(expected)) << expected;
    // Only the file name is cleaned; the patch itself keeps the name stored in the program.
    EXPECT_EQ(metadataOf(target.getChildFile("_x.xml"))[PatchIds::name].toString(), "../x");
    EXPECT_EQ(metadataOf(target.getChildFile("Hostile 10.xml"))[PatchIds::name].toString(), "Hostile 10");

    // Imported patches are in the library once the target folder is one of its folders; loading the
    // wild one leaves every parameter finite and normalised.
    manager.loadPatchFile((target.getChildFile("Wild.xml")).getFullPathName());
    // The value that is not a number is only held to the range here, while the two below have a
    // definite result: infinity becomes 1 and -3 becomes 0.
    for (const auto* id : {"VCFFreq", "VCFResonance", "HPFCutoff"})
    {
        const auto value = rig.value(id);
        EXPECT_TRUE(std::isfinite(value) && value >= 0.0f && value <= 1.0f) << id << " " << value;
    }
    EXPECT_NEAR(rig.value("VCFResonance"), 1.0f, 1e-6f);
    EXPECT_NEAR(rig.value("HPFCutoff"), 0.0f, 1e-6f);
}
