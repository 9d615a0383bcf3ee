/*
 * Loads patches into a running manager by file path, by value tree and by library selection, then
 * checks what the load leaves behind: parameter values, macros, the current patch and the events
 * listeners hear. Each test calls the rig's start before anything else and attaches listeners only
 * afterwards, so start-up never shows in their logs. On the message thread a load is complete when
 * the call returns. From another thread only the values and the "starting" event come at once, so
 * those tests join the thread and then pump messages for the rest.
 */
#include "patches/PatchManagerRig.h"

#include "parameters/ParameterIDs.h"
#include "parameters/TK_ProcessorParameterBase.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

using pmtest::Events;

namespace
{
class PatchManagerLoad : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so no test sees parameters, files or undo
    // steps of another.
    pmtest::PatchManagerRig rig;
};

TEST_F(PatchManagerLoad, ListenersHearStartingThenChangedNewestListenerFirst)
{
    auto& manager = rig.start();
    // Both listeners write into one log. With a log each, the order between them could not be
    // checked.
    auto log = std::make_shared<pmtest::EventLog>();
    pmtest::ScopedPatchListener first(manager, "first", log);
    pmtest::ScopedPatchListener second(manager, "second", log);

    // The file is written after the start and the library is not scanned again: a load by path
    // needs no library entry.
    const auto file = pmtest::writePatch(rig.user(), {"Glass Pad", "Pads", {{"VCFResonance", 0.75}}});
    manager.loadPatchFile(file.getFullPathName());

    EXPECT_EQ(log->getEvents(),
              (Events{"second starting", "first starting", "second changed", "first changed"}));
    EXPECT_NEAR(rig.value("VCFResonance"), 0.75f, 1e-6f);
    EXPECT_EQ(manager.getCurrentPatchName(), "Glass Pad");
    EXPECT_EQ(manager.currentPatchPath, file.getFullPathName());
    EXPECT_TRUE(manager.currentPatch.hasType(PatchIds::patch));

    // The same file again is a full second load.
    log->clear();
    manager.loadPatchFile(file.getFullPathName());
    EXPECT_EQ(log->getEvents(),
              (Events{"second starting", "first starting", "second changed", "first changed"}));
}

TEST_F(PatchManagerLoad, MacrosAreClearedThenTakenFromThePatch)
{
    auto& manager = rig.start();
    // The patch made for "Sweep" names its first macro "Sweep M1" and maps it to VCFFreq by 0.25,
    // which the two checks below read back.
    auto withMacros = pmtest::makePatch({"Sweep", "Pads", {}});
    manager.applyPatch(withMacros);
    EXPECT_EQ(rig.macro(0).getMappings()[PatchIds::name].toString(), "Sweep M1");
    EXPECT_NEAR(rig.macro(0).getMappingAmount("VCFFreq"), 0.25f, 1e-6f);

    // The last field, false, leaves the macros out. The first macro must then fall back to "Macro
    // 1" without mappings; a load that only overwrote what the patch contains would leave "Sweep
    // M1" standing.
    auto withoutMacros = pmtest::makePatch({"Plain", "Pads", {}, false});
    manager.applyPatch(withoutMacros);
    EXPECT_EQ(rig.macro(0).getMappings()[PatchIds::name].toString(), "Macro 1");
    EXPECT_EQ(rig.macro(0).getMappings().getNumChildren(), 0);
}

