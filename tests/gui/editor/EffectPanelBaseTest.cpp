/*
 * Checks how an effect panel's lock flag, its cover and its lock switch stay in step, and which
 * icons the delay panel's two rocker switches show. The flag is a property of the processor data,
 * and a small test panel follows it from a click, an undo, a value stored earlier and a restored
 * project state. Each fixture test builds its panels on a processor that the fixture inherits from
 * its host class. The icon test needs no panel and drives the look-and-feel objects directly.
 */
#include "TestHelpers.h"
#include "XModFixture.h"
#include "gui/editor/Zorvan_Delay_Panel.h"
#include "gui/editor/Zorvan_Effect_Panel_Base.h"
#include "gui/editor/Zorvan_Panel_With_Modded_Params.h"
#include "gui/foundation/ParameterLock.h"
#include "parameters/ParameterIDs.h"

#include <gtest/gtest.h>

namespace
{
// An effect panel as the delay panel builds one: the cover and then the lock switch on top.
struct LockableEffectTestPanel : Zorvan_Panel_With_Modded_Params, Zorvan_Effect_Panel_Base
{
    // The delay's parameter IDs are passed whichever lock is named, so a panel built with
    // ReverbLock still lists the delay's parameters.
    LockableEffectTestPanel(test::XModPanelHost& host, const juce::Identifier& lock)
        : Zorvan_Panel_With_Modded_Params(host.tree(), host.editor, host.xmodPanel)
        , Zorvan_Effect_Panel_Base(this, host.processor.getProcessorData(), lock, getDelayParameterIDs())
    {
        addSliderWithAttachment(dummy, dummyAttachment, "DelayAmount");
        // Added without being made visible: addAndMakeVisible would show the cover on an unlocked
        // panel too.
        addChildComponent(cover);
        addAndMakeVisible(lockSwitch.imageSwitch);
    }
    ~LockableEffectTestPanel() override { dummyAttachment.reset(); }

    juce::Slider dummy;
    std::unique_ptr<SliderAttachment> dummyAttachment;
};

class EffectPanelBaseTest : public ::testing::Test, protected test::XModPanelHost
{
protected:
    juce::ValueTree& data() { return processor.getProcessorData(); }
    // The parameter tree's undo manager also takes back a lock change, although the lock is kept
    // in the processor data.
    juce::UndoManager& undo() { return *EditHistory::undoManagerOf(tree()); }
};
} // namespace

TEST_F(EffectPanelBaseTest, ClickingTheLockLocksTheEffectCoversThePanelAndUndoTakesItBack)
{
    LockableEffectTestPanel panel(*this, Zorvan3AudioProcessor::DelayLock);
    auto& lock = panel.lockSwitch.imageSwitch;
    EXPECT_FALSE(panel.cover.isVisible());
    EXPECT_FALSE(lock.getToggleState());

    // triggerClick only posts the click, so messages are pumped until the flag is set. The cover,
    // the switch and the parameter lock are then checked without further pumping.
    lock.triggerClick();
    ASSERT_TRUE(test::pumpUntil([&] { return static_cast<bool>(data()[Zorvan3AudioProcessor::DelayLock]); }));
    EXPECT_TRUE(panel.cover.isVisible());
    EXPECT_TRUE(lock.getToggleState());
    EXPECT_TRUE(isParameterLocked(&parameter("DelayAmount")));

    ASSERT_TRUE(undo().undo());
    EXPECT_FALSE(static_cast<bool>(data()[Zorvan3AudioProcessor::DelayLock]));
    EXPECT_FALSE(panel.cover.isVisible());
    EXPECT_FALSE(lock.getToggleState());
}

TEST_F(EffectPanelBaseTest, AStoredLockShowsAtOnceAndOtherLocksAreIgnored)
{
    // Set before either panel exists, so the reverb panel has to read the flag while it is being
    // built; no change notification will reach it.
    data().setProperty(Zorvan3AudioProcessor::ReverbLock, true, nullptr);
    LockableEffectTestPanel reverb(*this, Zorvan3AudioProcessor::ReverbLock);
    LockableEffectTestPanel delay(*this, Zorvan3AudioProcessor::DelayLock);
    EXPECT_TRUE(reverb.cover.isVisible());
    EXPECT_TRUE(reverb.lockSwitch.imageSwitch.getToggleState());
    EXPECT_FALSE(delay.cover.isVisible());
}

