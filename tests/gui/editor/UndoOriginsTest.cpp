#include "TestHelpers.h"
#include "gui/editor/EditorFixture.h"
#include "gui/editor/Zorvan_GUI.h"
#include "gui/editor/Zorvan_Main_Section.h"
#include "gui/foundation/FakeMouse.h"
#include "gui/foundation/TKJuce_ChoiceDisplay.h"
#include "gui/foundation/TKJuce_Slider.h"
#include "gui/foundation/Zorvan_Parameter_Display.h"
#include "parameters/TK_MacroProcessorParameter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

// The rule: an Undo takes back exactly the user's last action in the editor, a Redo gives it back, and
// every value anyone else set stays as it was set: the host on its own thread and on the message thread,
// a controller mapped to a macro or to a parameter, the sustain pedal, the host's automation switching the
// times to the tempo, whether it comes before, during or after the user's gesture. And every way the user
// sets a control (a drag, the wheel, a double click, each key, a click, typed text, a menu) is one step of
// its own. Every action goes through the control's own handlers, as the framework delivers it.

namespace
{
constexpr int parameterController = 20;
constexpr int macroController = 21;

class Instance
{
public:
    Instance()
    {
        f.processor.prepareToPlay(48000.0, 64);
        auto map = f.processor.getMidiCCManager().getTree();
        for (const auto& [id, controller] :
             {std::pair<juce::String, int>{"VCO2Amp", parameterController}, {"macro1", macroController}})
            map.appendChild(juce::ValueTree{MidiCCManager::MAPPING,
                                            {{MidiCCManager::id, id}, {MidiCCManager::cc, controller}}},
                            nullptr);
        f.open();
    }

    juce::RangedAudioParameter& parameter(const juce::String& id)
    {
        auto* p = f.processor.getParameterTree().getParameter(id);
        if (p == nullptr)
            throw std::runtime_error(("no parameter " + id).toStdString());
        return *p;
    }

    template <typename Control> Control& control(const juce::String& id)
    {
        auto* found = test::findNamed<Control>(*f.editor, id);
        if (found == nullptr)
            throw std::runtime_error(("no control " + id).toStdString());
        return *found;
    }

    TKJuce_Slider& knob(const juce::String& id) { return control<TKJuce_Slider>(id); }
    juce::UndoManager& history() { return f.processor.getUndoManager(); }
    int steps() { return history().getUndoDescriptions().size(); }

    std::vector<float> values()
    {
        std::vector<float> all;
        for (auto* p : f.processor.getParameters())
            all.push_back(p->getValue());
        return all;
    }

    int index(const juce::String& id) { return parameter(id).getParameterIndex(); }

    // The editor's UNDO and REDO buttons.
    void press(const char* name)
    {
        auto& button = control<juce::Button>(name);
        ASSERT_TRUE(button.onClick != nullptr);
        button.onClick();
    }

    // One block of the host's audio thread with the message in it.
    void playOnTheAudioThread(const juce::MidiMessage& message)
    {
        juce::MidiBuffer midi;
        midi.addEvent(message, 0);
        std::thread audio(
            [this, &midi]
            {
                juce::AudioBuffer<float> buffer(2, 64);
                f.processor.processBlock(buffer, midi);
            });
        audio.join();
    }

    test::EditorFixture f;
};

// A drag of a knob by the mouse, as press, drag and release events, in two halves so that something else
// can happen between them.
struct KnobDrag
{
    KnobDrag(juce::Slider& k, juce::ModifierKeys held = juce::ModifierKeys::leftButtonModifier)
        : knob(k)
        , mods(held)
        // Towards the middle of the range, wherever the knob stands.
        , step(knob.valueToProportionOfLength(knob.getValue()) > 0.5 ? 30.0f : -30.0f)
    {
    }

    void start()
    {
        knob.mouseDown(test::mouseEventAt(knob, from, mods, from));
        knob.mouseDrag(test::mouseEventAt(knob, from.translated(0.0f, step), mods, from));
    }

    void finish()
    {
        const auto to = from.translated(0.0f, 2.0f * step);
        knob.mouseDrag(test::mouseEventAt(knob, to, mods, from));
        knob.mouseUp(test::mouseEventAt(knob, to, mods, from));
    }

