#include "TestHelpers.h"
#include "gui/editor/EditorFixture.h"
#include "gui/editor/UserControls.h"
#include "gui/editor/Zorvan_GUI.h"
#include "gui/editor/Zorvan_Main_Section.h"
#include "gui/foundation/FakeMouse.h"
#include "gui/foundation/TKJuce_ChoiceDisplay.h"
#include "gui/foundation/TKJuce_PopupDisplay.h"
#include "gui/foundation/TKJuce_ReverbPresetDisplay.h"
#include "gui/foundation/TKJuce_Slider.h"
#include "gui/foundation/Zorvan_Parameter_Display.h"
#include "parameters/TempoSyncTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <typeindex>
#include <typeinfo>
#include <vector>

// The rule: every way a user sets a control of the editor (a drag, a run of the wheel, a double click, each
// key, typed text, a menu choice, a click) is one undo step when it changes something and none when it does
// not; UNDO gives back the whole state from before it and REDO the whole state after it. Every control the
// editor shows, in the collapsed and in the extended view, through its own handlers as the framework calls
// them.

namespace
{
struct Editor
{
    explicit Editor(bool extended)
    {
        f.processor.prepareToPlay(48000.0, 64);
        f.settings().setProperty(Zorvan3AudioProcessor::isExtended, extended, nullptr);
        auto& editor = f.open();
        editor.setSize(2607 / 2, 2052 / 2);
        editor.setVisible(true);
        test::pumpMessages(5);
    }

    juce::UndoManager& history() { return f.processor.getUndoManager(); }
    int steps() { return history().getUndoDescriptions().size(); }

    std::vector<float> state() { return test::userState(f.processor); }

    void press(const char* name)
    {
        auto* button = test::findNamed<juce::Button>(*f.editor, name);
        ASSERT_NE(button, nullptr);
        button->onClick();
        test::pumpMessages(1);
    }

    test::EditorFixture f;
};

juce::MouseEvent wheelEvent(juce::Component& c, juce::Time at)
{
    const auto centre = c.getLocalBounds().getCentre().toFloat();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), centre, {}, 0.0f, 0.0f, 0.0f,
                            0.0f, 0.0f, &c, &c, at, centre, at, 0, false);
}

struct Way
{
    const char* name;
    // Acts on the control; false when the way does not apply to it.
    std::function<bool(Editor&, juce::Component&)> act;
};

