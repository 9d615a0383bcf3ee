#include "TestHelpers.h"
#include "PostedMessages.h"
#include "patches/PatchFileIO.h"
#include "patches/PatchIdentifiers.h"
#include "patches/PatchManagerRig.h"
#include "platform/FakeFileServices.h"

#include <gtest/gtest.h>

#include <optional>

// A save asks before it replaces a sound that another instance, process or program wrote into the file since
// this instance read it, and only then: whoever wrote the file last, for a save under a name (what Save and
// Save as write) and for a quick save of the patch playing.
namespace
{
double replaceQuestionSound(const juce::File& file)
{
    return static_cast<double>(PatchFileIO::readPatchTree(file)
                                   .getChildWithName(PatchIds::parameter_data)
                                   .getChildWithProperty(PatchIds::id, "VCFResonance")[PatchIds::value]);
}

juce::ValueTree replaceQuestionForm(const juce::String& name)
{
    // The metadata the patch was written with: each save is the same patch with another sound.
    return juce::ValueTree{
        "SaveForm", {{PatchIds::name, name}, {PatchIds::author, "Tester"}, {PatchIds::collection, "Pads"}}};
}
} // namespace

TEST(ReplaceQuestion, ComesExactlyWhenAnotherInstanceProcessOrProgramWroteTheFile)
{
    enum class Writer
    {
        nobody,
        nobodyReadAgain,
        thisInstance,
        instanceHere,
        instanceElsewhere,
        program
    };
    enum class Save
    {
        underTheName,
        quickSave
    };
    const struct
    {
        const char* what;
        Writer writer;
        bool asked;
    } writers[] = {
        {"the file as the library read it", Writer::nobody, false},
        // On a file system keeping whole seconds every file just written counts as touched: the
        // check of a second instance reads it again and finds the bytes the library knows.
        {"the file read again, unchanged, by another instance's check", Writer::nobodyReadAgain, false},
        {"this instance's own save", Writer::thisInstance, false},
        {"another instance's save", Writer::instanceHere, true},
        {"another process's save", Writer::instanceElsewhere, true},
        {"another program's write", Writer::program, true}};
    for (const auto save : {Save::underTheName, Save::quickSave})
        for (const auto fileExisted : {true, false})
            for (const auto& w : writers)
            {
                // A quick save needs a patch playing from its file; a file this instance wrote itself
                // existed.
                const bool nobodyWrote = w.writer == Writer::nobody || w.writer == Writer::nobodyReadAgain;
                if ((save == Save::quickSave || nobodyWrote) && !fileExisted)
                    continue;
                SCOPED_TRACE(juce::String(save == Save::quickSave ? "quick save" : "save under the name") +
                             (fileExisted ? ", over a patch the library listed, " : ", over a new patch, ") +
                             w.what);
                test::FakeFileServices files;
                if (w.writer == Writer::nobodyReadAgain)
                    PatchFileStamp::setTimeResolutionForTests(1'000'000'000);
                const juce::ScopeGuard finerTimes{[] { PatchFileStamp::setTimeResolutionForTests(1); }};
                pmtest::PatchManagerRig rig;
                const auto lead = rig.user().getChildFile("Lead.xml");
                pmtest::writePatch(rig.user(), {"Init", "Pads", {{"VCFResonance", 0.1}}});
                if (fileExisted)
                    pmtest::writePatch(rig.user(), {"Lead", "Pads", {{"VCFResonance", 0.2}}});
                auto& a = rig.start();
                std::optional<pmtest::OtherInstance> b;
                if (w.writer == Writer::instanceHere || w.writer == Writer::instanceElsewhere ||
                    w.writer == Writer::nobodyReadAgain)
                    b.emplace(rig, w.writer == Writer::instanceElsewhere ? pmtest::InstanceIn::anotherProcess
                                                                         : pmtest::InstanceIn::thisProcess);
                if (save == Save::quickSave)
                {
                    a.libraryDatabase.selectPatch("Lead", true);
                    test::pumpPostedMessages();
                    ASSERT_EQ(a.getCurrentPatchName(), "Lead");
                }

                switch (w.writer)
                {
                case Writer::nobody:
                case Writer::nobodyReadAgain:
                    break;
                case Writer::thisInstance:
                    rig.parameter("VCFResonance").setValueNotifyingHost(0.25f);
                    ASSERT_TRUE(a.savePatch(replaceQuestionForm("Lead"), rig.user().getFullPathName()));
                    break;
                case Writer::instanceHere:
                case Writer::instanceElsewhere:
                    b->parameter("VCFResonance").setValueNotifyingHost(0.25f);
                    ASSERT_TRUE(
                        (*b)->savePatch(replaceQuestionForm("Lead"), rig.user().getFullPathName(), true));
                    break;
                case Writer::program:
                    ASSERT_TRUE(PatchFileIO::writePatchFile(
                        pmtest::makePatch({"Lead", "Pads", {{"VCFResonance", 0.25}}}), lead));
                    break;
                }
                test::pumpPostedMessages();
                const auto before = patchtest::fileBytes(lead);

                rig.parameter("VCFResonance").setValueNotifyingHost(0.75f);
                const auto saveOfA = [&](bool replace)
                {
                    return save == Save::quickSave
                               ? a.overwritePatchFile(a.currentMetadata.createCopy(), lead, replace)
                               : a.savePatch(replaceQuestionForm("Lead"), rig.user().getFullPathName(),
                                             replace);
                };
                auto result = saveOfA(false);
                if (w.asked)
                {
                    ASSERT_EQ(result.status, PatchSaveResult::Status::changedSinceRead)
                        << "replaced without the question";
                    EXPECT_TRUE(patchtest::fileBytes(lead) == before) << "written before the answer";
                    result = saveOfA(true);
                }
                ASSERT_TRUE(result) << "asked or refused: " << static_cast<int>(result.status);
                EXPECT_NEAR(replaceQuestionSound(lead), 0.75, 1.0e-4);

                // Written by this instance now: saved again without a question.
                rig.parameter("VCFResonance").setValueNotifyingHost(0.5f);
                EXPECT_TRUE(saveOfA(false));
                EXPECT_NEAR(replaceQuestionSound(lead), 0.5, 1.0e-4);
            }
}
