#include "TestHelpers.h"
#include "patches/AtomicFileWriter.h"
#include "patches/PatchManagerRig.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace
{
struct HeardFailures : TKJuce_UPB_MDL_Manager::Listener
{
    void cacheNotWritten(const juce::String& reason) override { reasons.add(reason); }
    juce::StringArray reasons;
};
} // namespace

// The disk under the cache is full while a patch is saved and another marked: both reach their files, the
// failed cache write is said with its file and the system's reason, and the next start, from the old cache,
// lists both as the files hold them.
TEST(LibraryCacheFullDisk, AFailedWriteIsSaidAndTheNextStartListsWhatTheCacheLacks)
{
    pmtest::PatchManagerRig rig{test::memoryTempBase()};
    for (const auto* name : {"P0", "P1"})
        patchtest::writePatch(rig.user().getChildFile(juce::String(name) + ".xml"), {name, "C"});
    auto& manager = rig.start();
    manager.libraryDatabase.waitForCacheWrites();
    ASSERT_TRUE(rig.cacheFile().existsAsFile());
    const auto cacheBefore = rig.cacheFile().loadFileAsString();

    HeardFailures heard;
    manager.libraryDatabase.addListener(&heard);
    const auto cache = rig.cacheFile();
    AtomicFileWriter::setFaultForTests([cache](const juce::File& target)
                                       { return target == cache ? ENOSPC : 0; });

    juce::ValueTree form{"SaveForm", {{PatchIds::name, "New"}, {PatchIds::collection, "C"}}};
    ASSERT_TRUE(manager.savePatch(form, rig.user().getFullPathName()));
    auto entry = manager.libraryDatabase.libraryTree.getChildWithProperty(PatchIds::name, "P1").createCopy();
    entry.setProperty(PatchIds::favourite, true, nullptr);
    ASSERT_TRUE(manager.rewritePatchMetadata(entry));
    manager.libraryDatabase.saveLibraryCacheInBackground();
    manager.libraryDatabase.waitForCacheWrites();

    ASSERT_TRUE(test::pumpUntil([&] { return !heard.reasons.isEmpty(); }));
    EXPECT_TRUE(heard.reasons[0].contains(std::strerror(ENOSPC))) << heard.reasons[0];
    EXPECT_TRUE(heard.reasons[0].contains(cache.getFileName())) << heard.reasons[0];
    AtomicFileWriter::setFaultForTests(nullptr);
    manager.libraryDatabase.removeListener(&heard);
    EXPECT_EQ(rig.cacheFile().loadFileAsString(), cacheBefore);

    // Another process starts from the old cache.
    pmtest::OtherInstance next(rig, pmtest::InstanceIn::anotherProcess);
    const auto& listed = next->libraryDatabase.libraryTree;
    EXPECT_TRUE(listed.getChildWithProperty(PatchIds::name, "New").isValid());
    EXPECT_TRUE(static_cast<bool>(listed.getChildWithProperty(PatchIds::name, "P1")[PatchIds::favourite]));
    EXPECT_EQ(listed.getNumChildren(), 3);
}
