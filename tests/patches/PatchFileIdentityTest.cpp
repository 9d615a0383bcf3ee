#include "patches/FileReadWatch.h"
#include "patches/PatchManagerRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>

// Two instances of the plug-in in one project share one library: each knows the files as it last read
// them. No save, rename or delete may touch a file on that knowledge once the file holds another patch.
namespace
{
juce::ValueTree identityForm(const juce::String& name)
{
    juce::ValueTree form{"SaveForm"};
    form.setProperty(PatchIds::name, name, nullptr);
    form.setProperty(PatchIds::author, "Tester", nullptr);
    form.setProperty(PatchIds::collection, "Pads", nullptr);
    return form;
}

juce::ValueTree identityEntry(TKJuce_UniversalPatchManager& manager, const juce::String& name)
{
    return manager.libraryDatabase.libraryTree.getChildWithProperty(PatchIds::name, name).createCopy();
}

// The rig's user folder holds "Lead" (and "Bass"); instance A is the rig's manager, B another one started
// from the cache A wrote; both trash into a folder of the test's own. B plays "Lead". Then A deletes "Lead"
// and saves a new sound as "Lead.", whose name cleans to the same file: Lead.xml now holds A's patch, which
// B still takes for its "Lead".
struct LeadTakenOver
{
    LeadTakenOver()
    {
        pmtest::writePatch(pmtest::PatchManagerRig::user(), {"Lead", "Pads", {{"VCFResonance", 0.8}}});
        pmtest::writePatch(pmtest::PatchManagerRig::user(), {"Bass", "Pads", {{"VCFResonance", 0.2}}});
        rig.start();
        // B knows the library as its own process read it.
        b = std::make_unique<pmtest::OtherInstance>(rig, pmtest::InstanceIn::anotherProcess);
        for (auto* manager : {rig.manager.get(), b->manager.get()})
            manager->libraryDatabase.moveFileToTrash = patchtest::trashInto(trash());

        (*b)->libraryDatabase.selectPatch("Lead", true);
        EXPECT_EQ(juce::File((*b)->currentPatchPath), lead());

        EXPECT_TRUE(a().libraryDatabase.deletePatch("Lead"));
        rig.parameter("VCFResonance").setValueNotifyingHost(0.25f);
        EXPECT_TRUE(a().savePatch(identityForm("Lead."), pmtest::PatchManagerRig::user().getFullPathName()));
        EXPECT_EQ(PatchFileIO::readPatchTree(lead()).getChildWithName(PatchIds::metadata)[PatchIds::name],
                  juce::var("Lead."));
        aPatch = patchtest::fileBytes(lead());
        b->parameter("VCFResonance").setValueNotifyingHost(0.5f);
    }

    Zorvan_PatchManager& a() { return *rig.manager; }
    static juce::File lead() { return pmtest::PatchManagerRig::user().getChildFile("Lead.xml"); }
    juce::File trash() const { return rig.root / "Trash"; }

    // A's patch is whole where it was, nothing appeared beside it, and only the deleted "Lead" is in the
    // trash.
    void expectAsPatchUntouched(const juce::String& after)
    {
        EXPECT_TRUE(patchtest::fileBytes(lead()) == aPatch) << after << ": A's patch was overwritten";
        EXPECT_EQ(patchtest::namesIn(pmtest::PatchManagerRig::user()),
                  (juce::StringArray{"Bass.xml", "Lead.xml"}))
            << after;
        EXPECT_EQ(patchtest::namesIn(trash()), juce::StringArray{"Lead.xml"}) << after;
    }

    pmtest::PatchManagerRig rig;
    std::unique_ptr<pmtest::OtherInstance> b;
    juce::MemoryBlock aPatch;
};
} // namespace

