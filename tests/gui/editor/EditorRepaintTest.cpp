#include "RepaintRecorder.h"
#include "TestHelpers.h"
#include "XModFixture.h"
#include "gui/editor/EditorFixture.h"
#include "gui/foundation/TKJuce_Slider.h"
#include "gui/foundation/Zorvan_SmallKnob_LookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

// A value the host sets repaints the controls that show it, never a panel or the editor: a host that
// automates many values (a validator sets every one, a hundred times a second) would otherwise have the
// message thread paint the editor again and again, while the host waits for it. The same for a project
// restored over a value the host moved. Both views; every parameter in turn, random values.
namespace
{
// The most of the editor one value may repaint: a fader with the read-out line that names it comes to 2 %; a
// panel of the editor is several times more.
constexpr double mostRepaintedByOneValue = 0.03;

class EditorRepaint : public ::testing::TestWithParam<bool>
{
protected:
    EditorRepaint()
    {
        f.settings().setProperty(Zorvan3AudioProcessor::isExtended, GetParam(), nullptr);
        f.open().setVisible(true);
        repaints = &test::RepaintRecorder::attachTo(*f.editor);
        // What the editor repaints as it opens is none of a value's.
        test::pumpMessages(50);
        repaints->take();
    }

    double repaintedShare()
    {
        test::pumpMessages(1);
        return repaints->shareOf(repaints->take());
    }

    test::BuiltArchiveForPanels archive;
    test::EditorFixture f;
    test::RepaintRecorder* repaints = nullptr;
};

TEST_P(EditorRepaint, AHostValueRepaintsItsOwnControlsOnly)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const auto& parameters = f.processor.getParameters();
    for (int i = 0; i < parameters.size(); i += test::sanitizedBuild ? 5 : 1)
    {
        parameters[i]->setValueNotifyingHost(unit(random));
        EXPECT_LE(repaintedShare(), mostRepaintedByOneValue) << parameters[i]->getName(64);
    }
}

TEST_P(EditorRepaint, AProjectRestoredOverOneMovedValueRepaintsItsControlsOnly)
{
    juce::MemoryBlock project;
    f.processor.getStateInformation(project);
    std::mt19937 random(4);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const auto& parameters = f.processor.getParameters();
    for (int i = 0; i < parameters.size(); i += test::sanitizedBuild ? 35 : 7)
    {
        parameters[i]->setValueNotifyingHost(unit(random));
        repaintedShare();
        f.processor.setStateInformation(project.getData(), static_cast<int>(project.getSize()));
        EXPECT_LE(repaintedShare(), mostRepaintedByOneValue) << parameters[i]->getName(64);
    }
}

// A knob the host turns, once painted, repaints where its picture turns, inside its tick ring: not the ring,
// nor the knob's whole square. A window on a screen repaints some fifty of them a frame under automation.
TEST_P(EditorRepaint, AKnobTurnedByTheHostRepaintsInsideItsTickRingOnly)
{
    juce::Image window(juce::Image::ARGB, f.editor->getWidth(), f.editor->getHeight(), true);
    const auto paint = [&](const juce::RectangleList<int>& areas)
    {
        juce::Graphics g(window);
        g.reduceClipRegion(areas);
        f.editor->paintEntireComponent(g, true);
    };
    paint(juce::RectangleList<int>(f.editor->getLocalBounds()));

    const auto shownInEditor = [&](juce::Component& c)
    {
        for (auto* p = &c; p != nullptr && p != f.editor.get(); p = p->getParentComponent())
            if (!p->isVisible())
                return false;
        return true;
    };
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int knobs = 0;
    std::function<void(juce::Component&)> walk = [&](juce::Component& c)
    {
        for (auto* child : c.getChildren())
        {
            auto* knob = dynamic_cast<TKJuce_Slider*>(child);
            auto* parameter =
                knob != nullptr ? f.processor.getParameterTree().getParameter(knob->getName()) : nullptr;
            if (parameter != nullptr && shownInEditor(*knob) &&
                knob->getSliderStyle() != juce::Slider::LinearVertical &&
                dynamic_cast<Zorvan_SmallKnob_LookAndFeel*>(&knob->getLookAndFeel()) != nullptr)
            {
                ++knobs;
                const auto square = f.editor->getLocalArea(knob, knob->getLocalBounds());
                // Far enough from where it was to show another frame.
                parameter->setValueNotifyingHost(
                    std::fmod(parameter->getValue() + 0.3f + 0.4f * unit(random), 1.0f));
                test::pumpMessages(1);
                const auto areas = repaints->take();
                double covered = 0.0;
                // Of what else it asks, the read-out line that names the value lies elsewhere.
                for (const auto& area : areas)
                    if (area.intersects(square))
                    {
                        EXPECT_TRUE(square.contains(area)) << knob->getName() << ": " << area.toString();
                        covered += static_cast<double>(area.getWidth()) * area.getHeight();
                    }
                EXPECT_GT(covered, 0.0) << knob->getName();
                EXPECT_LT(covered, 0.85 * square.getWidth() * square.getHeight()) << knob->getName();
                paint(areas);
            }
            walk(*child);
        }
    };
    walk(*f.editor);
    EXPECT_GT(knobs, 0);
}

INSTANTIATE_TEST_SUITE_P(Views, EditorRepaint, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& view)
                         { return std::string(view.param ? "Extended" : "Collapsed"); });
} // namespace
