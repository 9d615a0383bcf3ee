#pragma once

#include "TestHelpers.h"
#include "gui/foundation/DataArchive.h"
#include "processor/ProcessorFolders.h"
#include "processor/Zorvan3AudioProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace paneltest
{
// A real processor and a reference component of the editor's design size that a panel is placed on.
class PanelFixture : public ::testing::Test
{
protected:
    PanelFixture()
    {
        // The pictures the build painted, so that what a panel draws can be looked at.
        DataArchive::shared().reopen(juce::File(ZORVAN_BUILT_ARCHIVE));
        reference.setBounds(0, 0, 2607, 2052);
        reference.setVisible(true);
    }
    ~PanelFixture() override { DataArchive::shared().reopen(DataArchive::getDataArchiveFile()); }

    void place(juce::Component& panel)
    {
        reference.addAndMakeVisible(panel);
        panel.setBounds(reference.getLocalBounds());
    }

    juce::RangedAudioParameter& parameter(const juce::String& id)
    {
        auto* p = processor.getParameterTree().getParameter(id);
        EXPECT_NE(p, nullptr) << id;
        return *p;
    }
    void setNormalised(const juce::String& id, float value) { parameter(id).setValueNotifyingHost(value); }
    float normalised(const juce::String& id) { return parameter(id).getValue(); }

    test::ProcessorFolders folders;
    Zorvan3AudioProcessor processor;
    juce::Component reference;
};

inline void collect(juce::Component& c, std::vector<juce::Component*>& out)
{
    for (auto* child : c.getChildren())
    {
        out.push_back(child);
        collect(*child, out);
    }
}

// Every component under root that carries a parameter ID as its name.
inline std::vector<juce::Component*> boundControls(juce::Component& root,
                                                   juce::AudioProcessorValueTreeState& tree)
{
    std::vector<juce::Component*> all, bound;
    collect(root, all);
    for (auto* c : all)
        if (c->getName().isNotEmpty() && tree.getParameter(c->getName()) != nullptr)
            bound.push_back(c);
    return bound;
}

inline std::map<juce::String, float> snapshot(juce::AudioProcessorValueTreeState& tree)
{
    std::map<juce::String, float> values;
    for (auto* p : tree.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(p))
            values[ranged->paramID] = ranged->getValue();
    return values;
}

// Moves a control as a user would: a slider to the other end of its range, a switch over.
inline void move(juce::Component& c)
{
    if (auto* slider = dynamic_cast<juce::Slider*>(&c))
    {
        const auto target = slider->getValue() > (slider->getMinimum() + slider->getMaximum()) / 2
                                ? slider->getMinimum()
                                : slider->getMaximum();
        slider->setValue(target, juce::sendNotificationSync);
    }
    else if (auto* button = dynamic_cast<juce::Button*>(&c))
    {
        if (button->getClickingTogglesState())
            button->setToggleState(!button->getToggleState(), juce::sendNotificationSync);
        else
            button->onClick();
    }
    test::pumpMessages(5);
}

// Whether a control shows its parameter's present value.
inline bool showsValue(juce::Component& c, juce::RangedAudioParameter& p)
{
    const auto plain = p.convertFrom0to1(p.getValue());
    if (auto* slider = dynamic_cast<juce::Slider*>(&c))
        return std::abs(slider->getValue() - static_cast<double>(plain)) <=
               1e-3 * std::max(1.0, std::abs(slider->getMaximum() - slider->getMinimum()));
    if (auto* button = dynamic_cast<juce::Button*>(&c))
        return button->getToggleState() == (p.getValue() >= 0.5f);
    return false;
}

/** Every control that names a parameter moves that parameter and no other, and follows it back; moved
    together with `linked`, a parameter may also move its partners. Controls listed in `showsOtherwise` show
    their parameter their own way (keyboard-mode switches, spring-back pads) and are checked by their tests.
 */
inline void expectEveryControlBoundToItsParameterAlone(
    juce::Component& root, juce::AudioProcessorValueTreeState& tree,
    std::vector<juce::String> showsOtherwise = {},
    const std::map<juce::String, std::vector<juce::String>>& linked = {})
{
    const auto controls = boundControls(root, tree);
    ASSERT_FALSE(controls.empty());
    for (auto* c : controls)
    {
        const auto id = c->getName();
        const auto special =
            std::find(showsOtherwise.begin(), showsOtherwise.end(), id) != showsOtherwise.end();
        const auto before = snapshot(tree);
        move(*c);
        const auto after = snapshot(tree);
        if (!special)
        {
            EXPECT_NE(before.at(id), after.at(id)) << id << " did not move its parameter";
        }
        const auto partners = linked.count(id) != 0 ? linked.at(id) : std::vector<juce::String>{};
        for (const auto& [other, value] : after)
        {
            if (other != id && std::find(partners.begin(), partners.end(), other) == partners.end())
            {
                EXPECT_EQ(before.at(other), value) << "moving " << id << " moved " << other;
            }
        }

        if (special)
            continue;
        auto& p = *tree.getParameter(id);
        p.setValueNotifyingHost(p.getValue() >= 0.5f ? 0.0f : 1.0f);
        test::pumpMessages(5);
        EXPECT_TRUE(showsValue(*c, p)) << id << " does not follow its parameter";
    }
}

// The component found under each bound control's centre is that control (or a part of it).
inline void expectHitTestsFindEachControl(juce::Component& reference, juce::Component& root,
                                          juce::AudioProcessorValueTreeState& tree)
{
    for (auto* c : boundControls(root, tree))
    {
        bool visible = true;
        for (auto* p = c; p != &reference && p != nullptr; p = p->getParentComponent())
            visible = visible && p->isVisible();
        if (!visible)
            continue;
        const auto centre = reference.getLocalArea(c->getParentComponent(), c->getBounds()).getCentre();
        auto* found = reference.getComponentAt(centre);
        EXPECT_TRUE(found == c || c->isParentOf(found)) << c->getName() << " at " << centre.toString()
                                                        << " hit " << (found ? found->getName() : "nothing");
    }
}
} // namespace paneltest
