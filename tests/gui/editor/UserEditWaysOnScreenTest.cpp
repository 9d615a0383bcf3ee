#include "TestDisplay.h"
#include "PostedMessages.h"
#include "TestHelpers.h"
#include "gui/editor/EditorFixture.h"
#include "gui/editor/UserControls.h"
#include "gui/editor/XModFixture.h"
#include "gui/editor/Zorvan_FilterType_Switch.h"
#include "gui/editor/Zorvan_GUI.h"
#include "gui/editor/Zorvan_Main_Section.h"
#include "gui/foundation/ServerHand.h"
#include "gui/foundation/TKJuce_ChoiceDisplay.h"
#include "gui/foundation/TKJuce_PopupDisplay.h"
#include "gui/foundation/TKJuce_ReverbPresetDisplay.h"
#include "gui/foundation/TKJuce_Slider.h"
#include "gui/foundation/Zorvan_Macro_Display.h"
#include "gui/foundation/Zorvan_Parameter_Display.h"
#include "parameters/MacroTreeIDs.h"
#include "parameters/TK_MacroProcessorParameter.h"
#include "parameters/TempoSyncTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

// The rule of UserEditWays, on screen: the editor in a real window on an X server, and every way a hand sets
// a control made by the server's own mouse and keyboard (XTEST), menus opened by a real click and chosen
// with the mouse or the keys. After each: one undo step; UNDO, pressed with the mouse, gives back the state
// before and REDO the state after.

namespace
{
// The first menu window open that is none of those given: with none given, the menu; with the menu given, the
// sub-menu one of its items opened.
juce::Component* openMenuWindow(const std::vector<juce::Component*>& besides = {})
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent(i);
            window->getName() == "menu" && window->isShowing() && window->getNumChildComponents() > 0 &&
            std::find(besides.begin(), besides.end(), window) == besides.end())
            return window;
    return nullptr;
}

// What a component (or one within it) has been told of the mouse, counted as it is told. The waits count
// these, never the pointer's live position: asking the server where the pointer is reads its events into
// the connection's own queue, where they wait unseen until something else wakes the message loop.
struct Seen : juce::MouseListener
{
    explicit Seen(juce::Component& c)
        : component(c)
    {
        component.addMouseListener(this, true);
    }
    ~Seen() override { component.removeMouseListener(this); }
    Seen(const Seen&) = delete;
    Seen& operator=(const Seen&) = delete;

    void mouseEnter(const juce::MouseEvent& e) override { at(e); }
    void mouseMove(const juce::MouseEvent& e) override { at(e); }
    void mouseDrag(const juce::MouseEvent& e) override { at(e); }
    void mouseDown(const juce::MouseEvent& e) override
    {
        at(e);
        ++downs;
    }
    void mouseUp(const juce::MouseEvent& e) override
    {
        at(e);
        ++ups;
    }
    void mouseDoubleClick(const juce::MouseEvent&) override { ++doubleClicks; }
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++notches; }

    void at(const juce::MouseEvent& e)
    {
        last = e.getEventRelativeTo(&component).position;
        ++moves;
    }

    juce::Component& component;
    juce::Point<float> last{-1.0f, -1.0f};
    int moves = 0, downs = 0, ups = 0, doubleClicks = 0, notches = 0;
};

