#include "EditorPicturesFixture.h"

// The editor keeps its pictures scaled to the window and repaints only what changed. What a window shows of
// it, painted only where the editor asked to be repainted, must stay what the editor draws afresh with every
// picture resampled at paint time: after host values on every slider, knob and film strip, a skin change, a
// new window size, and values set while the editor was hidden. Both views.
namespace
{
class EditorPictures : public test::EditorPicturesFixture
{
};

TEST_P(EditorPictures, WhatTheWindowShowsAfterValuesSkinsSizesAndAHiddenSpellIsWhatTheEditorDraws)
{
    std::mt19937 random(7);
    const int every = test::sanitizedBuild ? 3 : 1;
    expectWindowShowsTheEditor("opening");

    for (int round = 0; round < (test::sanitizedBuild ? 1 : 3); ++round)
    {
        setRandomValues(random, every);
        paintRepaints();
        expectWindowShowsTheEditor("host values");
    }

    for (int skin : {0, 1})
    {
        f.settings().setProperty(Zorvan3AudioProcessor::EditorSkin, skin, nullptr);
        paintRepaints();
        expectWindowShowsTheEditor(skin == 0 ? "skin 0" : "skin 1");
        setRandomValues(random, every);
        paintRepaints();
        expectWindowShowsTheEditor("host values in the new skin");
    }

    // A new size is a new scale: the window paints everything again.
    for (int width : {1000, 1400})
    {
        f.editor->setSize(width, f.editor->getSizeForWidth(width).getHeight());
        test::pumpMessages(5);
        paintAll();
        expectWindowShowsTheEditor(width == 1000 ? "width 1000" : "width 1400");
        setRandomValues(random, every);
        paintRepaints();
        expectWindowShowsTheEditor("host values at the new size");
    }

    // Values set while the window or one fader is hidden are shown when they show again.
    f.editor->setVisible(false);
    setRandomValues(random, every);
    test::pumpMessages(5);
    f.editor->setVisible(true);
    paintRepaints();
    expectWindowShowsTheEditor("the window shown again");

    juce::Slider* fader = nullptr;
    for (auto* slider : sliders())
        if (slider->getName() == "VCFResonance")
            fader = slider;
    ASSERT_NE(fader, nullptr);
    fader->setVisible(false);
    paintRepaints();
    f.processor.getParameterTree().getParameter(fader->getName())->setValueNotifyingHost(0.83f);
    test::pumpMessages(5);
    fader->setVisible(true);
    paintRepaints();
    expectWindowShowsTheEditor("a fader shown again");
}

INSTANTIATE_TEST_SUITE_P(Views, EditorPictures, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& view)
                         { return std::string(view.param ? "Extended" : "Collapsed"); });
} // namespace
