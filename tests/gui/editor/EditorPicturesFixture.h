#pragma once

#include "RepaintRecorder.h"
#include "TestHelpers.h"
#include "XModFixture.h"
#include "gui/editor/EditorFixture.h"
#include "gui/foundation/GraphicsRecorder.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

namespace test
{
// Kept copies may stand up to a sixteenth of a pixel from where the renderer would put the picture, which
// changes a pixel of a sharp edge by up to a sixth of the range; a stale picture, a wrong frame or an area
// not repainted changes many pixels by far more.
constexpr int mostLevelsApart = 64;

/**
    An editor open in either view (the test's parameter: extended) and the picture a window keeps of it:
    painted whole as it opens, then only where the editor asked to be repainted. What the window shows is
    compared with the editor drawn afresh.
*/
class EditorPicturesFixture : public ::testing::TestWithParam<bool>
{
protected:
    EditorPicturesFixture()
    {
        f.settings().setProperty(Zorvan3AudioProcessor::isExtended, GetParam(), nullptr);
        f.open().setVisible(true);
        repaints = &RepaintRecorder::attachTo(*f.editor);
        pumpMessages(50);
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
        pumpMessages(5);
        paintAskedAreas();
    }

    // The same for the areas asked for so far, without running the message loop.
    void paintAskedAreas()
    {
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
        GraphicsRecorder direct(f.editor->getWidth(), f.editor->getHeight());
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

    BuiltArchiveForPanels archive;
    EditorFixture f;
    RepaintRecorder* repaints = nullptr;
    juce::Image window;
};
} // namespace test