// The editor in a window of its own on the server, focused.
struct OnScreen
{
    explicit OnScreen(bool extended)
    {
        f.processor.prepareToPlay(48000.0, 64);
        f.settings().setProperty(Zorvan3AudioProcessor::isExtended, extended, nullptr);
        auto& editor = f.open();
        editor.setSize(2607 / 2, 2052 / 2);
        editor.setTopLeftPosition(40, 40);
        editor.addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
        editor.setVisible(true);
        editor.toFront(true);
        shown = focused();
        // A point of the window where no control lies: the hand goes there after each action.
        rest = editor.getComponentAt(editor.getWidth() / 2, 4);
    }
    ~OnScreen()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        waitFor([] { return openMenuWindow() == nullptr; });
        f.editor->removeFromDesktop();
    }

    // Pumps the messages until the condition holds. Each round wakes the editor's connection: the
    // framework's own questions to the server (where the pointer is, which keys are down, the menus'
    // timer) leave the events they read in the connection's queue, and without a new event on it the
    // message loop would not look there.
    template <typename Condition>
    bool waitFor(Condition&& condition, int timeout = test::patienceMilliseconds)
    {
        return test::pumpUntil(
            [&]
            {
                if (f.editor != nullptr)
                    hand.wake(*f.editor);
                return condition();
            },
            timeout);
    }

    // The window is mapped and has the keyboard's input: keys go to it.
    bool focused()
    {
        return waitFor(
            [&]
            {
                auto* peer = f.editor->getPeer();
                if (peer == nullptr || !f.editor->isShowing())
                    return false;
                if (!peer->isFocused())
                    peer->grabFocus();
                return peer->isFocused();
            });
    }

    juce::UndoManager& history() { return f.processor.getUndoManager(); }
    int steps() { return history().getUndoDescriptions().size(); }

    // Every parameter, the reverb's preset and the amount of each macro's every mapping.
    std::vector<float> state()
    {
        auto all = test::userState(f.processor);
        for (int number = 1; number <= 4; ++number)
            if (auto* macro = dynamic_cast<TK_MacroProcessorParameter*>(
                    f.processor.getParameterTree().getParameter("macro" + juce::String(number))))
                for (const auto& mapping : macro->getMappings())
                    all.push_back(static_cast<float>(mapping.getProperty(MacroTreeIDs::amount)));
        return all;
    }

    // The hand moves onto a point of the component, and the component has been told of the mouse there
    // (with a button held, it has had the drag to it). The point is found again while waiting: the window
    // manager may still be placing the window. The server tells of no move to where the pointer already
    // is; the last move was seen, so the component has been told. Near is measured in the window's pixels,
    // where the hand's point was rounded: in the component's own units a pixel is as many as the window is
    // scaled down, several in a window made small.
    bool moveTo(juce::Component& c, juce::Point<int> p)
    {
        lastMiss.clear();
        Seen seen(c);
        const auto inWindow = [&](juce::Point<float> local)
        { return c.getTopLevelComponent()->getLocalPoint(&c, local); };
        bool sent = false;
        auto sentAt = juce::Time::getMillisecondCounter();
        const auto moveHand = [&](juce::Point<int> to)
        {
            hand.moveTo(to);
            hand.send();
            handAt = to;
            sent = true;
            sentAt = juce::Time::getMillisecondCounter();
            seen.moves = 0;
        };
        movedBefore = waitFor(
            [&]
            {
                const auto at = hand.onScreen(c, p);
                if (at != handAt)
                {
                    moveHand(at);
                    return false;
                }
                if (!sent && movedBefore)
                    return true;
                if (sent && seen.moves > 0 &&
                    inWindow(seen.last).getDistanceFrom(inWindow(p.toFloat())) <= 2.0f)
                    return true;
                // A move the server told a window that went meanwhile (a menu closing under the hand) reaches
                // no one, and the server tells of no move to where the pointer already is: the hand goes a
                // pixel aside, and back in the next round.
                if (!sent || juce::Time::getMillisecondCounter() - sentAt > 1000)
                    moveHand(at + juce::Point<int>(1, 0));
                return false;
            });
        if (!movedBefore)
            lastMiss = juce::String("the hand at ") + hand.onScreen(c, p).toString() + " for " +
                       inWindow(p.toFloat()).toString() + " in the window; " + juce::String(seen.moves) +
                       " moves seen, the last at " + inWindow(seen.last).toString();
        return movedBefore;
    }
    bool hover(juce::Component& c, juce::Point<int> p) { return moveTo(c, p); }
    bool hover(juce::Component& c) { return hover(c, c.getLocalBounds().getCentre()); }

    // The hand moves away to where no control lies; the editor has handled everything made before once the
    // place has been told of the hand's arrival, the server's events reaching it in order. It goes to one
    // of two points in turn, so that there is always a move to tell of.
    bool settle()
    {
        restOnTheLeft = !restOnTheLeft;
        const juce::Point<int> point(f.editor->getWidth() / 2 + (restOnTheLeft ? -4 : 4), 4);
        return rest != nullptr && moveTo(*rest, rest->getLocalPoint(f.editor.get(), point));
    }

    // A button goes down (or up) over the component, and the component has been told.
    bool buttonDown(juce::Component& c, unsigned which = 1)
    {
        Seen seen(c);
        hand.button(which, true);
        hand.send();
        return waitFor([&] { return seen.downs > 0; });
    }
    bool buttonUp(juce::Component& c, unsigned which = 1)
    {
        Seen seen(c);
        hand.button(which, false);
        hand.send();
        return waitFor([&] { return seen.ups > 0; });
    }

    // A click with the mouse on a button of the editor; settles.
    void press(const char* name)
    {
        auto* button = test::findNamed<juce::Button>(f.gui(), name);
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(hover(*button));
        ASSERT_TRUE(buttonDown(*button));
        ASSERT_TRUE(buttonUp(*button));
        ASSERT_TRUE(settle());
    }

    // The pictures of the build: without them a notice lies over the editor.
    test::BuiltArchiveForPanels archive;
    test::EditorFixture f;
    test::ServerHand hand;
    bool shown = false;
    juce::Component* rest = nullptr;
    // Where the hand was last sent on the screen, and whether the move there was seen.
    juce::Point<int> handAt{-1, -1};
    bool movedBefore = false;
    // What the last move that was never seen whole saw instead.
    juce::String lastMiss;
    bool restOnTheLeft = false;
};

