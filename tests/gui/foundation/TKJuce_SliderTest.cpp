/*
 * Drives a real slider bound to a real parameter tree with made-up mouse, drag-and-drop and timer
 * calls, then checks what reaches the parameter, the macros and the shared GUI state. A rig holds
 * the tree and macros, and a fixture adds sliders and attachments to it, so a test needs only a
 * parameter ID and a style. Modifier keys come from two places, the fixture's injected state and
 * the mouse event itself, so tests that use a modifier set both before dragging. Coronas pass
 * through one ValueTree shared by the sliders, where a macro is named by its one-based number.
 */
#include "FakeMouse.h"
#include "TestHelpers.h"
#include "gui/foundation/MacroDraggable.h"
#include "gui/foundation/SliderAttachment.h"
#include "gui/foundation/TKJuce_Slider.h"
#include "parameters/MacroManager.h"
#include "parameters/ParameterRig.h"
#include "parameters/TK_MacroProcessorParameter.h"
#include "parameters/TK_ProcessorParameterFloat.h"
#include "processor/TK_ProcessorParameterBool.h"

#include <gtest/gtest.h>

namespace
{
// The parameters a slider meets: a level, a coarse tune, a tempo-synced rate, the tempo mode and the macros.
class SliderRig
{
public:
    // The order matters: the tree takes over the finished layout by move, so no parameter can be
    // added to it afterwards, and the macro manager is built from the finished tree.
    SliderRig()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        const auto generic = juce::AudioProcessorParameter::genericParameter;
        // With a range of 0 to 1 the plain and the normalised value are the same number, so tests
        // on this parameter can compare either without converting.
        layout.add(std::make_unique<TK_ProcessorParameterFloat>("level", "Level",
                                                                juce::NormalisableRange<float>(0, 1), 0.5f,
                                                                juce::String(), generic, nullptr, nullptr));
        // The range is given no interval, so it is continuous. The stepped tune test relies on
        // that to tell whole steps made by the slider from steps made by the range.
        layout.add(std::make_unique<TK_ProcessorParameterFloat>("VCO1FreqCoarse", "Coarse",
                                                                juce::NormalisableRange<float>(-36, 36), 0.0f,
                                                                juce::String(), generic, nullptr, nullptr));
        layout.add(std::make_unique<TK_ProcessorParameterFloat>("rate", "Rate",
                                                                juce::NormalisableRange<float>(0, 8), 1.0f,
                                                                juce::String(), generic, nullptr, nullptr));
        layout.add(std::make_unique<TK_ProcessorParameterBool>("DontTrackHostTempo", "Free", false,
                                                               juce::String(), nullptr, nullptr));
        // IDs run from "macro1" to "macro4", one higher than the zero-based index that macro()
        // takes.
        for (int i = 1; i <= 4; ++i)
            layout.add(std::make_unique<TK_MacroProcessorParameter>(
                "macro" + juce::String(i), "Macro " + juce::String(i), juce::NormalisableRange<float>(0, 1),
                0.0f, &undoManager));
        tree = std::make_unique<juce::AudioProcessorValueTreeState>(processor, &undoManager, "parameter_data",
                                                                    std::move(layout));
        macros = std::make_unique<MacroManager>(*tree);
    }

    // Takes a zero-based index: macro(1) is the parameter "macro2", whose number in the GUI state
    // is 2.
    TK_MacroProcessorParameter& macro(int index) { return *macros->getMacro(index); }
    juce::RangedAudioParameter& param(const juce::String& id) { return *tree->getParameter(id); }

    // Members are destroyed in reverse order, so the macros go before the tree they were built on,
    // and the tree before the undo manager and the processor it refers to.
    test::TreeProcessor processor;
    juce::UndoManager undoManager;
    std::unique_ptr<juce::AudioProcessorValueTreeState> tree;
    std::unique_ptr<MacroManager> macros;
};

// Counts presses and new macro assignments, so a test can tell a press that was heard from one
// that changed something.
struct ListenerCounts : TKJuce_Slider::Listener
{
    void sliderMouseDown(TKJuce_Slider*) override { ++downs; }
    void sliderMacroAssigned(TKJuce_Slider*) override { ++assigned; }
    int downs = 0, assigned = 0;
};

