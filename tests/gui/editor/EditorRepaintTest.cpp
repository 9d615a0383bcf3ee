#include "RepaintRecorder.h"
#include "TestHelpers.h"
#include "XModFixture.h"
#include "gui/editor/EditorFixture.h"

#include <gtest/gtest.h>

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

INSTANTIATE_TEST_SUITE_P(Views, EditorRepaint, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& view)
                         { return std::string(view.param ? "Extended" : "Collapsed"); });
} // namespace