// A way that changed the state from before to after made one step, which UNDO, pressed with the mouse, gives
// back to before and REDO to after.
void expectOneStepGivenBack(OnScreen& s, const std::vector<float>& before, const std::vector<float>& after)
{
    EXPECT_EQ(s.steps(), 1) << "not one step";
    s.press("Undo");
    ASSERT_TRUE(s.waitFor([&] { return s.state() == before; })) << "UNDO did not give back the state before";
    s.press("Redo");
    ASSERT_TRUE(s.waitFor([&] { return s.state() == after; })) << "REDO did not give back the state after";
}

// A way a user sets a control, made by the hand; true when the editor has seen it whole.
using Act = std::function<bool(OnScreen&, juce::Component&)>;

// Where a press takes hold of the control: on a fader's thumb (a press beside it moves nothing), elsewhere
// its centre.
juce::Point<int> holdPoint(juce::Component& c)
{
    if (auto* slider = dynamic_cast<juce::Slider*>(&c);
        slider != nullptr && slider->getSliderStyle() == juce::Slider::LinearVertical)
        return {c.getWidth() / 2, juce::roundToInt(slider->getPositionOfValue(slider->getValue()))};
    return c.getLocalBounds().getCentre();
}

// A press, a drag upwards (downwards from the upper half) through several points, each seen by the control
// before the next is made, and the release.
bool drag(OnScreen& s, juce::Component& c)
{
    const auto from = holdPoint(c);
    // A fader takes a press only on its thumb as last drawn: the hand, as an eye, waits for the drawing.
    if (auto* fader = dynamic_cast<TKJuce_Slider*>(&c);
        fader != nullptr && fader->getSliderStyle() == juce::Slider::LinearVertical &&
        !s.waitFor([&] { return fader->thumbArea.contains(from.toFloat()); }))
        return false;
    const int direction = from.y > c.getHeight() / 3 ? -1 : 1;
    if (!s.hover(c, from))
        return false;
    if (!s.buttonDown(c))
        return false;
    for (int step = 1; step <= 5; ++step)
        if (!s.moveTo(c, from.translated(0, direction * 8 * step)))
            return false;
    return s.buttonUp(c);
}

// Drags the lever from its present position to the other end.
bool dragLever(OnScreen& s, juce::Component& c)
{
    const auto h = c.getHeight();
    const auto atTop = static_cast<juce::Slider&>(c).getValue() < 0.5;
    const juce::Point<int> from(c.getWidth() / 2, atTop ? h / 6 : h - h / 6);
    if (!s.hover(c, from) || !s.buttonDown(c))
        return false;
    for (int step = 1; step <= 4; ++step)
        if (!s.moveTo(c, from.translated(0, (atTop ? 1 : -1) * step * h / 6)))
            return false;
    return s.buttonUp(c);
}

// Several notches of one turn, at a hand's pace: one run.
bool wheelRun(OnScreen& s, juce::Component& c)
{
    if (!s.hover(c))
        return false;
    Seen seen(c);
    for (int notch = 0; notch < 4; ++notch)
        s.hand.click(4, notch == 0 ? 0 : 40);
    s.hand.send();
    return s.waitFor([&] { return seen.notches == 4; });
}

// Two clicks at a hand's pace at a point of the control: the system makes them a double click.
bool doubleClickAt(OnScreen& s, juce::Component& c, juce::Point<int> at)
{
    if (!s.hover(c, at))
        return false;
    Seen seen(c);
    s.hand.click(1);
    s.hand.click(1, 60);
    s.hand.send();
    return s.waitFor([&] { return seen.ups == 2 && seen.doubleClicks == 1; });
}

