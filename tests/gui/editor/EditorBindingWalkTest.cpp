#include "PanelFixture.h"
#include "XModFixture.h"
#include "gui/editor/EditorFixture.h"
#include "gui/editor/PanelLayouts.h"
#include "gui/editor/Zorvan_GUI.h"
#include "gui/editor/Zorvan_Main_Section.h"
#include "parameters/ParameterIDs.h"

namespace
{
namespace layout = PanelLayout;

juce::Component* findNamed(juce::Component& root, const juce::String& name)
{
    for (auto* child : root.getChildren())
    {
        if (child->getName() == name)
            return child;
        if (auto* found = findNamed(*child, name))
            return found;
    }
    return nullptr;
}

// The editor's component for a control of a layout table: the one named after its parameter (the X-mod
// sub-panels' after the selected parameter's setting), or for a role that names no parameter, the panel
// member that is that control. A hot area is no component: null.
juce::Component* controlFor(Zorvan_GUI& gui, const layout::Panel& panel, const layout::Control& c)
{
    const juce::String key(c.key);
    auto& main = gui.getMainSection();
    auto& fx = gui.getFxSection();
    auto& xmod = fx.getXModPanel();
    if (&panel == &layout::xlfo || &panel == &layout::xadsr)
    {
        if (key.startsWith("shape"))
            return &xmod.getXLfoPanel().getShapeSwitch(key.getTrailingIntValue()).imageSwitch;
        return findNamed(&panel == &layout::xlfo ? static_cast<juce::Component&>(xmod.getXLfoPanel())
                                                 : static_cast<juce::Component&>(xmod.getXAdsrPanel()),
                         xmod.getSelectedParameter() + key);
    }
    if (c.kind == layout::Kind::hotArea)
        return nullptr;

    auto& global = main.getGlobalPanel();
    auto& macros = main.getMacrosPanel();
    if (key.startsWith("KeyboardMode"))
        for (auto& s : global.keyboardModeSwitches)
            if (s->index == key.getTrailingIntValue())
                return &s->button;
    const std::map<juce::String, juce::Component*> roles{
        {"GlobalTempo", &global.tempoDisplay},
        {"PPCBendDown", &main.getSubOscPanel().bendDownPad.pad},
        {"PPCBendUp", &main.getSubOscPanel().bendUpPad.pad},
        {"VelocityAmount", &main.getEnvPanel().velocityAmount.slider},
        {"AftertouchAmount", &main.getEnvPanel().aftertouchAmount.slider},
        {"ClearLabel", &macros.clearLabel},
        {"ReverbPreset", &fx.getReverbPanel().presetDisplay},
        {"DelayLock", &fx.getDelayPanel().lockSwitch.imageSwitch},
        {"ReverbLock", &fx.getReverbPanel().lockSwitch.imageSwitch},
        {"DistortionLock", &fx.getDistortionPanel().lockSwitch.imageSwitch}};
    if (const auto role = roles.find(key); role != roles.end())
        return role->second;
    const auto macroIndex = static_cast<size_t>(juce::jlimit(1, 4, key.substring(5, 6).getIntValue()) - 1);
    if (key.startsWith("macro") && key.endsWith("Handle"))
        return &macros.macroKnobs[macroIndex]->dragHandle;
    if (key.startsWith("macro") && key.endsWith("Display"))
        return &macros.macroKnobs[macroIndex]->display;
    return findNamed(panel.section == layout::Section::main ? static_cast<juce::Component&>(main)
                                                            : static_cast<juce::Component&>(fx),
                     key);
}
} // namespace

// The whole editor, extended: every panel of the layout tables is built, each control of each table stands at
// its place and size and is hit at its centre, and every control bound to a parameter moves that parameter
// alone and follows it back.
TEST(EditorBindingWalk, EveryPanelBindsItsTableAndEachControlStandsAndIsHitWhereItsTableSays)
{
    test::BuiltArchiveForPanels archive;
    test::EditorFixture f;
    f.settings().setProperty(Zorvan3AudioProcessor::isExtended, true, nullptr);
    auto& editor = f.open();
    editor.setSize(2607 / 2, 2052 / 2);
    editor.setVisible(true);
    auto& gui = f.gui();
    auto& tree = f.processor.getParameterTree();

    int panels = 0;
    for (const auto* panel : layout::allPanels)
    {
        ++panels;
        for (const auto& c : *panel)
        {
            SCOPED_TRACE(juce::String(panel->title) + " " + c.key);
            const auto area = areaOf(c);
            const juce::Rectangle<int> expected(area.x, area.y, area.w, area.h);
            auto* control = controlFor(gui, *panel, c);
            if (c.kind == layout::Kind::hotArea)
            {
                const auto index = static_cast<size_t>(juce::String(c.key).substring(5, 6).getIntValue() - 1);
                auto& macros = f.main().getMacrosPanel();
                EXPECT_EQ(gui.getLocalArea(&macros, macros.macroKnobs[index]->hotArea), expected);
                continue;
            }
            ASSERT_NE(control, nullptr);
            EXPECT_EQ(gui.getLocalArea(control->getParentComponent(), control->getBounds()), expected);

            bool shown = true;
            for (auto* p = control; p != &gui && p != nullptr; p = p->getParentComponent())
                shown = shown && p->isVisible();
            // The clear button and its label show only while learning; a plug-in's tempo read-out takes
            // no clicks.
            bool clicks = true, childClicks = true;
            control->getInterceptsMouseClicks(clicks, childClicks);
            if (!shown || !clicks)
                continue;
            auto* hit = gui.getComponentAt(expected.getCentre());
            EXPECT_TRUE(hit == control || control->isParentOf(hit))
                << "hit " << (hit != nullptr ? hit->getName() : juce::String("nothing"));
        }
    }
    EXPECT_EQ(panels, 13);

    auto& fx = f.gui().getFxSection();
    const std::vector<juce::Component*> roots{&f.main(), &fx.getXModPanel(), &fx.getDistortionPanel(),
                                              &fx.getDelayPanel(), &fx.getReverbPanel()};
    // The shape switches carry the name of the parameter selected when they were built and set the shape
    // of the one selected now, each to its own shape.
    const auto shapeSwitchName = fx.getXModPanel().getXLfoPanel().getShapeSwitch(0).imageSwitch.getName();
    const auto selectedShape = fx.getXModPanel().getSelectedParameter() + XModSuffixes::LfoShape;
    for (auto* root : roots)
    {
        // The pads spring back to rest: their own tests push them.
        const bool xmod = root == &fx.getXModPanel();
        paneltest::expectEveryControlBoundToItsParameterAlone(
            *root, tree,
            xmod ? std::vector<juce::String>{shapeSwitchName}
                 : std::vector<juce::String>{"KeyboardMode", "PPCBendAmount", "PPCLfoDepth"},
            xmod ? std::map<juce::String, std::vector<juce::String>>{{shapeSwitchName, {selectedShape}}}
                 : std::map<juce::String, std::vector<juce::String>>{});
    }
}