std::vector<Way> ways()
{
    const auto key = [](int code)
    {
        return [code](Editor&, juce::Component& c)
        {
            auto* slider = dynamic_cast<juce::Slider*>(&c);
            if (slider == nullptr)
                return false;
            slider->keyPressed(juce::KeyPress(code));
            return true;
        };
    };
    static juce::Time clock = juce::Time::getCurrentTime();
    return {
        {"drag",
         [](Editor&, juce::Component& c)
         {
             if (dynamic_cast<juce::Slider*>(&c) == nullptr)
                 return false;
             const auto from = c.getLocalBounds().getCentre().toFloat();
             test::dragThrough(c, from, {from.translated(0.0f, -12.0f), from.translated(0.0f, -40.0f)});
             return true;
         }},
        {"wheel run",
         [](Editor&, juce::Component& c)
         {
             if (dynamic_cast<juce::Slider*>(&c) == nullptr)
                 return false;
             // Three notches of one turn, then (a second later) the next action is another run.
             clock += juce::RelativeTime::seconds(2.0);
             for (int notch = 0; notch < 3; ++notch)
                 c.mouseWheelMove(wheelEvent(c, clock + juce::RelativeTime::milliseconds(40 * notch)),
                                  juce::MouseWheelDetails{0.0f, 0.25f, false, false, false});
             return true;
         }},
        {"double click",
         [](Editor&, juce::Component& c)
         {
             if (dynamic_cast<juce::Slider*>(&c) == nullptr)
                 return false;
             const auto centre = c.getLocalBounds().getCentre().toFloat();
             c.mouseDoubleClick(test::mouseEventAt(c, centre, {}, centre, 2));
             return true;
         }},
        {"double click as the system sends it",
         [](Editor&, juce::Component& c)
         {
             // A display that steps on every click takes a double click as its two clicks.
             if (dynamic_cast<juce::Slider*>(&c) == nullptr ||
                 dynamic_cast<TKJuce_PopupDisplay*>(&c) != nullptr)
                 return false;
             // Off the centre, where the first press alone may move a lever or a fader before the double
             // click resets it: the press, its release, the second press and the double click are one action.
             const auto at = c.getLocalBounds().toFloat().getRelativePoint(0.5f, 0.2f);
             const auto left = juce::ModifierKeys::leftButtonModifier;
             c.mouseDown(test::mouseEventAt(c, at, left, at, 1));
             c.mouseUp(test::mouseEventAt(c, at, {}, at, 1));
             c.mouseDown(test::mouseEventAt(c, at, left, at, 2));
             c.mouseDoubleClick(test::mouseEventAt(c, at, left, at, 2));
             c.mouseUp(test::mouseEventAt(c, at, {}, at, 2));
             return true;
         }},
        {"up", key(juce::KeyPress::upKey)},
        {"down", key(juce::KeyPress::downKey)},
        {"page up", key(juce::KeyPress::pageUpKey)},
        {"page down", key(juce::KeyPress::pageDownKey)},
        {"home", key(juce::KeyPress::homeKey)},
        {"end", key(juce::KeyPress::endKey)},
        {"typed text",
         [](Editor& e, juce::Component& c)
         {
             auto* knob = dynamic_cast<TKJuce_Slider*>(&c);
             auto* parameter = e.f.processor.getParameterTree().getParameter(c.getName());
             if (knob == nullptr || parameter == nullptr)
                 return false;
             auto& display = e.f.main().getParameterDisplay();
             display.sliderMouseDown(knob);
             const auto position = parameter->getValue() < 0.5f ? 0.8f : 0.2f;
             display.getValueLabel().setText(parameter->getText(position, 0), juce::dontSendNotification);
             display.getValueLabel().textWasEdited();
             return true;
         }},
        {"menu",
         [](Editor&, juce::Component& c)
         {
             if (auto* choice = dynamic_cast<TKJuce_ChoiceDisplay*>(&c))
                 choice->applyMenuChoice(choice->getValue() < 2.0 ? 3 : 1);
             else if (auto* preset = dynamic_cast<TKJuce_ReverbPresetDisplay*>(&c))
                 preset->applyMenuChoice(preset->getValue() < 3.0 ? 4 : 2);
             else
                 return false;
             return true;
         }},
        {"click",
         [](Editor&, juce::Component& c)
         {
             auto* button = dynamic_cast<juce::Button*>(&c);
             if (button == nullptr)
                 return false;
             button->triggerClick();
             test::pumpMessages(2);
             return true;
         }},
    };
}

void walkEveryControlEveryWay(bool extended)
{
    Editor e(extended);
    auto& tree = e.f.processor.getParameterTree();
    std::vector<juce::Component*> controls;
    test::collectUserControls(e.f.gui(), e.f.gui(), tree, controls);
    ASSERT_GT(controls.size(), extended ? 100u : 30u);
    // A sanitized build looks for what the threads do to memory: the first control of each kind and a third
    // of the others, drawn at random, take every way and show that as well; the normal build takes every one.
    if (test::sanitizedBuild)
    {
        std::mt19937 random(extended ? 2u : 1u);
        // A kind: the control's class, its slider style, and whether it sets a parameter of many steps.
        std::set<std::tuple<std::type_index, int, int>> kinds;
        std::vector<juce::Component*> drawn;
        for (auto* control : controls)
        {
            auto* slider = dynamic_cast<juce::Slider*>(control);
            auto* parameter = tree.getParameter(control->getName());
            const std::tuple<std::type_index, int, int> kind{
                typeid(*control), slider != nullptr ? static_cast<int>(slider->getSliderStyle()) : -1,
                parameter == nullptr           ? -1
                : parameter->getNumSteps() > 2 ? 1
                                               : 0};
            if (kinds.insert(kind).second || random() % 3 == 0)
                drawn.push_back(control);
        }
        controls = drawn;
    }

    std::map<std::string, int> changedBy;
    for (auto* control : controls)
    {
        const auto name = control->getName();
        auto* parameter = tree.getParameter(name);
        for (const auto& way : ways())
        {
            SCOPED_TRACE(name + ": " + way.name + (extended ? " (extended)" : " (collapsed)"));
            // Away from its ends and its default, set as a host sets it: no step of the user's.
            if (parameter != nullptr && parameter->getNumSteps() > 2)
            {
                parameter->setValueNotifyingHost(0.37f);
                test::pumpMessages(1);
            }
            e.history().clearUndoHistory();

            const auto before = e.state();
            if (!way.act(e, *control))
                continue;
            const auto after = e.state();
            if (after == before)
            {
                EXPECT_EQ(e.steps(), 0) << "a step that changed nothing";
                continue;
            }
            ++changedBy[way.name];
            ASSERT_EQ(e.steps(), 1);
            e.press("Undo");
            EXPECT_EQ(e.state(), before) << "UNDO did not give back the state before";
            e.press("Redo");
            EXPECT_EQ(e.state(), after) << "REDO did not give back the state after";
        }
    }
    // Every way reached controls that it moved.
    for (const auto& way : ways())
        EXPECT_GT(changedBy[way.name], 0) << way.name;
}
} // namespace