bool doubleClick(OnScreen& s, juce::Component& c)
{
    return doubleClickAt(s, c, c.getLocalBounds().getCentre());
}

// Off the centre, where the first click alone may move a lever or a fader before the double click resets it.
bool doubleClickOffCentre(OnScreen& s, juce::Component& c)
{
    return doubleClickAt(s, c, c.getLocalBounds().toFloat().getRelativePoint(0.5f, 0.2f).roundToInt());
}

// A double click on the lever's zone that is neither its position nor its default.
bool doubleClickAnotherZone(OnScreen& s, juce::Component& c)
{
    auto* parameter = s.f.processor.getParameterTree().getParameter(c.getName());
    if (parameter == nullptr)
        return false;
    const auto position = juce::roundToInt(static_cast<juce::Slider&>(c).getValue());
    const auto byDefault = juce::roundToInt(parameter->convertFrom0to1(parameter->getDefaultValue()));
    int zone = 0;
    while (zone == position || zone == byDefault)
        ++zone;
    return doubleClickAt(s, c, {c.getWidth() / 2, c.getHeight() * (2 * zone + 1) / 6});
}

bool click(OnScreen& s, juce::Component& c)
{
    return s.hover(c) && s.buttonDown(c) && s.buttonUp(c);
}

// The control has the keyboard focus (as Tab gives it) and the hand over it presses the keys.
Act keys(std::vector<const char*> symbols)
{
    return [symbols](OnScreen& s, juce::Component& c)
    {
        // A control that takes no keyboard focus takes no keys from a hand.
        if (!c.getWantsKeyboardFocus() || !s.focused())
            return false;
        c.grabKeyboardFocus();
        if (!s.hover(c) || !s.waitFor([&] { return c.hasKeyboardFocus(false); }))
            return false;
        for (const auto symbol : symbols)
            s.hand.tap(symbol);
        s.hand.send();
        return true;
    };
}

// A click on the knob shows its value in the parameter display; a click on the value opens it for typing,
// and the text typed with Return sets it.
Act typed(juce::String text)
{
    return [text](OnScreen& s, juce::Component& c)
    {
        auto& label = s.f.main().getParameterDisplay().getValueLabel();
        if (!s.focused() || !click(s, c) || !s.waitFor([&] { return label.isShowing(); }) ||
            !click(s, label) || !s.waitFor([&] { return label.getCurrentTextEditor() != nullptr; }))
            return false;
        auto* editor = label.getCurrentTextEditor();
        if (!s.waitFor([&] { return editor->hasKeyboardFocus(true); }))
            return false;
        s.hand.key("Control_L", true);
        s.hand.tap("a");
        s.hand.key("Control_L", false);
        s.hand.type(text);
        s.hand.tap("Return");
        s.hand.send();
        return s.waitFor([&] { return label.getCurrentTextEditor() == nullptr; });
    };
}

// The item of the control's menu farthest from the one its value stands for (the reverb preset's values count
// from 1): a choice that changes the value.
int farItemOf(juce::Component& c)
{
    const auto value = juce::roundToInt(static_cast<juce::Slider&>(c).getValue());
    const auto item = dynamic_cast<TKJuce_ReverbPresetDisplay*>(&c) != nullptr ? value - 1 : value;
    const auto count = static_cast<TKJuce_PopupDisplay&>(c).menu.getNumItems();
    return item < count / 2 ? count - 1 : 0;
}

bool highlighted(juce::Component& item)
{
    auto* handler = item.getAccessibilityHandler();
    return handler != nullptr && handler->hasFocus(false);
}