// Owns everything a bound slider depends on. A test may call makeSlider() more than once; the
// sliders then share the rig, the modifier state, the counters and the macro GUI state.
class BoundSlider : public ::testing::Test
{
protected:
    // A slider bound to the parameter as the panels bind it, with injected modifier keys.
    TKJuce_Slider& makeSlider(const juce::String& id, juce::Slider::SliderStyle style, int height = 200)
    {
        // The reference is to the pointer inside the vector and goes stale when the vector grows.
        // The slider itself lives on the heap, so the reference returned to the test stays good
        // after further calls.
        auto& s = sliders.emplace_back(std::make_unique<TKJuce_Slider>());
        s->setSliderStyle(style);
        s->setValueTreeState(rig.tree.get());
        // The lambda reads the fixture's member at each call, so a test can change the held keys
        // after the slider has been made.
        s->setModifierSource([this] { return mods; });
        s->setSize(80, height);
        s->addListener(&counts);
        s->setMacroGUIState(macroGUIState);
        // The attachment comes last, when the slider already has its tree, listener and GUI state.
        // The slider's style and size are settled by then too.
        attachments.push_back(
            std::make_unique<SliderAttachment>(&rig.param(id), *s, &rig.undoManager, false, true));
        return *s;
    }

    // Plays one whole mouse gesture: a press, a move for each point of the path, then a release at
    // the last point, or at the start if the path is empty. Passing false for the release leaves
    // the button down, as when a mouse-up gets lost.
    static void drag(TKJuce_Slider& s, juce::Point<float> from,
                     std::initializer_list<juce::Point<float>> path,
                     juce::ModifierKeys eventMods = juce::ModifierKeys::leftButtonModifier,
                     bool release = true)
    {
        // The event's modifiers are separate from the injected ones in mods, so a caller testing a
        // modifier has to supply it in both places.
        s.mouseDown(test::mouseEventAt(s, from, eventMods, from));
        for (const auto& p : path)
            s.mouseDrag(test::mouseEventAt(s, p, eventMods, from));
        if (release)
            s.mouseUp(test::mouseEventAt(s, path.size() > 0 ? *(path.end() - 1) : from, eventMods, from));
    }

    // Builds the details of a drag that carries just a description, with no source component and a
    // position at the origin.
    static juce::DragAndDropTarget::SourceDetails macroDrag(const juce::String& id)
    {
        return {id, nullptr, {}};
    }

    // Declared first so that it is destroyed last, after the attachments and sliders that refer to
    // its tree, parameters and undo manager.
    SliderRig rig;
    juce::ModifierKeys mods;
    ListenerCounts counts;
    juce::ValueTree macroGUIState{"MacroGUIState"};
    // Attachments go before their sliders.
    std::vector<std::unique_ptr<TKJuce_Slider>> sliders;
    std::vector<std::unique_ptr<SliderAttachment>> attachments;
};
} // namespace

// Follows one drag from hovering to dropping, then runs the blink by calling the timer callback
// directly, so the test waits for no real time.
TEST_F(BoundSlider, DroppedMacroReplacesTheAssignmentAndBlinksFor600ms)
{
    auto& slider = makeSlider("level", juce::Slider::LinearVertical);
    // Gives the parameter an assignment to macro1 beforehand, so that the drop has something to
    // replace.
    rig.macro(0).addMapping("level");

    slider.itemDragEnter(macroDrag("macro2"));
    // The number in the ID "macro2" is what goes into the GUI state, not the zero-based index 1.
    EXPECT_EQ(static_cast<int>(macroGUIState[TKJuce_Slider::coronasAreVisible]), 2);
    EXPECT_TRUE(slider.isDropBlinking());
    slider.itemDragExit(macroDrag("macro2"));
    EXPECT_FALSE(slider.isDropBlinking());

    // what the macros panel's handle carries
    MacroDraggable handle;
    handle.setMacroID("macro2");
    slider.itemDropped({handle.getDragDescription(), &handle, {}});
    // The old macro loses its mapping and the new one gains it with an amount of 0, so a drop by
    // itself does not start modulating the parameter.
    EXPECT_FALSE(rig.macro(0).getMapping("level").isValid());
    ASSERT_TRUE(rig.macro(1).getMapping("level").isValid());
    EXPECT_EQ(rig.macro(1).getMappingAmount("level"), 0.0f);
    EXPECT_EQ(counts.assigned, 1);
    EXPECT_TRUE(slider.isCoronaVisible());

    // On at once, toggled every 100 ms, over at the sixth tick (600 ms).
    std::vector<bool> blink{slider.isDropBlinking()};
    // Seven states are recorded: the one right after the drop and one after each of six ticks.
    // Ticks 1 to 5 toggle it, ending at false, and the sixth leaves it false and stops the timer,
    // which is why the last two entries are equal.
    for (int tick = 1; tick <= 6; ++tick)
    {
        EXPECT_TRUE(slider.isTimerRunning()) << tick;
        slider.timerCallback();
        blink.push_back(slider.isDropBlinking());
    }
    EXPECT_EQ(blink, (std::vector<bool>{true, false, true, false, true, false, false}));
    EXPECT_FALSE(slider.isTimerRunning());

    // The same macro again: no mapping changes, another blink.
    const auto children = rig.macro(1).getMappings().getNumChildren();
    // Macro2 is already assigned, so neither its number of mappings nor the assignment count may
    // grow, while the timer starts again for the blink.
    slider.itemDropped(macroDrag("macro2"));
    EXPECT_EQ(rig.macro(1).getMappings().getNumChildren(), children);
    EXPECT_EQ(counts.assigned, 1);
    EXPECT_TRUE(slider.isTimerRunning());
    // A description that is no macro only blinks.
    slider.itemDropped(macroDrag("volume"));
    EXPECT_TRUE(rig.macro(1).getMapping("level").isValid());
}

