#include "EditorFixture.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

TEST(EditorXModPanel, TheEffectsSectionHoldsTheXModPanelLaidOutInDesignUnits)
{
    test::EditorFixture f;
    f.settings().setProperty(Zorvan3AudioProcessor::isExtended, true, nullptr);
    f.open();
    auto& xmod = f.gui().getFxSection().getXModPanel();
    ASSERT_EQ(xmod.getBounds(), juce::Rectangle<int>(0, 0, 1377, 400));

    // 650 x 380 centred on (387, 200), 550 x 350 on (1071, 212); the buttons' corners 21 up and left.
    EXPECT_EQ(xmod.getXLfoPanel().getBounds(), juce::Rectangle<int>(63, 11, 650, 380));
    EXPECT_EQ(xmod.getXAdsrPanel().getBounds(), juce::Rectangle<int>(797, 38, 550, 350));
    EXPECT_EQ(xmod.getPasteButton().getBounds(), juce::Rectangle<int>(719, 184, 43, 43));
    EXPECT_EQ(xmod.getXLfoPanel().getDisplay()->getBounds(),
              juce::Rectangle<int>(192 - 63, 46 - 11, 475, 60));
    EXPECT_EQ(xmod.getXAdsrPanel().envAmp.slider.getBounds().getCentre(),
              juce::Point<int>(845 - 797, 124 - 38));

    // The selection outlives the editor.
    xmod.setSelectedParameter("VCO1PulseWidth");
    f.editor.reset();
    f.open();
    EXPECT_EQ(f.gui().getFxSection().getXModPanel().getSelectedParameter(), "VCO1PulseWidth");
    EXPECT_EQ(f.gui().getFxSection().getXModPanel().getXLfoPanel().lfoRate.slider.getName(),
              "VCO1PulseWidthLfoRate");
}

TEST(EditorXModPanel, SlidersOutliveTheMacroStateTreeTheyFollow)
{
    // The effects section is built before the macros panel that owns the tree, and destroyed after it.
    auto slider = std::make_unique<TKJuce_Slider>();
    {
        juce::ValueTree state{Zorvan_GUI_Base::macroGUIStateType};
        slider->setMacroGUIState(state);
        state.setProperty(TKJuce_Slider::coronasAreVisible, 5, nullptr);
    }
    slider.reset();
}