// Case: B's quick save of "Lead" after A put "Lead." into Lead.xml; and the same in one instance, where a
// collection import writes "Lead." into the file of the playing patch the user deleted.
TEST(PatchFileIdentity, AQuickSaveNeverOverwritesAPatchThatTookThePlayingPatchsFile)
{
    {
        LeadTakenOver f;
        const auto result = (*f.b)->overwritePatchFile(identityForm("Lead"), f.lead());
        EXPECT_FALSE(result);
        EXPECT_TRUE(result.describe("Lead").contains("changed on disk")) << result.describe("Lead");
        f.expectAsPatchUntouched("B's quick save");
        EXPECT_EQ((*f.b)->getCurrentPatchName(), "Lead");
    }
    {
        pmtest::PatchManagerRig rig;
        const auto lead = pmtest::writePatch(rig.user(), {"Lead", "Pads", {{"VCFResonance", 0.8}}});
        auto& manager = rig.start();
        manager.libraryDatabase.moveFileToTrash = patchtest::trashInto(rig.root / "Trash");
        manager.libraryDatabase.selectPatch("Lead", true);
        ASSERT_TRUE(manager.libraryDatabase.deletePatch("Lead"));
        // What the collection import writes for a patch named "Lead.".
        ASSERT_TRUE(PatchFileIO::writePatchFile(pmtest::makePatch({"Lead.", "Imported"}), lead));
        const auto imported = patchtest::fileBytes(lead);

        EXPECT_FALSE(manager.overwritePatchFile(identityForm("Lead"), lead));
        EXPECT_TRUE(patchtest::fileBytes(lead) == imported) << "the imported patch was overwritten";
    }
}

// Case: B's out-of-date entry of "Lead" names the file that now holds A's "Lead.": renaming B's collection
// (which rewrites each of its patches), renaming the patch, deleting it, and saving over it leave A's patch
// alone; the other patches of the collection are renamed as before.
TEST(PatchFileIdentity, AnOutOfDateEntryNeitherRewritesMovesNorTrashesAnotherPatch)
{
    LeadTakenOver f;
    auto& b = *f.b;
    const auto user = pmtest::PatchManagerRig::user();

    auto renamedCollection = identityEntry(*b, "Lead");
    renamedCollection.setProperty(PatchIds::collection, "Keys", nullptr);
    const auto rewrite = b->rewritePatchMetadata(renamedCollection);
    EXPECT_FALSE(rewrite);
    EXPECT_TRUE(rewrite.describe("Lead").contains("changed on disk")) << rewrite.describe("Lead");
    f.expectAsPatchUntouched("B's collection rename");

    auto bass = identityEntry(*b, "Bass");
    bass.setProperty(PatchIds::collection, "Keys", nullptr);
    EXPECT_TRUE(b->rewritePatchMetadata(bass));
    EXPECT_EQ(PatchFileIO::readPatchTree(user.getChildFile("Bass.xml"))
                  .getChildWithName(PatchIds::metadata)[PatchIds::collection],
              juce::var("Keys"));
    const auto bassBytes = patchtest::fileBytes(user.getChildFile("Bass.xml"));

    auto renamed = identityEntry(*b, "Lead");
    renamed.setProperty(PatchIds::name, "Lead Two", nullptr);
    EXPECT_FALSE(b->updatePatchMetadata(renamed, user.getFullPathName()));
    f.expectAsPatchUntouched("B's rename");

    EXPECT_FALSE(b->libraryDatabase.deletePatch("Lead"));
    f.expectAsPatchUntouched("B's delete");
    EXPECT_TRUE(b->libraryDatabase.deletePatches({"Lead"}).isEmpty());
    f.expectAsPatchUntouched("B's delete of the collection");
    EXPECT_TRUE(b->libraryDatabase.hasEntryNamed("Lead"))
        << "the entry stays until the library is read again";

    // B saves its sound as "Lead.": the name A's patch has, but B's library knows another patch there.
    EXPECT_FALSE(b->savePatch(identityForm("Lead."), user.getFullPathName()));
    f.expectAsPatchUntouched("B's save");
    EXPECT_TRUE(patchtest::fileBytes(user.getChildFile("Bass.xml")) == bassBytes);

    // Read again, B knows A's patch and may work on it.
    b->rescanLibrary(nullptr);
    auto again = identityEntry(*b, "Lead.");
    again.setProperty(PatchIds::collection, "Keys", nullptr);
    EXPECT_TRUE(b->rewritePatchMetadata(again));
    EXPECT_EQ(PatchFileIO::readPatchTree(f.lead()).getChildWithName(PatchIds::metadata)[PatchIds::collection],
              juce::var("Keys"));
}