// Checks that a drag with the modifier edits the amounts of all assigned macros together while the
// slider's value stays put, for a linear and a rotary style.
TEST_F(BoundSlider, MacroAmountDragMovesAmountsByPixelsPerHeightAndNotTheValue)
{
    test::GestureCounter gestures(rig.param("level"));
    struct Case
    {
        juce::Slider::SliderStyle style;
        float perFiftyPixels;
    };
    // The drag goes from y 150 up to y 100, which is 50 pixels. A linear slider 200 pixels high
    // gives 50 / 200 = 0.25, whereas the rotary one gives 0.2, as if the full way were 250 pixels.
    for (const auto& c :
         {Case{juce::Slider::LinearVertical, 0.25f}, Case{juce::Slider::RotaryVerticalDrag, 0.2f}})
    {
        auto& slider = makeSlider("level", c.style, 200);
        slider.setMacroAmountModifier(TKJuce_Slider::alt);
        // Mappings are added in each pass because the double click at the end of the pass before
        // has removed them. Two macros are assigned, and macro2 between them is left out as a
        // control.
        rig.macro(0).addMapping("level");
        rig.macro(2).addMapping("level");
        const auto valueBefore = slider.getValue();
        // The gesture counter lives across both passes, so each pass compares with its own
        // starting count.
        const auto beginsBefore = gestures.begins;

        mods = juce::ModifierKeys(juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier);
        drag(slider, {40, 150}, {{40, 140}, {40, 120}, {40, 100}}, mods);

        EXPECT_NEAR(rig.macro(0).getMappingAmount("level"), c.perFiftyPixels, 1e-5f);
        EXPECT_NEAR(rig.macro(2).getMappingAmount("level"), c.perFiftyPixels, 1e-5f);
        // An amount drag changes existing mappings and must not create one for an unassigned
        // macro.
        EXPECT_FALSE(rig.macro(1).getMapping("level").isValid());
        EXPECT_EQ(slider.getValue(), valueBefore);
        // Three mouse moves still make a single gesture on the parameter, and it is closed on
        // release, although the parameter's own value is unchanged.
        EXPECT_EQ(gestures.begins, beginsBefore + 1);
        EXPECT_EQ(gestures.ends, gestures.begins);
        // the corona of the last assigned macro shows while dragging
        EXPECT_EQ(static_cast<int>(macroGUIState[TKJuce_Slider::coronasAreVisible]), 3);

        // A double click with the modifier removes every assignment.
        slider.mouseDoubleClick(test::mouseEventAt(slider, {40, 100}, mods, {40, 100}, 2));
        EXPECT_FALSE(rig.macro(0).getMapping("level").isValid());
        EXPECT_FALSE(rig.macro(2).getMapping("level").isValid());
        // Clears the held modifier so that the next pass builds its slider with no key down.
        mods = {};
    }
}