// A press of that button (with Ctrl held, when asked) opens the control's menu; the hand, the button still
// down, goes to the menu's item at the path's first index (by default the item farthest from the one the
// value stands for), where a sub-menu opens beside it, to the sub-menu's item at the next, and lets go on the
// last, as a hand chooses from a menu it opened. A menu takes a release only once it has seen the button down
// over an item (it highlights it) and once it has been open a moment, so that the release of the opening
// click chooses nothing.
Act menu(unsigned buttonNumber, bool ctrl, std::function<std::vector<int>(juce::Component&)> path = {})
{
    return [=](OnScreen& s, juce::Component& c)
    {
        const auto indices = path ? path(c) : std::vector<int>{farItemOf(c)};
        if (!s.hover(c))
        {
            auto* under =
                s.f.editor->getComponentAt(s.f.editor->getLocalPoint(&c, c.getLocalBounds().getCentre()));
            ADD_FAILURE() << "the control was never told of the hand over it; under its centre: "
                          << (under != nullptr ? under->getName() : juce::String("nothing")) << ", a menu "
                          << (openMenuWindow() != nullptr ? "open" : "closed") << "; " << s.lastMiss;
            return false;
        }
        // Whatever befalls the menu, the hand lets go at the end: a button left down on the server would
        // make the next press no press at all.
        const auto letGo = [&]
        {
            s.hand.button(buttonNumber, false);
            if (ctrl)
                s.hand.key("Control_L", false);
            s.hand.send();
        };
        const auto failed = [&](const char* what)
        {
            ADD_FAILURE() << what;
            letGo();
            return false;
        };
        if (ctrl)
            s.hand.key("Control_L", true);
        if (!s.buttonDown(c, buttonNumber))
            return failed("the control never had the press");
        std::vector<juce::Component*> windows;
        auto opened = juce::Time::getMillisecondCounter();
        for (const auto index : indices)
        {
            juce::Component* window = nullptr;
            if (!s.waitFor([&] { return (window = openMenuWindow(windows)) != nullptr; }))
                return failed("no menu opened");
            windows.push_back(window);
            opened = juce::Time::getMillisecondCounter();
            auto* item = window->getChildComponent(index);
            if (item == nullptr)
                return failed("the menu has no such item");
            // The button held, the server tells the window that had the press of every move, not the
            // menu's: the menu follows the pointer and highlights the item under it.
            s.movedBefore = false;
            s.handAt = s.hand.onScreen(*item, item->getLocalBounds().getCentre());
            s.hand.moveTo(s.handAt);
            s.hand.send();
            if (!s.waitFor([&] { return highlighted(*item); }))
                return failed("the item under the hand was never highlighted");
        }
        if (!s.waitFor([&] { return juce::Time::getMillisecondCounter() > opened + 300; }))
            return failed("the menu never stayed open");
        letGo();
        return s.waitFor([] { return openMenuWindow() == nullptr; }) || failed("the menu never closed");
    };
}

struct Case
{
    const char* control;
    const char* way;
    std::function<juce::Component*(OnScreen&)> find;
    Act act;
    // What else the state after it must hold.
    std::function<void(OnScreen&)> check = {};
    // A way that sets nothing on that control makes no step either.
    bool changes = true;
};

template <typename Type> std::function<juce::Component*(OnScreen&)> named(const char* name)
{
    return [name](OnScreen& s) -> juce::Component* { return test::findNamed<Type>(s.f.gui(), name); };
}

juce::Component* filterLever(OnScreen& s)
{
    return test::firstShowing(s.f.gui(), [](juce::Component& c)
                              { return dynamic_cast<Zorvan_FilterType_Switch*>(&c) != nullptr; });
}

float plainValue(OnScreen& s, const char* id)
{
    auto* parameter = s.f.processor.getParameterTree().getParameter(id);
    return parameter->convertFrom0to1(parameter->getValue());
}