TEST(UserEditWays, EveryControlOfTheCollapsedEditorEveryWayIsOneStepThatUndoAndRedoGiveBackWhole)
{
    walkEveryControlEveryWay(false);
}

TEST(UserEditWays, EveryControlOfTheExtendedEditorEveryWayIsOneStepThatUndoAndRedoGiveBackWhole)
{
    walkEveryControlEveryWay(true);
}

// A run of the wheel is one step however many notches it takes; a pause longer than a run's gap, another
// action of the user's, or an UNDO between two notches begins a new one.
TEST(UserEditWays, AWheelRunIsOneStepAndEndsWithAPauseAnotherActionOrAnUndo)
{
    Editor e(true);
    auto& tree = e.f.processor.getParameterTree();
    auto* polyphony = test::findNamed<juce::Slider>(e.f.gui(), "Polyphony");
    auto* gain = test::findNamed<juce::Slider>(e.f.gui(), "DistGain");
    ASSERT_NE(polyphony, nullptr);
    ASSERT_NE(gain, nullptr);
    tree.getParameter("Polyphony")->setValueNotifyingHost(0.0f);
    test::pumpMessages(1);
    e.history().clearUndoHistory();

    auto at = juce::Time::getCurrentTime();
    const auto notch = [&](juce::Slider& s, int ms)
    {
        at += juce::RelativeTime::milliseconds(ms);
        s.mouseWheelMove(wheelEvent(s, at), juce::MouseWheelDetails{0.0f, 0.25f, false, false, false});
    };
    for (int i = 0; i < 6; ++i)
        notch(*polyphony, 60);
    EXPECT_EQ(polyphony->getValue(), 7.0);
    EXPECT_EQ(e.steps(), 1);

    notch(*polyphony, EditHistory::UserAction::runGapMs + 100);
    EXPECT_EQ(e.steps(), 2) << "a pause ends a run";
    notch(*gain, 20);
    notch(*polyphony, 20);
    EXPECT_EQ(e.steps(), 4) << "a notch on another control ends a run";
    e.press("Undo");
    EXPECT_EQ(polyphony->getValue(), 8.0);
    notch(*polyphony, 20);
    EXPECT_EQ(polyphony->getValue(), 9.0);
    e.press("Undo");
    EXPECT_EQ(polyphony->getValue(), 8.0) << "a notch after an UNDO is a step of its own";
    e.press("Undo");
    e.press("Undo");
    EXPECT_EQ(polyphony->getValue(), 7.0);
    e.press("Undo");
    EXPECT_EQ(polyphony->getValue(), 1.0) << "the six notches of the first run are one step";
}

// The reverb's preset display moves from preset to preset under the wheel and stores each, as a click does.
TEST(UserEditWays, TheWheelOnTheReverbPresetStoresWholePresets)
{
    Editor e(true);
    auto* preset = test::findNamed<TKJuce_ReverbPresetDisplay>(e.f.gui(), "ReverbPreset");
    ASSERT_NE(preset, nullptr);
    auto at = juce::Time::getCurrentTime();
    for (const auto delta : {0.25f, 0.25f, -0.25f, 0.6f})
    {
        at += juce::RelativeTime::seconds(1.0);
        preset->mouseWheelMove(wheelEvent(*preset, at),
                               juce::MouseWheelDetails{0.0f, delta, false, false, false});
        const auto stored = static_cast<int>(
            e.f.processor.getProcessorData().getProperty(Zorvan3AudioProcessor::ReverbPreset, -1));
        EXPECT_EQ(preset->getValue(), std::round(preset->getValue()));
        EXPECT_EQ(preset->getValue(), stored + 1.0);
        test::pumpMessages(2);
        juce::Image picture(juce::Image::ARGB, 80, 60, true);
        juce::Graphics g(picture);
        preset->paint(g);
        EXPECT_EQ(preset->getText(), juce::String(stored + 1));
    }
}

