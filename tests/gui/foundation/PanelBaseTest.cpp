/*
 * Tests the base class of the editor panels against a real processor. Controls are bound to
 * parameters by ID, after which changes made on the processor, its MIDI manager or a macro state
 * tree are read back from the controls. Other tests cover positions, which are given in the
 * coordinates of a reference component, and the order in which a new skin spreads. The last binds
 * each parameter of the layout in turn and then tries misspelled IDs.
 */
#include "TestHelpers.h"
#include "gui/foundation/Zorvan_GUI_Base.h"
#include "parameters/TK_MacroProcessorParameter.h"
#include "processor/ProcessorFolders.h"
#include "processor/Zorvan3AudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
class PanelBaseTest : public ::testing::Test
{
protected:
    // Takes the value in the parameter's own units and converts it to the 0 to 1 that a host
    // sends. The ID has to exist, since the pointer is not checked.
    void setPlain(const juce::String& id, float value)
    {
        auto* p = processor.getParameterTree().getParameter(id);
        p->setValueNotifyingHost(p->convertTo0to1(value));
    }

    // Declared before the processor, so the folders exist while it is built and until it is
    // destroyed.
    test::ProcessorFolders folders;
    Zorvan3AudioProcessor processor;
    juce::Component editor;
};

// Notes, at the moment the panel is told of a skin, whether the base's own sheet and looks already
// carry it. Checking after setSkin returned could not tell the order.
struct SkinRecordingPanel : Zorvan_GUI_Base
{
    using Zorvan_GUI_Base::Zorvan_GUI_Base;
    void updateSkin(StyleSheet2::Skin skin) override
    {
        // Everything the base owns has the new skin already.
        looksHadSkin = styleSheet.getSkin() == skin && sliderLookAndFeel.getSkin() == skin &&
                       xModSliderLookAndFeel.getSkin() == skin && smallKnobLookAndFeel.getSkin() == skin &&
                       largeKnobLookAndFeel.getSkin() == skin && rockerSwitchLookAndFeel.getSkin() == skin &&
                       invertedRockerSwitchLookAndFeel.getSkin() == skin &&
                       onOffRockerSwitchLookAndFeel.getSkin() == skin &&
                       invertedOnOffRockerSwitchLookAndFeel.getSkin() == skin &&
                       squareToggleLookAndFeel.getSkin() == skin &&
                       rectangleToggleLookAndFeel.getSkin() == skin;
        ++updates;
    }
    bool looksHadSkin = false;
    int updates = 0;
};
} // namespace

TEST_F(PanelBaseTest, BoundSliderFollowsLearnsAndShowsCoronasAPlainOneOnlyFollows)
{
    Zorvan_GUI_Base panel(processor.getParameterTree(), editor);
    TK_ModdedComponentWrapper wrapper;
    juce::Slider plain;
    std::unique_ptr<SliderAttachment> plainAttachment;
    panel.initialiseSlider(wrapper, "VCFFreq");
    panel.addSliderWithAttachment(plain, plainAttachment, "VCFResonance");

    EXPECT_EQ(wrapper.slider.getName(), "VCFFreq");
    EXPECT_EQ(wrapper.parameterID, "VCFFreq");
    EXPECT_EQ(wrapper.slider.getParentComponent(), &panel);
    EXPECT_TRUE(wrapper.slider.isVisible());
    EXPECT_EQ(&wrapper.slider.getLookAndFeel(), &panel.sliderLookAndFeel);
    EXPECT_EQ(plain.getName(), "VCFResonance");
    // Two sliders were bound, but just the wrapped one is registered; the plain one follows its
    // parameter and nothing more.
    ASSERT_EQ(panel.getRegisteredSliders().size(), 1u);

    setPlain("VCFFreq", 1000.0f);
    setPlain("VCFResonance", 0.5f);
    EXPECT_NEAR(wrapper.slider.getValue(), 1000.0, 0.5);
    EXPECT_NEAR(plain.getValue(), 0.5, 1e-4);

    EXPECT_EQ(wrapper.slider.getMidiCCManager(), &processor.getMidiCCManager());
    // Learn mode is switched on in the manager's tree, and the slider's overlay appears without a
    // call to the slider.
    processor.getMidiCCManager().getTree().setProperty(MidiCCManager::learn, true, nullptr);
    EXPECT_TRUE(wrapper.slider.getOverlay().isVisible());

    // A tree of another type is handed over first; the coronas must still follow the proper tree
    // given after it.
    juce::ValueTree other("SomethingElse");
    panel.setMacroGUIState(other);
    juce::ValueTree state("MacroGUIState");
    panel.setMacroGUIState(state);
    dynamic_cast<TK_MacroProcessorParameter*>(processor.getParameterTree().getParameter("macro3"))
        ->addMapping("VCFFreq");
    // Macro 3 now maps VCFFreq, so the number 3 shows the slider's corona, while 0 below hides it
    // again.
    state.setProperty("coronasAreVisible", 3, nullptr);
    EXPECT_TRUE(wrapper.slider.isCoronaVisible());
    state.setProperty("coronasAreVisible", 0, nullptr);
    EXPECT_FALSE(wrapper.slider.isCoronaVisible());
    // The slider lets go of a look that belongs to the panel.
    wrapper.slider.setLookAndFeel(nullptr);
}