// A press beside the thumb must leave the value alone but still reach the listeners. The same
// slider is then dragged by its thumb to show that the press position makes the difference.
TEST_F(BoundSlider, PressOutsideTheThumbDoesNotMoveItButIsHeard)
{
    auto& slider = makeSlider("level", juce::Slider::LinearVertical);
    // The rectangle is x, y, width, height, so the thumb spans y 78 to 123. The press at y 20 is
    // above it and the one at y 100 is inside it.
    slider.thumbArea = {15, 78, 43, 45};
    const auto before = slider.getValue();

    drag(slider, {30, 20}, {{30, 10}, {30, 0}});
    EXPECT_EQ(slider.getValue(), before);
    // The parameter is checked as well as the slider, since a wrong move could show in one and not
    // in the other. 0.5 is its default.
    EXPECT_EQ(rig.param("level").getValue(), 0.5f);
    EXPECT_EQ(counts.downs, 1);

    // Inside the thumb the drag moves it: 25 pixels are a tenth of the range.
    drag(slider, {30, 100}, {{30, 90}, {30, 75}});
    // The value starts at 0.5 and 25 pixels add 25 / 250 = 0.1. The full range thus takes 250
    // pixels here, although the slider is 200 pixels high.
    EXPECT_NEAR(slider.getValue(), 0.6, 1e-6);
    EXPECT_NEAR(rig.param("level").getValue(), 0.6f, 1e-6f);
    EXPECT_EQ(counts.downs, 2);
}

// Several controls can read the parameter's range, so stepping has to happen in the slider. The
// test watches the values the parameter reports and the range itself, with the drag still open.
TEST_F(BoundSlider, SteppedTuneSendsWholeStepsAndNeverTouchesTheSharedRange)
{
    auto& slider = makeSlider("VCO1FreqCoarse", juce::Slider::LinearVertical);
    // The thumb covers the whole slider, so that a press anywhere takes hold of it.
    slider.thumbArea = slider.getLocalBounds().toFloat();
    slider.enableSteppedTune();
    slider.setSteppedTuneModifier(TKJuce_Slider::cmdCtrl);
    auto& coarse = dynamic_cast<TK_ProcessorParameterFloat&>(rig.param("VCO1FreqCoarse"));

    std::vector<float> sent;
    // Collects the values the parameter reports, in plain units. It holds references to the vector
    // and the parameter, so both have to outlive it.
    struct Recorder : juce::AudioProcessorParameter::Listener
    {
        explicit Recorder(std::vector<float>& v, juce::RangedAudioParameter& p)
            : values(v)
            , parameter(p)
        {
        }
        // Listeners get the normalised value from 0 to 1. Converting it back to -36 to 36 is what
        // makes whole steps recognisable.
        void parameterValueChanged(int, float v) override { values.push_back(parameter.convertFrom0to1(v)); }
        void parameterGestureChanged(int, bool) override {}
        std::vector<float>& values;
        juce::RangedAudioParameter& parameter;
    } recorder(sent, coarse);
    coarse.addListener(&recorder);

    mods = juce::ModifierKeys(juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::leftButtonModifier);
    // The button stays down after the last move, so the checks below see the state in the middle
    // of a gesture.
    drag(slider, {40, 100}, {{40, 97}, {40, 91}, {40, 80}, {40, 62}}, mods, false);
    // An interval of 1 left here would round values from elsewhere too, such as the 0.72 set
    // further down.
    EXPECT_EQ(coarse.getNormalisableRange().interval, 0.0f);
    // The loop below would pass without checking anything if no value had been sent.
    ASSERT_FALSE(sent.empty());
    for (const auto v : sent)
        EXPECT_EQ(v, std::round(v)) << v;

    // The release is lost: a later patch load still keeps its fraction.
    mods = {};
    coarse.setValueNotifyingHost(coarse.convertTo0to1(0.72f));
    EXPECT_NEAR(coarse.convertFrom0to1(coarse.getValue()), 0.72f, 1e-4f);

    // Without the modifier a drag moves continuously again.
    sent.clear();
    // At 250 pixels for the range of 72, a move of 3 pixels adds 0.864. From 0.72 that lands near
    // 1.58, well away from a whole step.
    drag(slider, {40, 100}, {{40, 97}});
    ASSERT_FALSE(sent.empty());
    EXPECT_NE(sent.back(), std::round(sent.back()));
    // The recorder is a local and is destroyed before the fixture's parameter, so it has to be
    // taken off the listener list first.
    coarse.removeListener(&recorder);
}

