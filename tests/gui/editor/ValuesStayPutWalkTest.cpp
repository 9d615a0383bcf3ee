#include "TestHelpers.h"
#include "gui/editor/EditorFixture.h"
#include "gui/editor/XModFixture.h"
#include "gui/editor/Zorvan_GUI.h"
#include "parameters/ParameterIDs.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <thread>
#include <vector>

// Only the user moves a value. A project restored with the editor closed keeps every value it saved, on a
// beat or not and between steps or not, while the editor opens and closes in both views and every skin,
// while the X-mod panel turns to other parameters, and while a host's automation switches the tempo and
// sync modes (which move only the switches it sets): the next save is the restored project, but for what
// the automation set. A seeded walk of such actions over random projects.
namespace
{
using P = Zorvan3AudioProcessor;

class ValuesStayPutWalk : public ::testing::Test
{
protected:
    juce::RangedAudioParameter& parameter(const juce::String& id)
    {
        return *f.processor.getParameterTree().getParameter(id);
    }

    // Every parameter at a random position, as host automation sets it.
    void randomise(std::mt19937& random)
    {
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        for (auto* p : f.processor.getParameters())
            if (!p->isMetaParameter())
                p->setValueNotifyingHost(unit(random));
        test::pumpMessages(10);
    }

    juce::MemoryBlock save()
    {
        juce::MemoryBlock state;
        f.processor.getStateInformation(state);
        return state;
    }

    static juce::ValueTree treeOf(const juce::MemoryBlock& state)
    {
        const auto xml =
            juce::AudioProcessor::getXmlFromBinary(state.getData(), static_cast<int>(state.getSize()));
        return xml != nullptr ? juce::ValueTree::fromXml(*xml) : juce::ValueTree();
    }

    // Where the present values differ from the expected ones, by parameter ID.
    juce::StringArray moved(const std::map<juce::String, float>& expected)
    {
        juce::StringArray result;
        for (const auto& [id, value] : expected)
            if (parameter(id).getValue() != value)
                result.add(id + " " + juce::String(value) + " -> " + juce::String(parameter(id).getValue()));
        return result;
    }

    std::map<juce::String, float> values()
    {
        std::map<juce::String, float> result;
        for (auto* p : f.processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(p))
                result[ranged->getParameterID()] = ranged->getValue();
        return result;
    }

    test::BuiltArchiveForPanels archive;
    test::EditorFixture f;
};
} // namespace

TEST_F(ValuesStayPutWalk, ARestoredProjectKeepsEveryValueThroughEditorsSkinsViewsAndModeAutomation)
{
    f.processor.prepareToPlay(48000.0, 512);
    const juce::StringArray modes{ParamIDs::DontTrackHostTempo, ParamIDs::LFOSync, ParamIDs::DelayTimeSync};
    const juce::StringArray targets{ParamIDs::VCFFreq, ParamIDs::DelayTimeL, ParamIDs::LFOFreq,
                                    ParamIDs::OutputAmp, ParamIDs::Portamento};
    const int seeds = test::sanitizedBuild ? 1 : 2;
    const int steps = test::sanitizedBuild ? 6 : 16;

    for (int seed = 1; seed <= seeds; ++seed)
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);

        // A random project, saved; other values; the project restored with the editor closed.
        randomise(random);
        const auto project = save();
        randomise(random);
        f.processor.setStateInformation(project.getData(), static_cast<int>(project.getSize()));
        ASSERT_TRUE(test::pumpUntil([this] { return !f.processor.isRestoringProject(); }));
        test::pumpMessages(10);
        auto expected = values();

        // Opened and closed in every skin and both views (a sanitized build, where an opening takes seconds:
        // the extended view in the default skin): the next save is the project.
        for (int skin = 0; skin < 3; ++skin)
            for (const bool extended : {false, true})
            {
                if (test::sanitizedBuild && (skin != 2 || !extended))
                    continue;
                f.settings().setProperty(P::EditorSkin, skin, nullptr);
                f.settings().setProperty(P::isExtended, extended, nullptr);
                f.open();
                test::pumpMessages(10);
                EXPECT_EQ(moved(expected).joinIntoString("; "), "")
                    << "open, skin " << skin << ", extended " << extended;
                f.editor.reset();
                test::pumpMessages(10);
                EXPECT_EQ(moved(expected).joinIntoString("; "), "") << "closed, skin " << skin;
            }
        EXPECT_TRUE(treeOf(save()).isEquivalentTo(treeOf(project))) << "the save after the editor differs";

        // The walk: the editor opens and closes, the X-mod panel turns, a host switches the modes on its
        // own thread or the message thread; only what the host set moves.
        for (int step = 0; step < steps; ++step)
        {
            const auto action = random() % 4;
            if (action == 0)
            {
                if (f.editor != nullptr)
                    f.editor.reset();
                else
                {
                    f.settings().setProperty(P::EditorSkin, static_cast<int>(random() % 3), nullptr);
                    f.settings().setProperty(P::isExtended, random() % 2 == 0, nullptr);
                    f.open();
                }
            }
            else if (action == 1 && f.editor != nullptr)
                f.gui().getFxSection().getXModPanel().setSelectedParameter(targets[(int)(random() % 5)]);
            else
            {
                const auto& id = modes[(int)(random() % 3)];
                // Off, on, or between the two.
                const float position =
                    std::array<float, 4>{0.0f, 1.0f, unit(random), unit(random)}[random() % 4];
                if (action == 2)
                    std::thread([&] { parameter(id).setValueNotifyingHost(position); }).join();
                else
                    parameter(id).setValueNotifyingHost(position);
                expected[id] = parameter(id).getValue();
            }
            test::pumpMessages(10);
            EXPECT_EQ(moved(expected).joinIntoString("; "), "") << "step " << step << ", action " << action;
        }
        f.editor.reset();
        test::pumpMessages(10);

        // The next save: the project, with the modes the host set.
        std::map<juce::String, float> saved;
        for (const auto& child : treeOf(save()).getChildWithName("parameter_data"))
            saved[child["id"].toString()] = static_cast<float>(child["value"]);
        int differ = 0;
        for (const auto& child : treeOf(project).getChildWithName("parameter_data"))
        {
            const auto id = child["id"].toString();
            const auto want = modes.contains(id) ? expected[id] : static_cast<float>(child["value"]);
            if (saved[id] != want && ++differ <= 10)
                ADD_FAILURE() << id << " saved " << saved[id] << ", project " << want;
        }
        EXPECT_EQ(differ, 0);
    }
}
