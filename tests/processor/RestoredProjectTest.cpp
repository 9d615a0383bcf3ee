#include "ProcessorRig.h"
#include "TestHelpers.h"
#include "PostedMessages.h"
#include "gui/browser/TKJuce_UniversalPatchBrowser.h"
#include "gui/foundation/UPB_StyleSheet.h"
#include "patches/LibraryFolders.h"
#include "patches/PatchManagerRig.h"
#include "patches/PatchFileIO.h"
#include "patches/PatchIdentifiers.h"
#include "patches/PatchSaveResult.h"
#include "platform/FakeFileServices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// What a host's project brings back is what the instance then holds and plays: every value as the engine
// holds it, and the project's own patch with the library's file that holds it.
namespace
{
using P = Zorvan3AudioProcessor;

void restoreOn(P& processor, const juce::MemoryBlock& state, bool hostThread)
{
    const auto restore = [&]
    { processor.setStateInformation(state.getData(), static_cast<int>(state.getSize())); };
    if (hostThread)
        std::thread(restore).join();
    else
        restore();
    ASSERT_TRUE(test::pumpUntil([&] { return !processor.isRestoringProject(); }));
    test::pumpPostedMessages();
}

// The last value the parameter handed its listeners, the engine's handles among them.
class Handed : private juce::AudioProcessorParameter::Listener
{
public:
    explicit Handed(juce::AudioProcessorParameter& parameterToFollow)
        : parameter(parameterToFollow)
    {
        parameter.addListener(this);
    }
    ~Handed() override { parameter.removeListener(this); }

    std::atomic<float> last{-1.0f};

private:
    void parameterValueChanged(int, float value) override { last = value; }
    void parameterGestureChanged(int, bool) override {}

