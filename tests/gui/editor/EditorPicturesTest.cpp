#include "RepaintRecorder.h"
#include "TestHelpers.h"
#include "XModFixture.h"
#include "gui/editor/EditorFixture.h"
#include "gui/foundation/GraphicsRecorder.h"

#include <gtest/gtest.h>

#include <random>

// The editor keeps its pictures scaled to the window and repaints only what changed. What a window shows of
// it, painted only where the editor asked to be repainted, must stay what the editor draws afresh with every
// picture resampled at paint time: after host values on every slider, knob and film strip, a skin change, a
// new window size, and values set while the editor was hidden. Both views.
namespace
{
// Kept copies may stand up to a sixteenth of a pixel from where the renderer would put the picture, which
// changes a pixel of a sharp edge by up to a sixth of the range; a stale picture, a wrong frame or an area
// not repainted changes many pixels by far more.
constexpr int mostLevelsApart = 64;

class EditorPictures : public ::testing::TestWithParam<bool>
{
protected:
    EditorPictures()
    {
        f.settings().setProperty(Zorvan3AudioProcessor::isExtended, GetParam(), nullptr);
        f.open().setVisible(true);
        repaints = &test::RepaintRecorder::attachTo(*f.editor);
        test::pumpMessages(50);
        paintAll();
    }

    // The window's picture of the editor, painted whole, as when it opens or changes size.
    void paintAll()
    {
        repaints->take();
        window = juce::Image(juce::Image::ARGB, f.editor->getWidth(), f.editor->getHeight(), true);
        juce::Graphics g(window);
        f.editor->paintEntireComponent(g, true);
    }

    // What a window does with the areas the editor asked to have repainted: clears and paints them.
    void paintRepaints()
    {
        test::pumpMessages(5);
        const auto areas = repaints->take();
        if (areas.isEmpty())
            return;
        for (const auto& area : areas)
            window.clear(area);
        juce::Graphics g(window);
        g.reduceClipRegion(areas);
        f.editor->paintEntireComponent(g, true);
    }

    // The editor drawn afresh through a context other than the window's renderer, which has every picture
    // resampled as it is drawn.
    juce::Image drawnAfresh()
    {
        test::GraphicsRecorder direct(f.editor->getWidth(), f.editor->getHeight());
        {
            juce::Graphics g(direct);
            f.editor->paintEntireComponent(g, true);
        }
        return direct.getImage();
    }

    // The window's picture against the fresh one: the pixels further apart than kept copies may stand.
    void expectWindowShowsTheEditor(const char* after)
    {
        const auto fresh = drawnAfresh();
        ASSERT_EQ(fresh.getBounds(), window.getBounds()) << after;
        int apart = 0, largest = 0;
        juce::Point<int> where;
        for (int y = 0; y < window.getHeight(); ++y)
            for (int x = 0; x < window.getWidth(); ++x)
            {
                const auto p = window.getPixelAt(x, y), q = fresh.getPixelAt(x, y);
                const auto d =
                    juce::jmax(std::abs(p.getRed() - q.getRed()), std::abs(p.getGreen() - q.getGreen()),
                               std::abs(p.getBlue() - q.getBlue()));
                if (d > largest)
                    where = {x, y};
                largest = juce::jmax(largest, d);
                apart += d > mostLevelsApart ? 1 : 0;
            }
        EXPECT_EQ(apart, 0) << after << ": pixels apart, the most " << largest << " levels at "
                            << where.toString();
    }

    // Random values, from the message thread as a host's automation there sets them, on the parameter of
    // every slider, knob and film strip the editor shows or hides.
    void setRandomValues(std::mt19937& random, int every)
    {
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        int n = 0;
        for (auto* slider : sliders())
            if (auto* parameter = f.processor.getParameterTree().getParameter(slider->getName());
                parameter != nullptr && n++ % every == 0)
                parameter->setValueNotifyingHost(unit(random));
    }

    std::vector<juce::Slider*> sliders()
    {
        std::vector<juce::Slider*> found;
        std::function<void(juce::Component&)> walk = [&](juce::Component& c)
        {
            for (auto* child : c.getChildren())
            {
                if (auto* slider = dynamic_cast<juce::Slider*>(child))
                    found.push_back(slider);
                walk(*child);
            }
        };
        walk(*f.editor);
        return found;
    }

    test::BuiltArchiveForPanels archive;
    test::EditorFixture f;
    test::RepaintRecorder* repaints = nullptr;
    juce::Image window;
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