// Goes through the states that decide about snapping: following the tempo, Shift held, not
// following, and following again. The order matters, since each part starts from the value the one
// before left behind.
TEST_F(BoundSlider, TimebaseSnapsWhileFollowingTheTempoAndShiftBypasses)
{
    auto& slider = makeSlider("rate", juce::Slider::LinearVertical);
    slider.thumbArea = slider.getLocalBounds().toFloat();
    slider.setIsTimebaseSlider(true, {0.25f, 0.5f, 1.0f, 2.0f, 4.0f, 8.0f}, true);
    EXPECT_TRUE(slider.getFollowsHostTempo());
    EXPECT_FALSE(slider.isScrollWheelEnabled());

    // 1 + 8 x 30 / 250 = 1.96 snaps to 2
    drag(slider, {40, 100}, {{40, 70}});
    EXPECT_EQ(slider.getValue(), 2.0);
    EXPECT_NEAR(rig.param("rate").convertFrom0to1(rig.param("rate").getValue()), 2.0f, 1e-5f);

    // Shift held: free (and the framework's velocity drag)
    mods = juce::ModifierKeys(juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier);
    EXPECT_NEAR(slider.snapValue(2.7, juce::Slider::absoluteDrag), 2.7, 1e-9);
    drag(slider, {40, 100}, {{40, 90}, {40, 80}}, mods);
    const auto free = slider.getValue();
    EXPECT_NE(free, 2.0);
    const std::vector<double> beats{0.25, 0.5, 1.0, 2.0, 4.0, 8.0};
    // Differing from 2.0 is not enough, as the drag could have snapped to another beat, so the
    // value is looked up in the whole list.
    EXPECT_EQ(std::find(beats.begin(), beats.end(), free), beats.end());
    mods = {};

    // Not following the tempo: free as well.
    rig.param("DontTrackHostTempo").setValueNotifyingHost(1.0f);
    EXPECT_FALSE(slider.getFollowsHostTempo());
    slider.setValue(3.3, juce::sendNotificationSync);
    EXPECT_NEAR(slider.getValue(), 3.3, 1e-6);

    // Following it again (a host's switch) makes the drags snap, and leaves the value where it is.
    rig.param("DontTrackHostTempo").setValueNotifyingHost(0.0f);
    EXPECT_TRUE(slider.getFollowsHostTempo());
    EXPECT_NEAR(slider.getValue(), 3.3, 1e-6);
    EXPECT_NEAR(rig.param("rate").convertFrom0to1(rig.param("rate").getValue()), 3.3f, 1e-5f);
    // Asked for, the snap puts the slider and its parameter on the beat.
    slider.snapToBeatValue();
    // 3.3 is 0.7 away from 4 and 1.3 away from 2, so it goes up to 4.
    EXPECT_EQ(slider.getValue(), 4.0);
    EXPECT_NEAR(rig.param("rate").convertFrom0to1(rig.param("rate").getValue()), 4.0f, 1e-5f);
}