// What an instance changes itself, or what merely marks a patch, never makes a file "changed on disk": a
// quick save after the instance rewrote the playing patch's collection or renamed it, after another
// instance flagged it a favourite or gave it an alpha value, a save over its own patch twice in a row, and
// a delete after a quick save all go through.
TEST(PatchFileIdentity, AnInstancesOwnEditsAndAnyonesFlagsKeepItsSavesAndDeletesWorking)
{
    pmtest::PatchManagerRig rig;
    const auto user = rig.user();
    pmtest::writePatch(user, {"Lead", "Pads", {{"VCFResonance", 0.8}}});
    pmtest::writePatch(user, {"Bass", "Pads", {{"VCFResonance", 0.2}}});
    auto& manager = rig.start();
    auto& database = manager.libraryDatabase;
    database.moveFileToTrash = patchtest::trashInto(rig.root / "Trash");
    database.selectPatch("Lead", true);
    const auto resonance = [](const juce::File& file)
    {
        return static_cast<double>(PatchFileIO::readPatchTree(file)
                                       .getChildWithName(PatchIds::parameter_data)
                                       .getChildWithProperty(PatchIds::id, "VCFResonance")[PatchIds::value]);
    };

    // The collection renamed, as the browser's rename does: the file first, then the library's entry.
    auto moved = identityEntry(manager, "Lead");
    moved.setProperty(PatchIds::collection, "Keys", nullptr);
    ASSERT_TRUE(manager.rewritePatchMetadata(moved));
    database.libraryTree.getChildWithProperty(PatchIds::name, "Lead")
        .setProperty(PatchIds::collection, "Keys", nullptr);
    EXPECT_EQ(manager.currentMetadata[PatchIds::collection], juce::var("Keys"));
    rig.parameter("VCFResonance").setValueNotifyingHost(0.3f);
    auto form = identityForm("Lead");
    form.setProperty(PatchIds::collection, "Keys", nullptr);
    ASSERT_TRUE(manager.overwritePatchFile(form, user.getChildFile("Lead.xml")));
    EXPECT_NEAR(resonance(user.getChildFile("Lead.xml")), 0.3, 1e-4);

    // Renamed: known by its new file and name.
    auto renamed = identityEntry(manager, "Lead");
    renamed.setProperty(PatchIds::name, "Lead Two", nullptr);
    ASSERT_TRUE(manager.updatePatchMetadata(renamed, user.getFullPathName()));
    const auto leadTwo = user.getChildFile("Lead Two.xml");
    EXPECT_EQ(juce::File(manager.currentPatchPath), leadTwo);
    EXPECT_EQ(manager.getCurrentPatchName(), "Lead Two");
    rig.parameter("VCFResonance").setValueNotifyingHost(0.4f);
    form.setProperty(PatchIds::name, "Lead Two", nullptr);
    ASSERT_TRUE(manager.overwritePatchFile(form, leadTwo));
    EXPECT_NEAR(resonance(leadTwo), 0.4, 1e-4);

    // Another instance marks it: a favourite and an alpha value are no other patch.
    {
        pmtest::OtherInstance other(rig);
        other->rescanLibrary(nullptr);
        auto patch = PatchFileIO::readPatchTree(leadTwo);
        patch.getChildWithName(PatchIds::metadata).setProperty(PatchIds::favourite, true, nullptr);
        patch.getChildWithName(PatchIds::metadata).setProperty(PatchIds::alpha, 3, nullptr);
        ASSERT_TRUE(PatchFileIO::writePatchFile(patch, leadTwo));
    }
    rig.parameter("VCFResonance").setValueNotifyingHost(0.5f);
    ASSERT_TRUE(manager.overwritePatchFile(form, leadTwo));
    EXPECT_NEAR(resonance(leadTwo), 0.5, 1e-4);

    // Saved over its own file under its own name, twice; then deleted.
    for (const auto value : {0.6f, 0.7f})
    {
        rig.parameter("VCFResonance").setValueNotifyingHost(value);
        ASSERT_TRUE(manager.savePatch(form, user.getFullPathName())) << value;
        EXPECT_NEAR(resonance(leadTwo), value, 1e-4);
    }
    EXPECT_TRUE(database.deletePatch("Lead Two"));
    EXPECT_FALSE(leadTwo.exists());
    EXPECT_TRUE(database.deletePatch("Bass"));
}