TEST_F(EffectPanelBaseTest, TheCoverFollowsAProjectRestoredWhileTheEditorIsOpen)
{
    LockableEffectTestPanel panel(*this, Zorvan3AudioProcessor::DistortionLock);
    data().setProperty(Zorvan3AudioProcessor::DistortionLock, true, nullptr);
    juce::MemoryBlock locked;
    processor.getStateInformation(locked);
    // Unlocking after the state was saved means that only the restore can bring the cover back.
    data().setProperty(Zorvan3AudioProcessor::DistortionLock, false, nullptr);
    ASSERT_FALSE(panel.cover.isVisible());

    processor.setStateInformation(locked.getData(), (int)locked.getSize());
    EXPECT_TRUE(test::pumpUntil([&] { return panel.cover.isVisible(); }));
    EXPECT_TRUE(panel.lockSwitch.imageSwitch.getToggleState());
}

TEST_F(EffectPanelBaseTest, SkinOneRoundsTheCoverTheOthersSquareIt)
{
    LockableEffectTestPanel panel(*this, Zorvan3AudioProcessor::ReverbLock);
    EXPECT_EQ(panel.cover.cornerSize, 33.0f);
    // Only skin 1 gives 33; 5 shows that a number beyond the three skins gives square corners as
    // well.
    for (const auto& [skin, corner] : {std::pair{0, 0.0f}, {1, 33.0f}, {2, 0.0f}, {5, 0.0f}})
    {
        panel.updateCoverCorners(skin);
        EXPECT_EQ(panel.cover.cornerSize, corner) << skin;
    }
}

// The delay's two icon switches are rockers: built with the white skin's icons, their off icon follows the
// skin, the lit icon is every skin's, an inverted one shows them the other way round in every skin, and a
// skin outside the three has no off icon.
TEST(DelayIconLooks, RockersWhoseOffIconFollowsTheSkinAndLitIconStays)
{
    const test::BuiltArchiveForPanels archive;
    // Comparing pixel data compares identity, not colours: a match means both images share the
    // same pixels in memory.
    const auto picture = [](const juce::String& name)
    { return DataArchive::shared().getImage("Delay Switch Icons/" + name).getPixelData(); };
    Zorvan_Delay_Panel::DelayCrossoverButtonLookAndFeel crossover;
    Zorvan_Delay_Panel::DelayTimeLinkButtonLookAndFeel link;
    Zorvan_Delay_Panel::DelayTimeLinkButtonLookAndFeel invertedLink;
    // Inverted once, before any skin is set, so the loop also shows that the inversion survives
    // each setSkin.
    invertedLink.makeInverted();
    const Zorvan_RockerSwitchLookAndFeel& rocker = crossover;
    EXPECT_EQ(rocker.getSkin(), StyleSheet2::white);

    // The -1 pass sets no skin and checks the icons as constructed; ending on 0 checks the way
    // back to white.
    for (const auto& [skin, folder] : {std::pair{-1, "White"}, {1, "Black"}, {2, "Orange"}, {0, "White"}})
    {
        if (skin >= 0)
            for (auto* look :
                 std::initializer_list<Zorvan_RockerSwitchLookAndFeel*>{&crossover, &link, &invertedLink})
                look->setSkin(static_cast<StyleSheet2::Skin>(skin));
        const juce::String f(folder);
        EXPECT_EQ(crossover.getOffImage().getPixelData(), picture(f + "/Delay-arrow-icon-off.png")) << skin;
        EXPECT_EQ(crossover.getOnImage().getPixelData(), picture("On/Delay-arrow-icon-on.png")) << skin;
        EXPECT_EQ(link.getOffImage().getPixelData(), picture(f + "/Delay-link-icon-off.png")) << skin;
        EXPECT_EQ(link.getOnImage().getPixelData(), picture("On/Delay-link-icon-on.png")) << skin;
        // With skin 2, for example, the inverted link's on image is
        // Orange/Delay-link-icon-off.png.
        EXPECT_EQ(invertedLink.getOnImage().getPixelData(), picture(f + "/Delay-link-icon-off.png")) << skin;
        EXPECT_EQ(invertedLink.getOffImage().getPixelData(), picture("On/Delay-link-icon-on.png")) << skin;
        // Two missing pictures would both have null pixel data and compare equal, so this makes
        // sure a picture was really loaded.
        EXPECT_NE(crossover.getOffImage().getPixelData(), nullptr) << skin;
    }

    // The loop ended on white with a valid off icon, so setSkin has to drop that icon rather than
    // keep it.
    crossover.setSkin(static_cast<StyleSheet2::Skin>(3));
    EXPECT_FALSE(crossover.getOffImage().isValid());
    EXPECT_EQ(crossover.getOnImage().getPixelData(), picture("On/Delay-arrow-icon-on.png"));
}
