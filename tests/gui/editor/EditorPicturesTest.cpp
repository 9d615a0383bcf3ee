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

// A host's automation curve moves most controls by less than a knob's frame or a fader thumb's pixel from
// one block to the next. Such a value asks no repaint of its control; one drawn elsewhere does.
TEST_P(EditorPictures, AValueDrawnAsTheOneShownAsksNoRepaintOfItsControl)
{
    const auto repaintedOver = [this](juce::Slider& slider)
    {
        test::pumpMessages(5);
        const auto area = f.editor->getLocalArea(&slider, slider.getLocalBounds());
        return repaints->take().intersects(area);
    };
    // A fader and a knob: a value, one a hair away (drawn the same: the same frame of the knob's strip, the
    // thumb on the same pixel) and one drawn elsewhere.
    juce::Slider* fader = nullptr;
    juce::Slider* knob = nullptr;
    const auto shown = [this](juce::Component* c)
    {
        for (; c != nullptr && c != f.editor.get(); c = c->getParentComponent())
            if (!c->isVisible())
                return false;
        return c != nullptr;
    };
    for (auto* s : sliders())
        if (shown(s) && f.processor.getParameterTree().getParameter(s->getName()) != nullptr)
        {
            if (s->getName() == "VCFResonance")
                fader = s;
            else if (knob == nullptr && s->isRotary())
                knob = s;
        }
    ASSERT_NE(fader, nullptr);
    ASSERT_NE(knob, nullptr);
    for (auto* slider : {fader, knob})
    {
        SCOPED_TRACE(slider->getName());
        auto* parameter = f.processor.getParameterTree().getParameter(slider->getName());
        const auto drawnAt = [&](float normalised)
        {
            const auto v = static_cast<double>(parameter->convertFrom0to1(normalised));
            return slider->isRotary() ? slider->valueToProportionOfLength(v) * 126.0
                                      : slider->getPositionOfValue(v);
        };
        // A value whose frame or pixel a hair's move cannot leave, whole or half (a thumb of odd height).
        auto value = 0.45f;
        const auto fraction = [&](float v) { return drawnAt(v) - std::floor(drawnAt(v)); };
        while (value < 0.55f && !(fraction(value) > 0.2 && fraction(value) < 0.3))
            value += 0.0003f;
        ASSERT_LT(value, 0.55f);
        const auto same = value + 0.0001f, elsewhere = 0.6f;
        ASSERT_LT(std::abs(drawnAt(same) - drawnAt(value)), 0.05);
        parameter->setValueNotifyingHost(value);
        paintRepaints();
        parameter->setValueNotifyingHost(same);
        EXPECT_FALSE(repaintedOver(*slider));
        paintRepaints();
        parameter->setValueNotifyingHost(elsewhere);
        EXPECT_TRUE(repaintedOver(*slider));
        paintRepaints();
    }
}

INSTANTIATE_TEST_SUITE_P(Views, EditorPictures, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& view)
                         { return std::string(view.param ? "Extended" : "Collapsed"); });
} // namespace