    juce::AudioProcessorParameter& parameter;
};

// A host may set a switch or a whole number between its steps: the parameter reads back its nearest step,
// while its listeners heard the position as set. A project or a patch that brings that very step must hand
// it to them again: judged on the value read back, nothing changed, and a listener that holds the value off
// its step keeps it (a Poly project once played in Duo that way).
TEST(RestoredProject, EveryValueItBringsIsWhatTheEngineHoldsAfterwardsWhateverItHeldOffItsStep)
{
    test::ProcessorFolders folders;
    struct Row
    {
        const char* id;
        float offStep;
    };
    // Lists, switches both ways, a signed whole number, an XMod shape.
    const Row rows[] = {{"KeyboardMode", 0.85f},   {"KeyboardMode", 0.1f}, {"FilterType", 0.4f},
                        {"DistState", 0.3f},       {"DelayState", 0.7f},   {"OctaveShift", 0.6f},
                        {"VCFFreqLfoShape", 0.52f}};
    enum class Way
    {
        restoreOnTheMessageThread,
        restoreOnAHostThread,
        patchLoad
    };
    const std::pair<Way, const char*> ways[] = {{Way::restoreOnTheMessageThread, "restore"},
                                                {Way::restoreOnAHostThread, "restore on a host thread"},
                                                {Way::patchLoad, "patch load"}};

    P instance;
    for (const auto& row : rows)
    {
        auto* parameter = instance.getParameterTree().getParameter(row.id);
        ASSERT_NE(parameter, nullptr) << row.id;

        // The step the off value reads back as, brought by a project and a patch.
        P source;
        auto* sourceParameter = source.getParameterTree().getParameter(row.id);
        sourceParameter->setValueNotifyingHost(row.offStep);
        const float step = sourceParameter->getValue();
        ASSERT_NE(step, row.offStep) << row.id << ": the row's value must lie off its step";
        sourceParameter->setValueNotifyingHost(step);
        const auto project = test::stateOf(source);
        const auto patchFile = folders.root.get().getChildFile("p.xml");
        test::writePatchFile(patchFile, "Stepped", {});
        auto patch = PatchFileIO::readPatchTree(patchFile);
        patch.getChildWithName(PatchIds::parameter_data)
            .copyPropertiesAndChildrenFrom(source.getZorvanPatchManager().getParameterData(), nullptr);
        ASSERT_TRUE(PatchFileIO::writePatchFile(patch, patchFile));

        for (const auto& [way, wayName] : ways)
        {
            SCOPED_TRACE(std::string(row.id) + " at " + std::to_string(row.offStep) + ", " + wayName);
            // The host's automation leaves the value off its step.
            std::thread([parameter = parameter, offStep = row.offStep]
                        { parameter->setValueNotifyingHost(offStep); })
                .join();
            test::pumpPostedMessages();
            ASSERT_EQ(parameter->getValue(), step);
            const Handed handed(*parameter);

            if (way == Way::patchLoad)
                instance.getZorvanPatchManager().loadPatchFile(patchFile.getFullPathName());
            else
                restoreOn(instance, project, way == Way::restoreOnAHostThread);

            EXPECT_EQ(parameter->getValue(), step);
            EXPECT_EQ(handed.last.load(), step) << "the engine still holds the value off its step";
        }
    }
}

// A project reopened in a new instance (whose patch was the default one) holds the project's patch: its
// name, and the library's file that holds that patch, or none. So Ctrl+Save writes that file, or, when no
// file holds the patch, says so and writes nothing; when another program wrote the file after the library
// read it, it asks before it replaces that.
TEST(RestoredProject, AQuickSaveOfTheReopenedProjectsPatchWritesTheFileThatHoldsIt)
{
    test::FakeFileServices files;
    test::ProcessorFolders folders;
    getUserPatchesDirectory().createDirectory();
    getFactoryPatchesDirectory().createDirectory();
    const auto writeLibraryPatch = [](double resonance) {
        return pmtest::writePatch(getUserPatchesDirectory(),
                                  {"Lib Pad", "Pads", {{"VCFResonance", resonance}}});
    };
    const auto libraryFile = writeLibraryPatch(0.25);
    const auto defaultFile = pmtest::writePatch(getFactoryPatchesDirectory(),
                                                {"Zorvan 3 Vovidavur", "Init", {{"VCFResonance", 0.75}}});
    const auto resonanceIn = [](const juce::File& file)
    {
        return PatchFileIO::readPatchTree(file)
            .getChildWithName(PatchIds::parameter_data)
            .getChildWithProperty(PatchIds::id, "VCFResonance")[PatchIds::value]
            .toString();
    };

    enum class Outcome
    {
        written,
        fileNotFound,
        asksFirst
    };
    struct Row
    {
        const char* what;
        // Changes the library after the project was saved, before it is reopened.
        std::function<void()> meanwhile;
        // Changes the library's file after the reopened instance read it (and may read the library again).
        std::function<void(TKJuce_UniversalPatchManager&)> sinceReopened;
        Outcome outcome;
    };
    const auto nothing = [] {};
    const auto unchanged = [](TKJuce_UniversalPatchManager&) {};
    const Row rows[] = {
        {"the library's file holds it", nothing, unchanged, Outcome::written},
        {"the library's file holds it, the library read again since", nothing,
         [](TKJuce_UniversalPatchManager& patches) { patches.rescanLibrary(nullptr); }, Outcome::written},
        {"the file now holds another version of it",
         [&]
         {
             auto patch = PatchFileIO::readPatchTree(libraryFile);
             patch.getChildWithName(PatchIds::metadata)
                 .setProperty(PatchIds::author, "Someone Else", nullptr);
             PatchFileIO::writePatchFile(patch, libraryFile);
         },
         unchanged, Outcome::fileNotFound},
        {"no file holds it any more", [&] { libraryFile.deleteFile(); }, unchanged, Outcome::fileNotFound},
        {"another program saved the patch there again since", nothing,
         [&](TKJuce_UniversalPatchManager&) { writeLibraryPatch(0.3); }, Outcome::asksFirst},
        {"another program saved the patch there again since, then the library was read again", nothing,
         [&](TKJuce_UniversalPatchManager& patches)
         {
             writeLibraryPatch(0.3);
             patches.rescanLibrary(nullptr);
         },
         Outcome::asksFirst},
        {"another program saved the patch there again since, then the library's cache was read again",
         nothing,
         [&](TKJuce_UniversalPatchManager& patches)
         {
             writeLibraryPatch(0.3);
             patches.rescanLibrary(nullptr);
             patches.libraryDatabase.loadLibraryCache();
         },
         Outcome::asksFirst},
    };

    getLibraryCacheFile().deleteFile();
    juce::MemoryBlock project;
    {
        P saved;
        ASSERT_TRUE(
            test::pumpUntil([&] { return !saved.getZorvanPatchManager().isReadingLibrary(); }, 20000));
        saved.getZorvanPatchManager().libraryDatabase.selectPatch("Lib Pad", true);
        ASSERT_EQ(saved.getZorvanPatchManager().getCurrentPatchName(), "Lib Pad");
        project = test::stateOf(saved);
    }

    for (const bool hostThread : {false, true})
        for (const auto& row : rows)
        {
            // A sanitized build looks for what the threads do to memory: it takes each row once, every other
            // one restored on a host thread, which shows that as well.
            if (test::sanitizedBuild && ((&row - rows) % 2 == 1) != hostThread)
                continue;
            SCOPED_TRACE(std::string(row.what) + (hostThread ? ", restored on a host thread" : ""));
            writeLibraryPatch(0.25);
            row.meanwhile();
            const bool held = row.outcome != Outcome::fileNotFound;
            getLibraryCacheFile().deleteFile();

            P reopened;
            auto& patches = reopened.getZorvanPatchManager();
            ASSERT_EQ(patches.currentPatchPath, defaultFile.getFullPathName());
            restoreOn(reopened, project, hostThread);
            // Restored while the library may still be read: the file is known once it is.
            ASSERT_TRUE(test::pumpUntil([&] { return !patches.isReadingLibrary(); }, 20000));
            EXPECT_EQ(patches.getCurrentPatchName(), "Lib Pad");
            EXPECT_EQ(patches.currentPatchPath, held ? libraryFile.getFullPathName() : juce::String());

            patches.qsConfimationState.setProperty("state", false, nullptr);
            juce::Component host;
            host.setSize(1000, 618);
            TKJuce_UniversalPatchBrowser browser(patches, std::make_unique<UPB_StyleSheet>(),
                                                 juce::AudioProcessor::wrapperType_VST3);
            host.addAndMakeVisible(browser);
            test::pumpPostedMessages();
            test::setNormalised(reopened, "VCFResonance", 0.5f);
            row.sinceReopened(patches);
            const auto defaultBefore = defaultFile.loadFileAsString();

            browser.doQuickSave();
            test::pumpPostedMessages();

            const auto& alerts = browser.getAlertManager().getAlerts();
            EXPECT_EQ(defaultFile.loadFileAsString(), defaultBefore) << "the default patch's file is another";
            switch (row.outcome)
            {
            case Outcome::written:
                EXPECT_TRUE(alerts.empty()) << alerts.back()->getMessage();
                EXPECT_EQ(resonanceIn(libraryFile), "0.5");
                break;
            case Outcome::fileNotFound:
                ASSERT_EQ(alerts.size(), 1u);
                EXPECT_EQ(alerts.back()->getMessage(), "'Lib Pad' has no file to overwrite.\nFile not found: "
                                                       "save it with Save, without the Ctrl key.");
                break;
            case Outcome::asksFirst:
                ASSERT_EQ(alerts.size(), 1u);
                EXPECT_EQ(alerts.back()->getMessage(),
                          PatchSaveResult::changedSinceReadQuestion(libraryFile));
                EXPECT_EQ(resonanceIn(libraryFile), "0.3") << "replaced before the user answered";
                // "Replace"
                alerts.back()->getButton(0).triggerClick();
                test::pumpPostedMessages();
                EXPECT_TRUE(alerts.empty());
                EXPECT_EQ(resonanceIn(libraryFile), "0.5");
                break;
            }
            if (row.outcome == Outcome::fileNotFound)
                continue;

            // The instance's own saves are never asked about, however the library is read again.
            test::setNormalised(reopened, "VCFResonance", 0.75f);
            patches.rescanLibrary(nullptr);
            test::pumpPostedMessages();
            browser.doQuickSave();
            test::pumpPostedMessages();
            EXPECT_TRUE(alerts.empty()) << alerts.back()->getMessage();
            EXPECT_EQ(resonanceIn(libraryFile), "0.75");
        }
}
} // namespace