    juce::Slider& knob;
    const juce::ModifierKeys mods;
    const float step;
    const juce::Point<float> from{10.0f, 100.0f};
};

enum class Moment
{
    before,
    during,
    after
};

struct Origin
{
    const char* name;
    // Sets its values; the n-th time it is called.
    std::function<void(Instance&, int)> act;
    // Whether the user's action is the mapping amount of a knob mapped to macro 1 (else a knob's value).
    bool amountDrag = false;
};

const std::vector<Origin>& origins()
{
    static const std::vector<Origin> all{
        {"the host on its own thread",
         [](Instance& in, int n)
         {
             auto& p = in.parameter("VCO1Amp");
             std::thread host([&p, n] { p.setValueNotifyingHost(n % 2 == 0 ? 0.123f : 0.39f); });
             host.join();
         }},
        {"the host on the message thread", [](Instance& in, int n)
         { in.parameter("VCO1Amp").setValueNotifyingHost(n % 2 == 0 ? 0.123f : 0.39f); }},
        {"a controller mapped to a parameter",
         [](Instance& in, int n) {
             in.playOnTheAudioThread(juce::MidiMessage::controllerEvent(1, parameterController, 20 + 30 * n));
         }},
        {"a controller mapped to a macro",
         [](Instance& in, int n)
         { in.playOnTheAudioThread(juce::MidiMessage::controllerEvent(1, macroController, 40 + 30 * n)); },
         true},
        {"the sustain pedal", [](Instance& in, int n)
         { in.playOnTheAudioThread(juce::MidiMessage::controllerEvent(1, 64, n % 2 == 0 ? 127 : 0)); }},
        {"the host's automation switching the times to the tempo",
         [](Instance& in, int n)
         {
             // In milliseconds a time may stand off the beat; following the tempo again may put it on one.
             auto& mode = in.parameter("DontTrackHostTempo");
             auto& time = in.parameter("DelayTimeL");
             mode.setValueNotifyingHost(1.0f);
             time.setValueNotifyingHost(time.convertTo0to1(0.1885f * static_cast<float>(n + 1)));
             mode.setValueNotifyingHost(0.0f);
             test::pumpMessages(5);
         }},
    };
    return all;
}

const char* nameOf(Moment m)
{
    return m == Moment::before ? "before" : m == Moment::during ? "during" : "after";
}

TEST(UndoOrigins, AnUndoTakesBackTheUsersLastGestureAndEveryValueSetByAnyoneElseStays)
{
    for (const auto& origin : origins())
    {
        Instance in;
        auto& gain = in.knob("DistGain");
        auto& tone = in.knob("DistTone");
        auto* macro = dynamic_cast<TK_MacroProcessorParameter*>(&in.parameter("macro1"));
        ASSERT_NE(macro, nullptr);
        if (origin.amountDrag)
        {
            // The knob the macro drives, with the macro-amount modifier held for the drag.
            macro->addMapping("DistTone");
            tone.setMacroAmountModifier(TKJuce_Slider::cmdCtrl);
            tone.setModifierSource([] { return juce::ModifierKeys(juce::ModifierKeys::ctrlModifier); });
        }
        const auto amount = [macro] { return macro->getMappingAmount("DistTone"); };
        int n = 0;

        for (const auto moment : {Moment::before, Moment::during, Moment::after})
        {
            const std::string where = std::string(origin.name) + ", " + nameOf(moment) + " the gesture";
            in.history().clearUndoHistory();
            const auto outside = [&]
            {
                const auto unset = in.values();
                origin.act(in, n++);
                EXPECT_NE(in.values(), unset) << where << ": the origin set nothing";
            };
            if (moment == Moment::before)
                outside();

            const auto valuesBefore = in.values();
            const auto amountBefore = amount();
            KnobDrag drag(origin.amountDrag ? tone : gain,
                          origin.amountDrag ? juce::ModifierKeys(juce::ModifierKeys::ctrlModifier |
                                                                 juce::ModifierKeys::leftButtonModifier)
                                            : juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier));
            drag.start();
            if (moment == Moment::during)
                outside();
            drag.finish();
            const auto valuesAfterGesture = in.values();
            const auto amountAfterGesture = amount();
            if (moment == Moment::after)
                outside();

            // What the user's gesture changed: the knob's value, or the mapping's amount.
            const auto user = in.index("DistGain");
            if (origin.amountDrag)
                ASSERT_NE(amountAfterGesture, amountBefore) << where;
            else
                ASSERT_NE(valuesAfterGesture[static_cast<size_t>(user)],
                          valuesBefore[static_cast<size_t>(user)])
                    << where;
            EXPECT_EQ(in.steps(), 1) << where << ": the gesture is not one step";

            // Undo: the gesture alone is taken back.
            auto expected = in.values();
            if (!origin.amountDrag)
                expected[static_cast<size_t>(user)] = valuesBefore[static_cast<size_t>(user)];
            in.press("Undo");
            EXPECT_EQ(in.values(), expected) << where << ": Undo changed another value";
            EXPECT_EQ(amount(), amountBefore) << where;
            EXPECT_FALSE(in.history().canUndo()) << where;

            // Redo: the gesture comes back, and still nothing else moves.
            if (!origin.amountDrag)
                expected[static_cast<size_t>(user)] = valuesAfterGesture[static_cast<size_t>(user)];
            in.press("Redo");
            EXPECT_EQ(in.values(), expected) << where << ": Redo changed another value";
            EXPECT_EQ(amount(), amountAfterGesture) << where;
        }
    }
}

