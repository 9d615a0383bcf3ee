#include "PanelFixture.h"
#include "XModFixture.h"
#include "gui/editor/EditorFixture.h"
#include "gui/editor/PanelLayouts.h"

namespace
{

// The parameter IDs a layout table names (its other keys are roles such as a macro's handle).
std::vector<juce::String> walkNamedParameters(const PanelLayout::Panel& panel,
                                              juce::AudioProcessorValueTreeState& tree)
{
    std::vector<juce::String> ids;
    for (const auto& control : panel)
        if (tree.getParameter(control.key) != nullptr)
            ids.emplace_back(control.key);
    return ids;
}
} // namespace

// The whole editor, extended: every synth and effect panel that is built binds every parameter its table
// names, each control moves its parameter alone and follows it back, and a click at its centre reaches it.
// Panels still standing in bind nothing and are left out until they are built.
TEST(EditorBindingWalk, EveryBuiltPanelBindsItsParametersAloneAndEachControlIsHitAtItsCentre)
{
    test::BuiltArchiveForPanels archive;
    test::EditorFixture f;
    f.settings().setProperty(Zorvan3AudioProcessor::isExtended, true, nullptr);
    auto& editor = f.open();
    editor.setSize(2607 / 2, 2052 / 2);
    editor.setVisible(true);
    auto& tree = f.processor.getParameterTree();

    // The synth and effect panels; the X-mod panel binds the selected parameter's settings instead.
    auto& fx = f.gui().getFxSection();
    const std::vector<juce::Component*> roots{&f.main(), &fx.getDistortionPanel(), &fx.getDelayPanel(),
                                              &fx.getReverbPanel()};
    std::set<juce::String> bound;
    for (auto* root : roots)
        for (auto* c : paneltest::boundControls(*root, tree))
            bound.insert(c->getName());

    int builtPanels = 0;
    for (const auto* panel : PanelLayout::allPanels)
    {
        const auto ids = walkNamedParameters(*panel, tree);
        const auto built =
            std::any_of(ids.begin(), ids.end(), [&](const auto& id) { return bound.count(id) != 0; });
        if (!built)
            continue;
        ++builtPanels;
        for (const auto& id : ids)
            EXPECT_EQ(bound.count(id), 1u) << id << " of " << panel->title << " has no control in the editor";
    }
    EXPECT_GE(builtPanels, 5); // at least global, macros and the three effects

    const std::map<juce::String, std::vector<juce::String>> linked{
        {"DelayTimeL", {"DelayTimeR"}}, {"DelayTimeR", {"DelayTimeL"}}, {"DelayTimeSync", {"DelayTimeR"}}};
    for (auto* root : roots)
    {
        // The pads spring back to rest: their own tests push them.
        paneltest::expectEveryControlBoundToItsParameterAlone(
            *root, tree, {"KeyboardMode", "PPCBendAmount", "PPCLfoDepth"}, linked);
        paneltest::expectHitTestsFindEachControl(editor, *root, tree);
    }
}