std::vector<Case> cases()
{
    const auto knob = [](OnScreen& s) -> juce::Component*
    {
        // A knob of a continuous parameter that follows no tempo.
        return test::firstShowing(s.f.gui(),
                                  [&](juce::Component& c)
                                  {
                                      auto* k = dynamic_cast<TKJuce_Slider*>(&c);
                                      return k != nullptr &&
                                             k->getSliderStyle() == juce::Slider::RotaryVerticalDrag &&
                                             !k->getFollowsHostTempo() && k->getInterval() == 0.0 &&
                                             s.f.processor.getParameterTree().getParameter(k->getName()) !=
                                                 nullptr;
                                  });
    };
    const auto fader = named<TKJuce_Slider>("VCFFreq");
    const auto tempoKnob = named<TKJuce_Slider>("PPCLfoRate");
    const auto polyphony = named<juce::Slider>("Polyphony");
    const auto bendRange = named<juce::Slider>("BendRange");
    const auto button = named<juce::Button>("LFOSync");
    const auto choice = [](OnScreen& s) -> juce::Component*
    {
        // One of four choices or more, for a menu item away from the value and its neighbours.
        return test::firstShowing(s.f.gui(),
                                  [](juce::Component& c)
                                  {
                                      return dynamic_cast<TKJuce_ChoiceDisplay*>(&c) != nullptr &&
                                             static_cast<juce::Slider&>(c).getMaximum() >= 3.0;
                                  });
    };
    const auto reverbPreset = named<TKJuce_ReverbPresetDisplay>("ReverbPreset");
    const auto onABeatValue = [](OnScreen& s)
    {
        const auto value = plainValue(s, "PPCLfoRate");
        EXPECT_NEAR(snapToNearestTableValue(TempoSync::rateBeats, value), value, 1.0e-4f * value)
            << "a key left the beat values";
    };
    const auto everyKey = [](std::vector<Case>& table, const char* control, auto find, auto check)
    {
        for (const auto* key : {"Up", "Down", "Page_Up", "Page_Down", "Home", "End"})
            table.push_back({control, key, find, keys({key}), check});
    };
    std::vector<Case> table{
        {"knob", "drag", knob, drag},
        {"knob", "wheel run", knob, wheelRun},
        {"knob", "double click", knob, doubleClick},
        {"knob", "double click off the centre", knob, doubleClickOffCentre},
        {"knob", "typed text", knob, typed("0.8")},
        {"fader", "drag", fader, drag},
        {"fader", "double click", fader, doubleClick},
        {"fader", "double click off the centre", fader, doubleClickOffCentre},
        {"fader", "typed text", fader, typed("1234")},
        {"fader", "up key", fader, keys({"Up"})},
        {"tempo-following knob", "drag", tempoKnob, drag, onABeatValue},
        {"tempo-following knob", "wheel run", tempoKnob, wheelRun, {}, false},
        {"tempo-following knob", "typed text", tempoKnob, typed("1/8")},
        {"read-out", "drag", polyphony, drag},
        {"read-out", "wheel run", polyphony, wheelRun},
        {"read-out", "double click", polyphony, doubleClick, {}, false},
        {"read-out", "wheel run", bendRange, wheelRun},
        {"read-out", "drag", named<juce::Slider>("GlobalA440"), drag},
        {"lever", "drag", filterLever, dragLever},
        {"lever", "wheel run", filterLever, wheelRun},
        {"lever", "double click", filterLever, doubleClick},
        {"lever", "double click on another zone", filterLever, doubleClickAnotherZone},
        // The lever takes no keyboard focus, so no key of a hand's reaches it.
        {"button", "click", button, click},
        {"choice display", "click", choice, click},
        {"choice display", "wheel run", choice, wheelRun},
        {"choice display", "right-click menu", choice, menu(3, false)},
        {"choice display", "Ctrl+click menu", choice, menu(1, true)},
        {"reverb preset", "click", reverbPreset, click},
        {"reverb preset", "wheel run", reverbPreset, wheelRun},
        {"reverb preset", "right-click menu", reverbPreset, menu(3, false)},
        {"reverb preset", "Ctrl+click menu", reverbPreset, menu(1, true)},
    };
    everyKey(table, "knob", knob, std::function<void(OnScreen&)>{});
    everyKey(table, "tempo-following knob", tempoKnob, onABeatValue);
    return table;
}
} // namespace

TEST_ON_SCREEN(UserEditWaysOnScreen,
               EveryKindOfControlEveryWayByTheServersMouseAndKeysIsOneStepThatUndoAndRedoGiveBack)
{
    OnScreen s(true);
    ASSERT_TRUE(s.hand.canAct()) << "the X server has no XTEST";
    ASSERT_TRUE(s.shown) << "the editor's window never showed with the focus";
    ASSERT_NE(s.rest, nullptr);
    auto& tree = s.f.processor.getParameterTree();
    // The tempo-following knobs follow the host's tempo.
    tree.getParameter("DontTrackHostTempo")->setValueNotifyingHost(0.0f);
    test::pumpPostedMessages();

    for (const auto& c : cases())
    {
        SCOPED_TRACE(std::string(c.control) + ": " + c.way);
        auto* control = c.find(s);
        ASSERT_NE(control, nullptr);
        ASSERT_TRUE(control->isShowing());
        // Away from its ends and its default, set as a host sets it: no step of the user's.
        if (auto* parameter = tree.getParameter(control->getName());
            parameter != nullptr && parameter->getNumSteps() > 2)
            parameter->setValueNotifyingHost(0.37f);
        test::pumpPostedMessages();
        s.history().clearUndoHistory();

        const auto before = s.state();
        const bool acted = c.act(s, *control);
        if (!acted)
            juce::PopupMenu::dismissAllActiveMenus();
        ASSERT_TRUE(s.settle());
        test::pumpPostedMessages();
        if (!acted)
        {
            ADD_FAILURE() << "the way never reached " << control->getName() << " whole";
            continue;
        }
        if (!c.changes)
        {
            EXPECT_EQ(s.state(), before);
            EXPECT_EQ(s.steps(), 0) << "a step that changed nothing";
            continue;
        }
        const auto after = s.state();
        if (after == before)
        {
            ADD_FAILURE() << "nothing changed " << control->getName();
            continue;
        }
        if (c.check)
            c.check(s);
        ASSERT_NO_FATAL_FAILURE(expectOneStepGivenBack(s, before, after));
    }
}