// Case: a collection deleted by an instance that started from the cache another wrote, and by the one that
// scanned: a delete looks at each file and reads again only the files written since the library read them,
// not every patch of the collection; of those it trashes the one that still holds its patch (another sound
// saved into it) and leaves the one that holds another patch now.
TEST(PatchFileIdentity, ADeleteReadsOnlyTheFilesWrittenSinceTheLibraryReadThem)
{
    pmtest::PatchManagerRig rig;
    const auto user = pmtest::PatchManagerRig::user();
    juce::StringArray first, second;
    for (int i = 0; i < 20; ++i)
    {
        const auto name = "Doomed " + juce::String(i);
        (i < 10 ? first : second).add(name);
        pmtest::writePatch(user, {name, "Doomed", {{"VCFResonance", 0.1}}});
    }
    // A file read within a tick of the file system's clock after it was written could be written again in
    // that tick unseen: only reads made after that count as knowing the file.
    const auto written = juce::Time::getMillisecondCounterHiRes();
    while (juce::Time::getMillisecondCounterHiRes() < written + 50)
        juce::Thread::yield();
    auto& a = rig.start();
    pmtest::OtherInstance b(rig);
    for (auto* manager : {rig.manager.get(), b.manager.get()})
        manager->libraryDatabase.moveFileToTrash = patchtest::trashInto(rig.root / "Trash");

    // Written since by another: a new sound of "Doomed 3", another patch in the file of "Doomed 5".
    pmtest::writePatch(user, {"Doomed 3", "Doomed", {{"VCFResonance", 0.9}}});
    ASSERT_TRUE(PatchFileIO::writePatchFile(pmtest::makePatch({"Other", "Doomed"}),
                                            user.getChildFile("Doomed 5.xml")));

    patchtest::FileReadWatch watch{user};
    juce::StringArray changed;
    EXPECT_TRUE(b->libraryDatabase.deletePatches(first, &changed).isEmpty());
    auto read = watch.takeReadFiles();
    read.sort(false);
    EXPECT_EQ(read, (juce::StringArray{"Doomed 3.xml", "Doomed 5.xml"})) << "B read what nobody wrote since";
    EXPECT_EQ(changed, juce::StringArray{"Doomed 5"});
    EXPECT_FALSE(user.getChildFile("Doomed 3.xml").exists());
    EXPECT_TRUE(user.getChildFile("Doomed 5.xml").exists());

    EXPECT_TRUE(a.libraryDatabase.deletePatches(second).isEmpty());
    EXPECT_TRUE(watch.takeReadFiles().isEmpty()) << "A read what nobody wrote since";
    for (const auto& name : second)
        EXPECT_FALSE(a.libraryDatabase.hasEntryNamed(name)) << name;
}

// The collection rename rewrites files on a task thread, which asks the library's records of them while
// the message thread goes on selecting, flagging and rescanning: each rewrite of a file that still holds its
// patch goes through, and nothing races (the thread sanitizer's run).
TEST(PatchFileIdentityConcurrency, ATaskThreadReadsTheLibrarysRecordsWhileTheMessageThreadChangesThem)
{
    pmtest::PatchManagerRig rig{test::memoryTempBase()};
    juce::StringArray names;
    for (int i = 0; i < 5; ++i)
    {
        names.add("Patch " + juce::String(i));
        pmtest::writePatch(rig.user(), {names[i], "Pads"});
    }
    auto& manager = rig.start();
    auto& database = manager.libraryDatabase;
    database.selectPatch(names[0], true);

    // What the task rewrites: copies taken on the message thread, as the rename takes them.
    juce::Array<juce::ValueTree> entries;
    for (const auto& name : names)
        entries.add(identityEntry(manager, name));

    std::atomic<bool> done{false};
    std::atomic<int> written{0}, refused{0};
    std::thread task(
        [&]
        {
            for (int round = 0; round < 10; ++round)
                for (const auto& entry : entries)
                    ++(manager.rewritePatchMetadata(entry) ? written : refused);
            done = true;
        });
    for (int i = 0; !done; ++i)
    {
        database.selectPatch(names[i % names.size()], true);
        if (auto entry =
                database.libraryTree.getChildWithProperty(PatchIds::name, names[(i + 2) % names.size()]);
            entry.isValid())
            entry.setProperty(PatchIds::favourite, i % 2, nullptr);
        if (i % 7 == 0)
            manager.rescanLibrary(nullptr);
        test::pumpMessages(1);
    }
    task.join();
    test::pumpMessages(20);

    EXPECT_EQ(written.load(), 50);
    EXPECT_EQ(refused.load(), 0);
    EXPECT_EQ(patchtest::entryNames(database.libraryTree).size(), names.size());
}