TEST_F(PatchManagerLoad, HostThreadLoadSetsValuesAtOnceAndHandsTheRestToTheMessageThread)
{
    auto& manager = rig.start();
    pmtest::ScopedPatchListener listener(manager);
    auto patch = pmtest::makePatch({"Restored", "Pads", {{"VCFResonance", 0.2}}});
    // An extra child beside the parameters and macros, looked for at the end to show that it
    // reaches currentPatch too.
    patch.appendChild(juce::ValueTree{"processor_data", {{"DelayLock", false}}}, nullptr);

    std::thread::id hostThread;
    std::thread host(
        [&]
        {
            hostThread = std::this_thread::get_id();
            manager.applyPatch(patch);
        });
    // The join makes hostThread readable here without a race. As this thread handles no messages
    // until pumpUntil, the checks up to there see exactly what the load did on its own thread.
    host.join();

    // Before the message loop runs: the values are set, the editor's trees are untouched.
    EXPECT_NEAR(rig.value("VCFResonance"), 0.2f, 1e-6f);
    // "starting" is sent from within applyPatch on the calling thread, so a listener must be ready
    // to hear it away from the message thread.
    EXPECT_EQ(listener.events(), Events{"starting"});
    EXPECT_EQ(listener.threads().front(), hostThread);
    EXPECT_FALSE(manager.currentPatch.isValid());
    EXPECT_EQ(rig.macro(0).getMappings().getNumChildren(), 0);

    // A host saving its project right away still saves what it restored: the whole state the load leaves.
    const auto saved = manager.getStateTransactions().stateToSave();
    // currentPatch is still invalid at this point, so the name and the macros can only come from
    // the load that is waiting for the message thread.
    EXPECT_EQ(saved.getChildWithName(PatchIds::metadata)[PatchIds::name].toString(), "Restored");
    EXPECT_EQ(
        saved.getChildWithName(PatchIds::macro_data).getChildWithName("macro1")[PatchIds::name].toString(),
        "Restored M1");

    ASSERT_TRUE(test::pumpUntil([&] { return listener.count("changed") > 0; }));
    // pumpUntil stops at the first "changed"; pumping on gives a wrongly repeated one the chance
    // to arrive before the events are compared.
    test::pumpMessages(20);
    EXPECT_EQ(listener.events(), (Events{"starting", "changed"}));
    EXPECT_EQ(listener.threads().back(), std::this_thread::get_id());
    EXPECT_EQ(manager.getCurrentPatchName(), "Restored");
    EXPECT_TRUE(manager.currentPatch.hasType(PatchIds::patch));
    EXPECT_TRUE(manager.currentPatch.getChildWithName("processor_data").isValid());
    EXPECT_NEAR(rig.macro(0).getMappingAmount("VCFFreq"), 0.25f, 1e-6f);
}

TEST_F(PatchManagerLoad, ABurstOfHostThreadLoadsEndsInOneChangeToTheLastPatch)
{
    auto& manager = rig.start();
    pmtest::ScopedPatchListener listener(manager);

    std::thread host(
        [&]
        {
            for (const auto* name : {"One", "Two", "Three"})
            {
                auto patch = pmtest::makePatch({name, "Pads", {}});
                manager.applyPatch(patch);
            }
        });
    // This thread is blocked until all three loads are made, so none of their message-thread parts
    // can run in between.
    host.join();

    ASSERT_TRUE(test::pumpUntil([&] { return listener.count("changed") > 0; }));
    test::pumpMessages(20);
    // Each load announces itself at once, giving three "starting", while the waiting parts merge
    // into one "changed" for the last patch. Listeners therefore cannot count on the two events
    // coming in pairs.
    EXPECT_EQ(listener.count("starting"), 3u);
    EXPECT_EQ(listener.count("changed"), 1u);
    EXPECT_EQ(manager.getCurrentPatchName(), "Three");
}

TEST_F(PatchManagerLoad, AFileThatIsNoPatchChangesNothing)
{
    auto& manager = rig.start();
    // A good patch is loaded first, so that "nothing changed" has something to be measured by: its
    // path, its name and the value 0.5.
    const auto good = pmtest::writePatch(rig.user(), {"Good", "Pads", {{"VCFResonance", 0.5}}});
    manager.loadPatchFile(good.getFullPathName());
    pmtest::ScopedPatchListener listener(manager);

    const auto folder = rig.root / "bad";
    folder.createDirectory();
    struct Case
    {
        const char* what;
        juce::String path;
    };
    // Two cases could pass for a patch. "Good.xml" is the name of a file that does exist in the
    // user folder, but the path is relative. The "other root" file is well-formed and holds a
    // value for VCFResonance, so without a check of the root's type 0.5 would become 0.9.
    const Case cases[] = {
        {"missing file", folder.getChildFile("missing.xml").getFullPathName()},
        {"folder", folder.getFullPathName()},
        {"empty path", {}},
        {"relative path", "Good.xml"},
        {"empty file", patchtest::writeText(folder.getChildFile("empty.xml"), {}).getFullPathName()},
        {"not XML",
         patchtest::writeText(folder.getChildFile("text.xml"), "just some words").getFullPathName()},
        {"broken XML",
         patchtest::writeText(folder.getChildFile("broken.xml"), "<patch><metadata").getFullPathName()},
        {"other root",
         patchtest::writeText(folder.getChildFile("other.xml"),
                              "<preset><parameter_data><PARAM id=\"VCFResonance\" value=\"0.9\"/>"
                              "</parameter_data></preset>")
             .getFullPathName()},
    };

    for (const auto& c : cases)
    {
        manager.loadPatchFile(c.path);
        EXPECT_TRUE(listener.events().empty()) << c.what;
        EXPECT_EQ(manager.currentPatchPath, good.getFullPathName()) << c.what;
        EXPECT_EQ(manager.getCurrentPatchName(), "Good") << c.what;
        EXPECT_NEAR(rig.value("VCFResonance"), 0.5f, 1e-6f) << c.what;
    }
}