TEST_F(PanelBaseTest, InvertedSwitchBindingSwapsItsPictures)
{
    Zorvan_GUI_Base panel(processor.getParameterTree(), editor);
    AttachedImageSwitch holder;
    // Remembers both pictures before binding, for comparison after each swap.
    const auto on = holder.imageSwitch.getOnImage();
    const auto off = holder.imageSwitch.getOffImage();
    panel.addRockerSwitch(holder, "Hold", true);
    EXPECT_EQ(holder.imageSwitch.getName(), "Hold");
    EXPECT_EQ(&holder.imageSwitch.getLookAndFeel(), &panel.invertedRockerSwitchLookAndFeel);
    EXPECT_TRUE(holder.imageSwitch.getOnImage() == off);
    // Each inverted binding swaps the two pictures, so a second one on the same switch puts them
    // back in their first order.
    panel.addImageSwitch(holder, "Hold", true);
    EXPECT_TRUE(holder.imageSwitch.getOnImage() == on);
    EXPECT_TRUE(holder.imageSwitch.getOffImage() == off);
    ASSERT_NE(holder.attachment, nullptr);
    EXPECT_EQ(holder.attachment->getParameter().getParameterID(), "Hold");
    holder.imageSwitch.setLookAndFeel(nullptr);
}

TEST_F(PanelBaseTest, CentredAreasInReferenceCoordinates)
{
    // The panel is its own reference, so reference and local coordinates are the same here.
    Zorvan_GUI_Base panel(processor.getParameterTree(), panel);
    const juce::Point<int> c{100, 200};
    using R = juce::Rectangle<int>;
    // The corner is the centre minus (size - 1) / 2, rounded down: 200 - 148 = 52. Across, 100 -
    // 36 = 64, but the two named areas 73 wide sit 2 pixels further left, at 62.
    EXPECT_EQ(panel.getCentredArea73x298(c), R(62, 52, 73, 298));
    EXPECT_EQ(panel.getCentredLocalArea(c, 73, 298), R(64, 52, 73, 298));
    EXPECT_EQ(panel.getCentredArea73x340(c), R(62, 31, 73, 340));
    EXPECT_EQ(panel.getCentredArea31x31(c), R(85, 185, 31, 31));
    EXPECT_EQ(panel.getCentredArea41x61(c), R(80, 170, 41, 61));
    EXPECT_EQ(panel.getCentredArea77x61(c), R(62, 170, 77, 61));
    EXPECT_EQ(panel.getCentredArea89x101(c), R(56, 150, 89, 101));
    EXPECT_EQ(panel.getCentredArea131x131(c), R(35, 135, 131, 131));

    // A panel placed inside the reference, scaled with it.
    juce::Component reference;
    reference.setBounds(0, 0, 2607, 2052);
    Zorvan_GUI_Base inner(processor.getParameterTree(), reference);
    reference.addAndMakeVisible(inner);
    inner.setBounds(500, 300, 800, 600);
    // The panel lies at (500, 300) in the reference, so (510, 320) becomes (10, 20). The size
    // stays, as nothing is scaled here.
    EXPECT_EQ(inner.getLocalAreaFromReference(510, 320, 20, 30), R(10, 20, 20, 30));
    // (600, 400) is (100, 100) inside the panel, and 100 - 45 = 55.
    EXPECT_EQ(inner.getCentredArea91x91({600, 400}), R(55, 55, 91, 91));
}

TEST_F(PanelBaseTest, SkinReachesTheStyleSheetAndLooksBeforeThePanel)
{
    SkinRecordingPanel panel(processor.getParameterTree(), editor);
    panel.setSkin(StyleSheet2::blackGold);
    EXPECT_EQ(panel.updates, 1);
    EXPECT_TRUE(panel.looksHadSkin);
}

TEST_F(PanelBaseTest, EveryParameterOfTheLayoutBindsAndATypoBindsNothing)
{
    Zorvan_GUI_Base panel(processor.getParameterTree(), editor);
    int bound = 0;
    for (auto* p : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(p);
        ASSERT_NE(ranged, nullptr);
        juce::Slider slider;
        std::unique_ptr<SliderAttachment> attachment;
        panel.addSliderWithAttachment(slider, attachment, ranged->getParameterID());
        ASSERT_NE(attachment, nullptr) << ranged->getParameterID();
        // The slider lives for one pass of the loop, so it leaves the panel before the next one is
        // made.
        panel.removeChildComponent(&slider);
        ++bound;
    }
    // Guards against a loop that ran over few or no parameters and so proved nothing.
    EXPECT_GT(bound, 124);

    juce::Slider slider;
    std::unique_ptr<SliderAttachment> attachment;
    TK_ModdedComponentWrapper wrapper;
    AttachedImageSwitch holder;
    // An unknown ID must neither crash nor leave an attachment, and the wrapped slider must not be
    // registered either.
    panel.addSliderWithAttachment(slider, attachment, "VCFFreqq");
    panel.initialiseSlider(wrapper, "VCFFreqq");
    panel.addImageSwitch(holder, "Hld", false);
    EXPECT_EQ(attachment, nullptr);
    EXPECT_EQ(wrapper.attachment, nullptr);
    EXPECT_EQ(holder.attachment, nullptr);
    EXPECT_TRUE(panel.getRegisteredSliders().empty());
}