namespace
{
// Acts out a file system that keeps whole seconds, for a scope.
struct WholeSecondTimes
{
    WholeSecondTimes() { PatchFileStamp::setTimeResolutionForTests(1'000'000'000); }
    ~WholeSecondTimes() { PatchFileStamp::setTimeResolutionForTests(1); }
};

// Another program's write into the file itself (same inode), leaving its modification time as it was.
void rewriteInPlaceKeepingTime(const juce::File& file, const juce::MemoryBlock& bytes)
{
    struct stat before
    {
    };
    ASSERT_EQ(::stat(file.getFullPathName().toRawUTF8(), &before), 0);
    {
        std::ofstream out(file.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc);
        out.write(static_cast<const char*>(bytes.getData()), static_cast<std::streamsize>(bytes.getSize()));
    }
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.getFullPathName().toRawUTF8(), times, 0), 0);
    struct stat after
    {
    };
    ASSERT_EQ(::stat(file.getFullPathName().toRawUTF8(), &after), 0);
    ASSERT_EQ(after.st_ino, before.st_ino);
    ASSERT_EQ(after.st_size, before.st_size);
}
} // namespace

// On a file system that keeps whole seconds, another program writes a patch of the same size into the file
// of the patch the user deletes, in the same second in which the library read it, and puts its time back:
// size, inode and times all stay as they were. The delete reads the file, finds another patch, and trashes
// nothing; a file that still holds the chosen patch is trashed.
TEST(PatchFileIdentity, OnAWholeSecondFileSystemADeleteTrashesNoPatchWrittenInTheSameSecond)
{
    const WholeSecondTimes wholeSeconds;
    pmtest::PatchManagerRig rig;
    auto& a = rig.start();
    a.libraryDatabase.moveFileToTrash = patchtest::trashInto(rig.root / "Trash");
    const auto user = pmtest::PatchManagerRig::user();

    bool acted = false;
    for (int attempt = 0; attempt < 5 && !acted; ++attempt)
    {
        // Begins early in a second, so that the read and the other write share it.
        while (juce::Time::getCurrentTime().toMilliseconds() % 1000 > 300)
            juce::Thread::yield();
        const auto started = juce::Time::getCurrentTime().toMilliseconds();
        const auto pad = pmtest::writePatch(user, {"Pad " + juce::String(attempt), "Pads"});
        ASSERT_TRUE(a.libraryDatabase.addSavedPatchFile(pad));
        rewriteInPlaceKeepingTime(
            pad, PatchFileIO::toFileContent(pmtest::makePatch({"Pod " + juce::String(attempt), "Pads"})));
        juce::StringArray changed;
        const bool deleted = a.libraryDatabase.deletePatch("Pad " + juce::String(attempt), &changed);
        acted = started / 1000 == juce::Time::getCurrentTime().toMilliseconds() / 1000;
        EXPECT_FALSE(deleted);
        EXPECT_EQ(changed, juce::StringArray{"Pad " + juce::String(attempt)});
        EXPECT_TRUE(pad.existsAsFile());
        EXPECT_EQ(PatchFileIO::readPatchTree(pad).getChildWithName(PatchIds::metadata)[PatchIds::name],
                  juce::var("Pod " + juce::String(attempt)));
    }
    EXPECT_TRUE(acted) << "no attempt stayed within one second";
    EXPECT_TRUE(patchtest::namesIn(rig.root / "Trash").isEmpty());

    const auto keep = pmtest::writePatch(user, {"Keep", "Pads"});
    ASSERT_TRUE(a.libraryDatabase.addSavedPatchFile(keep));
    EXPECT_TRUE(a.libraryDatabase.deletePatch("Keep"));
    EXPECT_EQ(patchtest::namesIn(rig.root / "Trash"), juce::StringArray{"Keep.xml"});
}