// The keys on a time knob that follows the tempo move it from one beat value to the next, as a drag does.
TEST(UserEditWays, KeysOnATempoFollowingKnobMoveFromBeatValueToBeatValue)
{
    Editor e(true);
    auto& tree = e.f.processor.getParameterTree();
    for (const auto* id : {"PPCLfoRate", "DelayTimeL"})
    {
        SCOPED_TRACE(id);
        auto* knob = test::findNamed<TKJuce_Slider>(e.f.gui(), id);
        ASSERT_NE(knob, nullptr);
        ASSERT_TRUE(knob->getFollowsHostTempo());
        const auto& beatsOf = juce::String(id) == "PPCLfoRate" ? TempoSync::rateBeats : TempoSync::delayBeats;
        auto* parameter = tree.getParameter(id);
        parameter->setValueNotifyingHost(parameter->convertTo0to1(1.0f));
        test::pumpMessages(1);
        auto index = static_cast<int>(std::find(beatsOf.begin(), beatsOf.end(), 1.0f) - beatsOf.begin());
        for (const auto& [code, move] : std::vector<std::pair<int, int>>{{juce::KeyPress::downKey, -1},
                                                                         {juce::KeyPress::downKey, -1},
                                                                         {juce::KeyPress::upKey, 1},
                                                                         {juce::KeyPress::upKey, 1},
                                                                         {juce::KeyPress::upKey, 1},
                                                                         {juce::KeyPress::leftKey, -1}})
        {
            EXPECT_TRUE(knob->keyPressed(juce::KeyPress(code)));
            index += move;
            EXPECT_NEAR(parameter->convertFrom0to1(parameter->getValue()),
                        beatsOf[static_cast<size_t>(index)], 1.0e-4f * beatsOf[static_cast<size_t>(index)]);
        }
        knob->keyPressed(juce::KeyPress(juce::KeyPress::homeKey));
        EXPECT_NEAR(parameter->convertFrom0to1(parameter->getValue()), beatsOf.front(), 1.0e-6f);
        knob->keyPressed(juce::KeyPress(juce::KeyPress::pageUpKey));
        const auto afterPage = parameter->convertFrom0to1(parameter->getValue());
        EXPECT_GT(afterPage, beatsOf.front());
        EXPECT_NEAR(snapToNearestTableValue(beatsOf, afterPage), afterPage, 1.0e-4f * afterPage);
    }
}

// What the parameter display shows of a time or a rate, typed back in, gives the value it names: the text
// shows again unchanged, in every mode (beats and seconds, the LFO's sync on and off).
TEST(UserEditWays, EveryTimeAndRateTextTypedBackIntoTheDisplayGivesTheValueItNames)
{
    Editor e(true);
    auto& tree = e.f.processor.getParameterTree();
    auto& display = e.f.main().getParameterDisplay();
    const auto block = [&e]
    {
        std::thread audio(
            [&e]
            {
                juce::AudioBuffer<float> buffer(2, 64);
                juce::MidiBuffer midi;
                e.f.processor.processBlock(buffer, midi);
            });
        audio.join();
        test::pumpMessages(1);
    };

    int typed = 0;
    for (const auto inSeconds : {false, true})
        for (const auto sync : {false, true})
        {
            tree.getParameter("DontTrackHostTempo")->setValueNotifyingHost(inSeconds ? 1.0f : 0.0f);
            tree.getParameter("LFOSync")->setValueNotifyingHost(sync ? 1.0f : 0.0f);
            block();
            for (const auto* id : {"LFOFreq", "DelayTimeL", "DelayTimeR", "PPCLfoRate"})
            {
                auto* parameter = tree.getParameter(id);
                auto* knob = test::findNamed<TKJuce_Slider>(e.f.gui(), id);
                ASSERT_NE(knob, nullptr) << id;
                for (int i = 0; i <= 40; ++i)
                {
                    // Positions off the beat values too, as a host or an older project leaves them.
                    parameter->setValueNotifyingHost(static_cast<float>(i) / 40.0f * 0.999f + 0.0003f);
                    test::pumpMessages(1);
                    display.sliderMouseDown(knob);
                    const auto shown = display.getValueLabel().getText();
                    display.getValueLabel().setText(shown, juce::dontSendNotification);
                    display.getValueLabel().textWasEdited();
                    SCOPED_TRACE(juce::String(id) + " \"" + shown + "\"" +
                                 (inSeconds ? " seconds" : " beats") + (sync ? " synced" : ""));
                    EXPECT_EQ(parameter->getCurrentValueAsText(), shown);
                    EXPECT_EQ(display.getValueLabel().getText(), shown);
                    ++typed;
                }
            }
        }
    EXPECT_EQ(typed, 4 * 4 * 41);
}