TEST_F(PatchManagerLoad, ProtectedParametersKeepTheirValuesAndUnknownIdsAreSkipped)
{
    auto& manager = rig.start();

    // Every parameter of the three effect sections locked, as the lock switches do.
    juce::StringArray locked;
    locked.addArray(getReverbParameterIDs());
    locked.addArray(getDelayParameterIDs());
    locked.addArray(getDistortionParameterIDs());
    // The cast to a reference throws if a parameter is of another type, so the test fails instead
    // of going on with that parameter unlocked.
    for (const auto& id : locked)
        dynamic_cast<TK_ProcessorParameterBase&>(rig.parameter(id)).locked = true;

    // These two are not locked: the load has to leave them alone whatever their lock says.
    const juce::StringArray keep{ParamIDs::GlobalA440, ParamIDs::PPCBendAmount};
    std::map<juce::String, float> before;
    for (const auto& id : locked)
        before[id] = rig.value(id);
    for (const auto& id : keep)
    {
        rig.parameter(id).setValueNotifyingHost(0.3f);
        // Read back instead of taken as 0.3, since the comparison after the load is exact and a
        // parameter may hold a rounded value.
        before[id] = rig.value(id);
    }

    // A patch that sets every parameter to a value none of them holds, and names one that does not exist.
    pmtest::PatchSpec spec{"Everything", "Pads", {{"NoSuchParameter", 0.5}}};
    for (auto* parameter : rig.host.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
            spec.values.push_back({ranged->getParameterID(), 0.61});
    auto patch = pmtest::makePatch(spec);
    manager.applyPatch(patch);

    for (const auto& [id, value] : before)
        EXPECT_EQ(rig.value(id), value) << id;
    // Neither locked nor kept, so it must take the patch's 0.61. Without this check a load that
    // did nothing at all would pass.
    EXPECT_NEAR(rig.value("VCFResonance"), 0.61f, 1e-3f);
    EXPECT_EQ(manager.getCurrentPatchName(), "Everything");
}

TEST_F(PatchManagerLoad, ValuesThatAreNoNumbersInRangeAreSkippedOrLimited)
{
    auto& manager = rig.start();
    rig.parameter("VCFResonance").setValueNotifyingHost(0.4f);

    struct Case
    {
        juce::var stored;
        float expected;
    };
    // Text that reads as no finite number is skipped, so "inf" leaves 0.4 and is not limited to 1.
    // Finite numbers are limited to 0..1: 7 gives 1 and -2 gives 0. A number stored as text,
    // "0.25", counts as that number.
    const Case cases[] = {{"nan", 0.4f}, {"inf", 0.4f}, {"-inf", 0.4f},
                          {7.0, 1.0f},   {-2.0, 0.0f},  {"0.25", 0.25f}};
    for (const auto& c : cases)
    {
        // Set again for each case; otherwise a skipped value would be compared with what the case
        // before it left.
        rig.parameter("VCFResonance").setValueNotifyingHost(0.4f);
        auto patch = pmtest::makePatch({"Odd", "Pads", {{"VCFResonance", c.stored}}});
        manager.applyPatch(patch);
        EXPECT_NEAR(rig.value("VCFResonance"), c.expected, 1e-6f) << c.stored.toString();
    }
}

TEST_F(PatchManagerLoad, OlderFactoryCollectionsResetTheSettingsTheyLack)
{
    auto& manager = rig.start();

    struct Case
    {
        const char* collection;
        bool resets;
    };
    // The collection's name is matched by exact case, so "classic" resets nothing.
    const Case cases[] = {
        {"Classic", true}, {"Zorvan1", true}, {"Zorvan2", true}, {"classic", false}, {"Pads", false}};

    const juce::String reverbMix = ParamIDs::ReverbMix;
    const juce::String setting = ParamIDs::VCFATAmount;
    for (const auto& c : cases)
    {
        // The patch below names neither parameter, so each ends at its default if the collection
        // resets it and stays at 0.9 if not.
        rig.parameter(reverbMix).setValueNotifyingHost(0.9f);
        rig.parameter(setting).setValueNotifyingHost(0.9f);
        auto patch = pmtest::makePatch({"Old", c.collection, {{"VCFResonance", 0.5}}});
        manager.applyPatch(patch);

        const float expectedMix = c.resets ? rig.parameter(reverbMix).getDefaultValue() : 0.9f;
        const float expectedSetting = c.resets ? rig.parameter(setting).getDefaultValue() : 0.9f;
        EXPECT_NEAR(rig.value(reverbMix), expectedMix, 1e-6f) << c.collection;
        EXPECT_NEAR(rig.value(setting), expectedSetting, 1e-6f) << c.collection;
    }
}

TEST_F(PatchManagerLoad, UndoGoesBackToThePreviousPatchAndRedoForwardWithTheUsersEditAStepOfItsOwn)
{
    auto& manager = rig.start();
    pmtest::writePatch(rig.user(), {"First", "Pads", {{"VCFResonance", 0.1}, {"VCFFreq", 0.3}}});
    pmtest::writePatch(rig.user(), {"Second", "Pads", {{"VCFResonance", 0.9}, {"VCFFreq", 0.7}}});
    // selectPatch finds patches by their library entry, and both files were written after the
    // start, so the library has to be read again first.
    manager.rescanLibrary(nullptr);
    auto& undo = rig.host.undoManager;
    // Cleared so that the history holds just three steps: the load of First, the edit and the load
    // of Second.
    undo.clearUndoHistory();

    manager.libraryDatabase.selectPatch("First", true);
    // The user's edit: a gesture of its own, whose value the tree's timer has not recorded yet when the
    // next patch is chosen.
    auto& resonance = rig.parameter("VCFResonance");
    {
        // The action's scope closes before Second is selected, which keeps the edit a step apart
        // from that load.
        const EditHistory::UserAction action(&undo);
        resonance.beginChangeGesture();
        resonance.setValueNotifyingHost(0.4f);
        resonance.endChangeGesture();
    }
    manager.libraryDatabase.selectPatch("Second", true);
    ASSERT_EQ(manager.getCurrentPatchName(), "Second");

    pmtest::ScopedPatchListener listener(manager);
    struct Expected
    {
        bool undoing;
        const char* patch;
        float resonance, cutoff;
    };
    const Expected steps[] = {
        {true, "First", 0.4f, 0.3f},  // the load of Second undone: First with the user's edit
        {true, "First", 0.1f, 0.3f},  // the edit undone
        {false, "First", 0.4f, 0.3f}, // and redone
        {false, "Second", 0.9f, 0.7f},
    };
    for (const auto& step : steps)
    {
        listener.clear();
        ASSERT_TRUE(step.undoing ? undo.undo() : undo.redo());
        EXPECT_EQ(manager.getCurrentPatchName(), step.patch);
        EXPECT_NEAR(rig.value("VCFResonance"), step.resonance, 1e-5f) << step.patch;
        EXPECT_NEAR(rig.value("VCFFreq"), step.cutoff, 1e-5f) << step.patch;
        EXPECT_EQ(rig.macro(0).getMappings()[PatchIds::name].toString(), juce::String(step.patch) + " M1");
        // Only the first and last steps cross a patch load and tell the listeners; the two between
        // move a single parameter silently. Comparing addresses works because step refers to the
        // array's own element, which a copy would not.
        const bool reloads = &step == &steps[0] || &step == &steps[3];
        const Events expected = reloads ? Events{"starting", "changed"} : Events{};
        EXPECT_EQ(listener.events(), expected) << step.patch;
    }
    // The library's selection has to follow the history too, not just the sound.
    EXPECT_EQ(manager.libraryDatabase.selectedEntry[PatchIds::name].toString(), "Second");
    EXPECT_FALSE(undo.canRedo());
}
} // namespace