// Every way the user sets a control, each after a step of his and a value the host set on the message
// thread: the way makes one step of its own, Undo takes back that alone and Redo gives it back.
TEST(UndoOrigins, EveryWayTheUserSetsAControlIsOneStepOfItsOwn)
{
    Instance in;
    auto& gain = in.knob("DistGain");
    auto& tone = in.knob("DistTone");
    auto& display = in.f.main().getParameterDisplay();
    auto& destination = in.control<TKJuce_ChoiceDisplay>("ATDestination");
    auto& delayOn = in.control<juce::Button>("DelayState");
    auto& host = in.parameter("VCO1Amp");
    juce::Time wheelTime = juce::Time::getCurrentTime();
    const auto middle = [&gain] { return gain.getMinimum() + 0.4 * (gain.getMaximum() - gain.getMinimum()); };

    struct Way
    {
        const char* name;
        std::function<void()> act;
    };
    const auto key = [&gain](int code)
    { return [&gain, code] { EXPECT_TRUE(gain.keyPressed(juce::KeyPress(code))); }; };
    const std::vector<Way> ways{
        {"drag",
         [&]
         {
             KnobDrag drag(gain);
             drag.start();
             drag.finish();
         }},
        {"wheel",
         [&]
         {
             wheelTime += juce::RelativeTime::milliseconds(100);
             const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), {10.0f, 10.0f}, {},
                                      0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &gain, &gain, wheelTime, {10.0f, 10.0f},
                                      wheelTime, 0, false);
             gain.mouseWheelMove(e, juce::MouseWheelDetails{0.0f, 0.5f, false, false, false});
         }},
        {"double click",
         [&]
         {
             const auto centre = gain.getLocalBounds().getCentre().toFloat();
             gain.mouseDoubleClick(test::mouseEventAt(gain, centre, {}, centre, 2));
         }},
        {"up", key(juce::KeyPress::upKey)},
        {"down", key(juce::KeyPress::downKey)},
        {"right", key(juce::KeyPress::rightKey)},
        {"left", key(juce::KeyPress::leftKey)},
        {"page up", key(juce::KeyPress::pageUpKey)},
        {"page down", key(juce::KeyPress::pageDownKey)},
        {"home", key(juce::KeyPress::homeKey)},
        {"end", key(juce::KeyPress::endKey)},
        {"click",
         [&]
         {
             const auto wasOn = delayOn.getToggleState();
             delayOn.triggerClick();
             test::pumpUntil([&] { return delayOn.getToggleState() != wasOn; });
         }},
        {"typed text",
         [&]
         {
             display.sliderMouseDown(&gain);
             display.getValueLabel().setText(gain.getTextFromValue(gain.getMaximum() * 0.9),
                                             juce::dontSendNotification);
             display.getValueLabel().textWasEdited();
         }},
        {"menu", [&] { destination.applyMenuChoice(destination.getValue() < 2.0 ? 3 : 1); }},
    };

    for (const auto& way : ways)
    {
        // The knob stands away from its ends and from its default, so that every way moves it.
        gain.setValue(middle(), juce::sendNotificationSync);
        test::pumpMessages(1);
        in.history().clearUndoHistory();

        KnobDrag earlier(tone);
        earlier.start();
        earlier.finish();
        ASSERT_EQ(in.steps(), 1) << way.name;
        host.setValueNotifyingHost(host.getValue() < 0.5f ? 0.8f : 0.2f);

        const auto before = in.values();
        way.act();
        const auto after = in.values();
        ASSERT_NE(after, before) << way.name << " changed nothing";
        EXPECT_EQ(in.steps(), 2) << way.name << " is not one step of its own";

        in.press("Undo");
        EXPECT_EQ(in.values(), before) << way.name << ": Undo did not take back exactly its change";
        EXPECT_EQ(in.steps(), 1) << way.name;
        in.press("Redo");
        EXPECT_EQ(in.values(), after) << way.name << ": Redo did not give it back";
    }
}

// However many values the host sends on the message thread, none joins the user's step: the history keeps
// what the user did and nothing more. A sanitized build sends fewer.
TEST(UndoOrigins, HostValuesOnTheMessageThreadLeaveTheHistoryWithinItsLimits)
{
    Instance in;
    auto& gain = in.knob("DistGain");
    KnobDrag drag(gain);
    drag.start();
    drag.finish();
    const auto dragged = gain.getValue();
    ASSERT_EQ(in.steps(), 1);
    const auto actions = in.history().getNumActionsInCurrentTransaction();

    auto& host = in.parameter("VCO1Amp");
    const int values = test::sanitizedBuild ? 10000 : 100000;
    for (int i = 0; i < values; ++i)
        host.setValueNotifyingHost(static_cast<float>(i % 1000) / 1000.0f);
    EXPECT_EQ(in.steps(), 1);
    EXPECT_EQ(in.history().getNumActionsInCurrentTransaction(), actions);

    const auto hostValue = host.getValue();
    in.press("Undo");
    EXPECT_NE(gain.getValue(), dragged);
    EXPECT_EQ(host.getValue(), hostValue);
    EXPECT_FALSE(in.history().canUndo());
}
} // namespace