// The snap on request has to start from the parameter, respect its lock and do nothing when the
// tempo is not followed. Each part sets up its own off-beat value.
TEST_F(BoundSlider, ATimebaseSliderPutsItsParameterOnABeatValueOnlyWhenAsked)
{
    auto& rate = rig.param("rate");
    // Set before the slider exists, so the slider meets an off-beat value when it is bound, as it
    // does when an editor opens on a saved state.
    rate.setValueNotifyingHost(rate.convertTo0to1(2.7f));
    auto& slider = makeSlider("rate", juce::Slider::LinearVertical);
    slider.setIsTimebaseSlider(true, {0.25f, 0.5f, 1.0f, 2.0f, 4.0f, 8.0f}, true);
    EXPECT_TRUE(slider.getFollowsHostTempo());
    // Opening on an off-beat value shows it and moves nothing.
    EXPECT_NEAR(slider.getValue(), 2.7, 1e-5);
    EXPECT_NEAR(rate.convertFrom0to1(rate.getValue()), 2.7f, 1e-5f);
    slider.snapToBeatValue();
    // 2.7 is 0.7 away from 2 and 1.3 away from 4, so it goes down to 2.
    EXPECT_EQ(slider.getValue(), 2.0);
    EXPECT_NEAR(rate.convertFrom0to1(rate.getValue()), 2.0f, 1e-5f);

    // A later snap starts from the parameter's value, not from an older one the slider may still show.
    rate.setValue(rate.convertTo0to1(5.5f));
    slider.snapToBeatValue();
    // The snap just before left the slider at 2. Starting from that would give 2 again, whereas
    // the parameter's 5.5 is nearer to 4 than to 8.
    EXPECT_EQ(slider.getValue(), 4.0);
    EXPECT_NEAR(rate.convertFrom0to1(rate.getValue()), 4.0f, 1e-5f);

    // A locked parameter keeps its value, and the slider keeps showing it.
    rate.setValue(rate.convertTo0to1(5.5f));
    // Puts the slider on 5.5 by hand without a notification, so slider and parameter agree before
    // the lock is tested.
    slider.setValue(5.5, juce::dontSendNotification);
    dynamic_cast<TK_ProcessorParameterBase&>(rate).locked = true;
    slider.snapToBeatValue();
    EXPECT_NEAR(slider.getValue(), 5.5, 1e-5);
    EXPECT_NEAR(rate.convertFrom0to1(rate.getValue()), 5.5f, 1e-5f);
    // Unlocked again, so that the last check depends on the tempo mode alone and cannot pass
    // because of the lock.
    dynamic_cast<TK_ProcessorParameterBase&>(rate).locked = false;

    // Not following the tempo, nothing snaps.
    rig.param("DontTrackHostTempo").setValueNotifyingHost(1.0f);
    slider.snapToBeatValue();
    EXPECT_NEAR(rate.convertFrom0to1(rate.getValue()), 5.5f, 1e-5f);
}

// Two sliders watch the same GUI state, one assigned to a macro and one not. A value of 5 shows
// both, the assigned macro's number shows its slider alone, and another macro's number or 0 shows
// neither.
TEST_F(BoundSlider, CoronasFollowTheMacroGuiState)
{
    auto& assigned = makeSlider("level", juce::Slider::LinearVertical);
    auto& other = makeSlider("rate", juce::Slider::LinearVertical);
    // Index 2 is the parameter "macro3", which is why the value 3 in the table is the one that
    // matches.
    rig.macro(2).addMapping("level");

    struct Case
    {
        int value;
        bool assignedShows, otherShows;
    };
    for (const auto& c :
         {Case{5, true, true}, Case{3, true, false}, Case{2, false, false}, Case{0, false, false}})
    {
        // Each case differs from the value before it. A ValueTree tells its listeners about a
        // property only when the value really changes.
        macroGUIState.setProperty(TKJuce_Slider::coronasAreVisible, c.value, nullptr);
        EXPECT_EQ(assigned.isCoronaVisible(), c.assignedShows) << c.value;
        EXPECT_EQ(other.isCoronaVisible(), c.otherShows) << c.value;
    }
}

// Checks how a stored modifier setting is turned into a test function, with one set of keys it
// must accept and one it must refuse.
TEST_F(BoundSlider, ModifierSettingsChooseTheTests)
{
    // Starts as a test that refuses everything, so that the first acceptance below proves it has
    // been replaced.
    TKJuce_Slider::ModifierTest test = [](const juce::ModifierKeys&) { return false; };
    struct Case
    {
        int setting;
        juce::ModifierKeys yes, no;
    };
    // The alt case stands last because the check after the loop expects its test to be still in
    // place. JUCE treats the command modifier as Ctrl on platforms other than Apple's.
    const Case cases[] = {
        {TKJuce_Slider::cmdCtrl, juce::ModifierKeys(juce::ModifierKeys::commandModifier),
         juce::ModifierKeys(juce::ModifierKeys::altModifier)},
        {TKJuce_Slider::rightClick, juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier),
         juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier)},
        {TKJuce_Slider::alt, juce::ModifierKeys(juce::ModifierKeys::altModifier),
         juce::ModifierKeys(juce::ModifierKeys::commandModifier)},
    };
    for (const auto& c : cases)
    {
        TKJuce_Slider::setModifier(static_cast<TKJuce_Slider::Modifiers>(c.setting), test);
        EXPECT_TRUE(test(c.yes)) << c.setting;
        EXPECT_FALSE(test(c.no)) << c.setting;
    }
    // another value leaves the test as it was
    TKJuce_Slider::setModifier(static_cast<TKJuce_Slider::Modifiers>(7), test);
    EXPECT_TRUE(test(juce::ModifierKeys(juce::ModifierKeys::altModifier)));
}