namespace
{
// Every control the view shows, taken by the hand as a hand first takes it: a slider of any kind dragged
// (a display that steps on a click steps on the release), a button clicked. One step each, which UNDO and
// REDO, pressed with the mouse, give back whole. The controls are shared out between `parts` runs.
void everyControlByTheHand(bool extended, int part, int parts)
{
    OnScreen s(extended);
    ASSERT_TRUE(s.hand.canAct()) << "the X server has no XTEST";
    ASSERT_TRUE(s.shown) << "the editor's window never showed with the focus";
    ASSERT_NE(s.rest, nullptr);
    auto& tree = s.f.processor.getParameterTree();
    std::vector<juce::Component*> controls;
    test::collectUserControls(s.f.gui(), s.f.gui(), tree, controls);
    ASSERT_GT(controls.size(), extended ? 100u : 30u);

    for (size_t i = static_cast<size_t>(part); i < controls.size(); i += static_cast<size_t>(parts))
    {
        auto* control = controls[i];
        SCOPED_TRACE(control->getName() + (extended ? " (extended)" : " (collapsed)"));
        if (auto* parameter = tree.getParameter(control->getName());
            parameter != nullptr && parameter->getNumSteps() > 2)
            parameter->setValueNotifyingHost(0.37f);
        test::pumpPostedMessages();
        s.history().clearUndoHistory();

        const auto before = s.state();
        auto* asButton = dynamic_cast<juce::Button*>(control);
        const bool toggledBefore = asButton != nullptr && asButton->getToggleState();
        const bool acted = dynamic_cast<Zorvan_FilterType_Switch*>(control) != nullptr
                               ? dragLever(s, *control)
                           : dynamic_cast<juce::Slider*>(control) != nullptr ? drag(s, *control)
                                                                             : click(s, *control);
        ASSERT_TRUE(s.settle());
        test::pumpPostedMessages();
        if (!acted)
        {
            ADD_FAILURE() << "the hand never reached it whole; " << s.lastMiss;
            continue;
        }
        const auto after = s.state();
        // A switch of a group that asks for its own mode (the keyboard modes) asks for nothing new while on.
        if (auto* button = dynamic_cast<juce::Button*>(control);
            button != nullptr && !button->getClickingTogglesState() && toggledBefore)
        {
            EXPECT_EQ(after, before);
            EXPECT_EQ(s.steps(), 0) << "a step that changed nothing";
            continue;
        }
        if (after == before)
        {
            ADD_FAILURE() << "nothing changed";
            continue;
        }
        ASSERT_NO_FATAL_FAILURE(expectOneStepGivenBack(s, before, after));
    }
}

// Every control with a menu that the view shows, its menu opened by a right-click and by a Ctrl+click: a
// display's item farthest from its value chosen, a macro's first destination removed (its item's sub-menu
// holds "Remove"). One step each, which UNDO and REDO, pressed with the mouse, give back whole. The tries are
// shared out between `parts` runs.
void everyMenuByTheHand(bool extended, int part, int parts)
{
    OnScreen s(extended);
    ASSERT_TRUE(s.hand.canAct()) << "the X server has no XTEST";
    ASSERT_TRUE(s.shown) << "the editor's window never showed with the focus";
    ASSERT_NE(s.rest, nullptr);
    auto& tree = s.f.processor.getParameterTree();
    std::vector<juce::Component*> controls;
    test::collectUserControls(s.f.gui(), s.f.gui(), tree, controls);
    controls.erase(std::remove_if(controls.begin(), controls.end(),
                                  [](auto* c) { return dynamic_cast<TKJuce_PopupDisplay*>(c) == nullptr; }),
                   controls.end());
    const auto displays = controls.size();
    for (int number = 1; number <= 4; ++number)
    {
        auto* macro = test::firstShowing(s.f.gui(),
                                         [number](juce::Component& c)
                                         {
                                             auto* display = dynamic_cast<Zorvan_Macro_Display*>(&c);
                                             return display != nullptr && display->getMacroNumber() == number;
                                         });
        ASSERT_NE(macro, nullptr) << "macro " << number;
        controls.push_back(macro);
    }
    ASSERT_GE(displays, extended ? 3u : 2u);
    const auto removeTheFirstDestination = [](juce::Component&) { return std::vector<int>{0, 0}; };

    for (size_t i = static_cast<size_t>(part); i < 2 * controls.size(); i += static_cast<size_t>(parts))
    {
        auto& control = *controls[i / 2];
        const bool ctrl = i % 2 == 1;
        auto* macroDisplay = dynamic_cast<Zorvan_Macro_Display*>(&control);
        SCOPED_TRACE(control.getName() + (macroDisplay != nullptr ? " macro display" : "") +
                     (ctrl ? ", Ctrl+click menu" : ", right-click menu") +
                     (extended ? " (extended)" : " (collapsed)"));
        if (macroDisplay != nullptr)
        {
            // A destination to remove, mapped as a patch maps it.
            auto& macro = dynamic_cast<TK_MacroProcessorParameter&>(
                *tree.getParameter("macro" + juce::String(macroDisplay->getMacroNumber())));
            macro.addMapping("VCFResonance");
            macro.setMappingAmount("VCFResonance", 0.5f);
        }
        test::pumpPostedMessages();
        s.history().clearUndoHistory();
        const auto before = s.state();
        const auto act = menu(ctrl ? 1 : 3, ctrl,
                              macroDisplay != nullptr ? std::function(removeTheFirstDestination) : nullptr);
        const bool acted = act(s, control);
        if (!acted)
            juce::PopupMenu::dismissAllActiveMenus();
        ASSERT_TRUE(s.settle());
        test::pumpPostedMessages();
        if (!acted)
        {
            ADD_FAILURE() << "the hand never chose from the menu whole";
            continue;
        }
        const auto after = s.state();
        if (after == before)
        {
            ADD_FAILURE() << "nothing changed";
            continue;
        }
        ASSERT_NO_FATAL_FAILURE(expectOneStepGivenBack(s, before, after));
    }
}
} // namespace