// A knows "Lead" and "Bass" of the collection "Pads" and plays "Bass". Another instance or program marks
// "Bass" a favourite and renames its first macro in its file: A's quick save of "Bass" writes its sound and
// keeps the mark and the other's macro name, which A's form shows as it was filled; a macro name the user
// typed into the form is written. The other renames the macro again: A's rename of the collection, which
// rewrites both files from its picture of them, keeps the mark and that macro name.
TEST(PatchFileIdentity, ARewriteKeepsTheFieldsItDidNotChangeAsTheFileHoldsThemNow)
{
    pmtest::PatchManagerRig rig;
    const auto user = pmtest::PatchManagerRig::user();
    const auto lead = pmtest::writePatch(user, {"Lead", "Pads", {{"VCFResonance", 0.3}}});
    const auto bass = pmtest::writePatch(user, {"Bass", "Pads", {{"VCFResonance", 0.2}}});
    auto& a = rig.start();
    a.libraryDatabase.selectPatch("Bass", true);

    const auto otherWrites = [&bass](bool mark, const juce::String& macroName)
    {
        auto patch = PatchFileIO::readPatchTree(bass);
        if (mark)
            patch.getChildWithName(PatchIds::metadata).setProperty(PatchIds::favourite, true, nullptr);
        patch.getChildWithName(PatchIds::macro_data)
            .getChildWithName("macro1")
            .setProperty(PatchIds::name, macroName, nullptr);
        ASSERT_TRUE(PatchFileIO::writePatchFile(patch, bass));
    };
    const auto held = [](const juce::File& file)
    {
        const auto p = PatchFileIO::readPatchTree(file);
        const auto metadata = p.getChildWithName(PatchIds::metadata);
        return metadata[PatchIds::collection].toString() + "|" + metadata[PatchIds::favourite].toString() +
               "|" +
               p.getChildWithName(PatchIds::macro_data).getChildWithName("macro1")[PatchIds::name].toString();
    };

    otherWrites(true, "Sweep");
    // The save form as A shows the patch it plays: no mark, its own macro name.
    juce::ValueTree form{"SaveForm",
                         {{PatchIds::name, "Bass"},
                          {PatchIds::author, "Tester"},
                          {PatchIds::collection, "Pads"},
                          {PatchIds::macro_label1, "Bass M1"}}};
    ASSERT_TRUE(a.overwritePatchFile(form, bass, true));
    EXPECT_EQ(held(bass), "Pads|1|Sweep");
    // The same with the form's record of how it was filled, and after the user typed a name there.
    form.appendChild({PatchIds::formAsFilled, {{PatchIds::macro_label1, "Bass M1"}}}, nullptr);
    otherWrites(false, "Sweep 1");
    ASSERT_TRUE(a.overwritePatchFile(form, bass, true));
    EXPECT_EQ(held(bass), "Pads|1|Sweep 1");
    form.setProperty(PatchIds::macro_label1, "Typed", nullptr);
    ASSERT_TRUE(a.overwritePatchFile(form, bass, true));
    EXPECT_EQ(held(bass), "Pads|1|Typed");

    otherWrites(false, "Sweep 2");
    const auto library = a.libraryDatabase.libraryTree.createCopy();
    for (auto entry : library)
    {
        entry.setProperty(PatchIds::collection, "Soft", nullptr);
        EXPECT_TRUE(a.rewritePatchMetadata(entry)) << entry[PatchIds::name].toString();
    }
    EXPECT_EQ(held(bass), "Soft|1|Sweep 2");
    EXPECT_EQ(held(lead), "Soft|0|Lead M1");
}