// Shared out, so that the runs go on side by side.
TEST_ON_SCREEN(UserEditWaysOnScreen,
               EveryControlOfTheCollapsedViewByTheHandIsOneStepThatUndoAndRedoGiveBackFirstHalf)
{
    everyControlByTheHand(false, 0, 2);
}

TEST_ON_SCREEN(UserEditWaysOnScreen,
               EveryControlOfTheCollapsedViewByTheHandIsOneStepThatUndoAndRedoGiveBackSecondHalf)
{
    everyControlByTheHand(false, 1, 2);
}

TEST_ON_SCREEN(UserEditWaysOnScreen,
               EveryControlOfTheExtendedViewByTheHandIsOneStepThatUndoAndRedoGiveBackFirstThird)
{
    everyControlByTheHand(true, 0, 3);
}

TEST_ON_SCREEN(UserEditWaysOnScreen,
               EveryControlOfTheExtendedViewByTheHandIsOneStepThatUndoAndRedoGiveBackSecondThird)
{
    everyControlByTheHand(true, 1, 3);
}

TEST_ON_SCREEN(UserEditWaysOnScreen,
               EveryControlOfTheExtendedViewByTheHandIsOneStepThatUndoAndRedoGiveBackLastThird)
{
    everyControlByTheHand(true, 2, 3);
}

TEST_ON_SCREEN(UserEditWaysOnScreen,
               EveryMenuOfTheCollapsedViewChosenByTheHandIsOneStepThatUndoAndRedoGiveBackFirstHalf)
{
    everyMenuByTheHand(false, 0, 2);
}

TEST_ON_SCREEN(UserEditWaysOnScreen,
               EveryMenuOfTheCollapsedViewChosenByTheHandIsOneStepThatUndoAndRedoGiveBackSecondHalf)
{
    everyMenuByTheHand(false, 1, 2);
}

TEST_ON_SCREEN(UserEditWaysOnScreen,
               EveryMenuOfTheExtendedViewChosenByTheHandIsOneStepThatUndoAndRedoGiveBackFirstHalf)
{
    everyMenuByTheHand(true, 0, 2);
}

TEST_ON_SCREEN(UserEditWaysOnScreen,
               EveryMenuOfTheExtendedViewChosenByTheHandIsOneStepThatUndoAndRedoGiveBackSecondHalf)
{
    everyMenuByTheHand(true, 1, 2);
}
