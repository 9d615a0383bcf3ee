/*
 * Checks the small number and text displays by clicking, dragging and painting them without a
 * window, and by looking at the value, the drawn result and the order of the listener calls. An
 * event log shows whether an edit is one closed gesture, and a menu probe catches the popup's
 * callback so that a test can answer it later. The macro tests use a full processor, because those
 * displays read their destinations from real macro parameters. Painted state such as text and
 * chevrons is read after a snapshot or a paint call.
 */
#include "FakeMouse.h"
#include "TestHelpers.h"
#include "gui/foundation/AttachedDisplays.h"
#include "gui/foundation/EmbeddedFonts.h"
#include "gui/foundation/TKJuce_ChoiceDisplay.h"
#include "gui/foundation/TKJuce_Display.h"
#include "gui/foundation/TKJuce_ReverbPresetDisplay.h"
#include "gui/foundation/TKJuce_TempoDisplay.h"
#include "gui/foundation/Zorvan_Macro_Display.h"
#include "parameters/MacroTreeIDs.h"
#include "parameters/TK_MacroProcessorParameter.h"
#include "processor/ProcessorFolders.h"
#include "processor/Zorvan3AudioProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
// Records the gestures and value changes a display's listeners see, in order: 'b' begin, 'v' value, 'e' end.
class DisplayEditLog : public juce::Slider::Listener
{
public:
    // Each callback adds one letter, so a whole edit reads as a short string: "bve" is a gesture
    // with a single change inside.
    void sliderValueChanged(juce::Slider*) override { events += "v"; }
    void sliderDragStarted(juce::Slider*) override { events += "b"; }
    void sliderDragEnded(juce::Slider*) override { events += "e"; }
    std::string events;
};

// Its menu is not shown: the test chooses for it.
template <typename Display> class MenuProbe : public Display
{
public:
    using Display::Display;
    // Keeps the callback instead of opening anything. The edit stays pending, as with a real menu,
    // until choose() is called.
    void showPopup(std::function<void(int)> result) override
    {
        ++shown;
        pending = std::move(result);
    }
    // Answers the pending menu. The callback is moved out before it runs, so one that opened
    // another menu could store a new callback without overwriting the one being executed.
    void choose(int itemID)
    {
        auto result = std::move(pending);
        // A failed fatal assertion returns from this function alone. The calling test is marked as
        // failed but carries on.
        ASSERT_TRUE(result);
        result(itemID);
    }
    int shown = 0;
    std::function<void(int)> pending;
};

// Lists the top level of a menu. The iterator does not enter submenus, so an entry that has one
// appears just by its own text.
juce::StringArray displayMenuItemTexts(const juce::PopupMenu& menu)
{
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        texts.add(it.getItem().text);
    return texts;
}

const juce::ModifierKeys displayRightClick{juce::ModifierKeys::rightButtonModifier};
// The second way to ask for a menu: the left button with the command key, which is Ctrl on
// platforms other than Apple's.
const juce::ModifierKeys displayCtrlClick{juce::ModifierKeys::leftButtonModifier |
                                          juce::ModifierKeys::commandModifier};
// The displays clicked with these points are 40 pixels high, so y 5 falls in the upper half and y
// 35 in the lower.
const juce::Point<float> displayUpperHalf{20.0f, 5.0f};
const juce::Point<float> displayLowerHalf{20.0f, 35.0f};
} // namespace

// Covers the drag mode of the plain display. Each case starts from 7 with a press at y 20, so the
// distance to toY alone decides the result.
TEST(ValueDisplay, DragRaisesOneStepEveryTenPixelsWithinTheRange)
{
    TKJuce_Display display;
    display.setRange(0.0, 20.0, 1.0);
    display.setSize(40, 40);
    DisplayEditLog log;
    display.addListener(&log);

    const struct
    {
        float toY;
        // 25 pixels are two and a half steps. Upwards 7 + 2.5 = 9.5 becomes 9, downwards 7 - 2.5 =
        // 4.5 becomes 4, so a fraction goes down in both directions. The drags of about 1000
        // pixels end at the limits 20 and 0, and the last case does not move at all.
        double expected;
    } cases[] = {{-5.0f, 9.0}, {45.0f, 4.0}, {-1000.0f, 20.0}, {1000.0f, 0.0}, {20.0f, 7.0}};
    for (const auto& c : cases)
    {
        // Set without a notification, and the log is cleared before the drag, so the log holds
        // nothing but the events of this case.
        display.setValue(7.0, juce::dontSendNotification);
        log.events.clear();
        test::dragThrough(display, {20.0f, 20.0f}, {{20.0f, c.toY}});
        EXPECT_EQ(display.getValue(), c.expected) << c.toY;
        // The whole edit is one gesture with its changes inside.
        ASSERT_FALSE(log.events.empty());
        // The order holds for the case without movement too: its press and release still open and
        // close a gesture.
        EXPECT_EQ(log.events.front(), 'b');
        EXPECT_EQ(log.events.back(), 'e');
        EXPECT_EQ(std::count(log.events.begin(), log.events.end(), 'b'), 1);
    }
    // The log was declared after the display and is destroyed before it, so it must not stay
    // registered.
    display.removeListener(&log);
}

// With the drag mode off, the half that is clicked gives the direction: up in the upper half, down
// in the lower. The later parts check the upper limit and the two flags that stop a click from
// stepping.
TEST(ValueDisplay, StepModeClicksStepByHalfAndStayInRange)
{
    TKJuce_Display display;
    display.dragMode = false;
    display.setRange(1.0, 5.0, 1.0);
    display.setSize(40, 40);
    DisplayEditLog log;
    display.addListener(&log);

    display.setValue(3.0, juce::dontSendNotification);
    // With no points in the path this is a plain click.
    test::dragThrough(display, displayUpperHalf, {});
    EXPECT_EQ(display.getValue(), 4.0);
    EXPECT_EQ(log.events, "bve");
    test::dragThrough(display, displayLowerHalf, {});
    test::dragThrough(display, displayLowerHalf, {});
    // Two clicks in the lower half go from 4 to 3 to 2.
    EXPECT_EQ(display.getValue(), 2.0);

    display.setValue(5.0, juce::dontSendNotification);
    test::dragThrough(display, displayUpperHalf, {});
    EXPECT_EQ(display.getValue(), 5.0);

    // The value is 5 and the click is in the lower half, where a step would have given 4. A click
    // in the upper half would prove nothing at the upper limit.
    display.stepSuppressed = true;
    test::dragThrough(display, displayLowerHalf, {});
    EXPECT_EQ(display.getValue(), 5.0);

    display.stepSuppressed = false;
    // Not being editable goes further than not stepping: neither the click nor the drag may even
    // open a gesture, so the log stays empty.
    display.isEditable = false;
    log.events.clear();
    test::dragThrough(display, displayLowerHalf, {});
    test::dragThrough(display, {20.0f, 20.0f}, {{20.0f, -100.0f}});
    EXPECT_EQ(display.getValue(), 5.0);
    EXPECT_EQ(log.events, "");
    display.removeListener(&log);
}

TEST(ValueDisplay, PaintsTheValueAndDoubleClickKeepsIt)
{
    // Declared before the display, so the fonts are in place while it paints and are released
    // after it is gone.
    const ScopedEmbeddedFonts fonts;
    TKJuce_Display display;
    display.setRange(0.0, 100.0, 1.0);
    display.setValue(42.0, juce::dontSendNotification);
    display.setSize(60, 30);
    display.setColour(juce::Label::textColourId, juce::Colours::white);
    // A plain JUCE slider would go back to 3 on a double click. The value of 42 shows that the
    // display ignores that setting.
    display.setDoubleClickReturnValue(true, 3.0);
    display.mouseDoubleClick(
        test::mouseEventAt(display, {10, 10}, juce::ModifierKeys::leftButtonModifier, {10, 10}, 2));
    EXPECT_EQ(display.getValue(), 42.0);

    // Taking the snapshot makes the display paint itself. The text and the cached image are read
    // after it.
    const auto image = display.createComponentSnapshot(display.getLocalBounds(), true, 1.0f);
    EXPECT_EQ(display.getText(), "42");
    EXPECT_EQ(display.getCachedImage().getBounds(), display.getLocalBounds());
    // Counts bright pixels instead of comparing a picture, so the check says that white text was
    // drawn without depending on the exact shape of the glyphs.
    int lit = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x)
            lit += image.getPixelAt(x, y).getBrightness() > 0.5f ? 1 : 0;
    EXPECT_GT(lit, 20);
}

// A display paints the same pixels whether it let the same picture glow before or not: values shown again,
// another glow colour, another text colour, another size, more pictures than it keeps.
TEST(ValueDisplay, AGlowShownAgainIsTheGlowPaintedAnew)
{
    const ScopedEmbeddedFonts fonts;
    // Holds the four things that vary between paints. Height and range are the same in all steps.
    struct Step
    {
        double value;
        juce::Colour glow, text;
        int width;
    };
    const auto red = juce::Colours::red, white = juce::Colours::white, blue = juce::Colours::blue;
    // The steps return to 42 in red and white at width 60, with one thing changed at a time in
    // between: the value, the glow colour, the text colour, then the width. A picture reused
    // although one of these differs would show up as differing pixels.
    std::vector<Step> steps = {{42, red, white, 60},  {7, red, white, 60}, {42, red, white, 60},
                               {42, blue, white, 60}, {42, red, blue, 60}, {42, red, white, 61},
                               {42, red, white, 60}};
    // Twelve values go up and then come back down. 11 is shown twice in a row, while 0 returns
    // after eleven other values, so both a fresh and a long unused picture are asked for again.
    for (int v = 0; v < 12; ++v)
        steps.push_back({static_cast<double>(v), red, white, 60});
    for (int v = 0; v < 12; ++v)
        steps.push_back({static_cast<double>(11 - v), red, white, 60});

    // Both displays go through the same set-up, so their history is the only difference. The range
    // comes before the value, so that 42 is within the limits when it is set.
    const auto paint = [](TKJuce_Display& display, const Step& step)
    {
        display.setRange(0.0, 100.0, 1.0);
        display.setValue(step.value, juce::dontSendNotification);
        display.setSize(step.width, 30);
        display.glowColour = step.glow;
        display.setColour(juce::Label::textColourId, step.text);
        return display.createComponentSnapshot(display.getLocalBounds(), true, 1.0f);
    };
    TKJuce_Display shown;
    for (const auto& step : steps)
    {
        const auto again = paint(shown, step);
        // Made anew for each step, so it has painted nothing before and serves as the reference.
        TKJuce_Display fresh;
        const auto anew = paint(fresh, step);
        // The sizes have to match first, because the loops below read both images by the same
        // coordinates.
        ASSERT_EQ(again.getBounds(), anew.getBounds());
        int differing = 0;
        for (int y = 0; y < anew.getHeight(); ++y)
            for (int x = 0; x < anew.getWidth(); ++x)
                differing += again.getPixelAt(x, y) != anew.getPixelAt(x, y) ? 1 : 0;
        EXPECT_EQ(differing, 0) << "value " << step.value << ", width " << step.width;
    }
}

// The table takes all four combinations of the two flags. The text depends on whether the display
// runs standalone, and following the host tempo does not change it.
TEST(TempoDisplay, ShowsHostInAPlugInAndTheTempoInTheStandalone)
{
    TKJuce_TempoDisplay display;
    EXPECT_EQ(display.getMinimum(), 30.0);
    EXPECT_EQ(display.getMaximum(), 500.0);
    EXPECT_FALSE(display.runsStandalone);
    display.setValue(133.0, juce::dontSendNotification);

    const struct
    {
        bool standalone;
        bool follows;
        const char* text;
    } cases[] = {{false, true, "HOST"}, {false, false, "HOST"}, {true, true, "133"}, {true, false, "133"}};
    for (const auto& c : cases)
    {
        display.runsStandalone = c.standalone;
        display.followsHostTempo = c.follows;
        EXPECT_EQ(display.getTempoText(), c.text) << c.standalone << c.follows;
    }
}

// Compares a word too wide for a small window with a single digit that fits. The word has to keep
// all its letters at a smaller height, while the digit keeps the full font height.
TEST(TempoDisplay, AWordTooWideForTheWindowIsShrunkNotCut)
{
    // Paints into an image of its own, then puts the text together from the glyphs that were laid
    // out. Letters cut off or replaced by dots would therefore show in the result.
    const auto drawnText = [](TKJuce_Display& display)
    {
        juce::Image image(juce::Image::ARGB, display.getWidth(), display.getHeight(), true);
        juce::Graphics g(image);
        display.paint(g);
        juce::String text;
        for (const auto& glyph : display.getDrawnText())
            text += juce::String::charToString(glyph.getCharacter());
        return text;
    };
    TKJuce_TempoDisplay tempo;
    tempo.setSize(35, 28);
    EXPECT_EQ(drawnText(tempo), "HOST");
    // A glyph's box is as high as its font.
    auto host = tempo.getDrawnText();
    EXPECT_LT(host.getGlyph(0).getBounds().getHeight(), tempo.getFontHeight());
    // The word may take nine tenths of the width, 35 x 0.9 = 31.5 pixels, and the 0.01 allows for
    // float rounding. The arguments 0 and -1 measure from the first glyph to the end.
    EXPECT_LE(host.getBoundingBox(0, -1, true).getWidth(), 35.0f * 0.9f + 0.01f);

    TKJuce_Display number;
    number.setRange(0.0, 9.0, 1.0);
    number.setValue(1.0);
    number.setSize(35, 28);
    EXPECT_EQ(drawnText(number), "1");
    auto one = number.getDrawnText();
    // The control case: text that fits is not scaled, so the smaller height above comes from the
    // width of the word.
    EXPECT_FLOAT_EQ(one.getGlyph(0).getBounds().getHeight(), number.getFontHeight());
}

// The display takes two lists, short texts for its window and longer ones for its menu, matched by
// index.
TEST(ChoiceDisplay, StepsDownTheListAndShowsChevronsTowardsMoreTexts)
{
    MenuProbe<TKJuce_ChoiceDisplay> display(juce::StringArray{"SAW", "SQR", "TRI"},
                                            juce::StringArray{"Saw", "Square", "Triangle"});
    display.setRange(0.0, 2.0, 1.0);
    display.setSize(40, 40);
    EXPECT_FALSE(display.dragMode);
    EXPECT_EQ(display.glowColour, juce::Colour(0xffea4936));
    EXPECT_EQ(displayMenuItemTexts(display.menu), (juce::StringArray{"Saw", "Square", "Triangle"}));

    // A chevron shows where there is another text in that direction: the first entry has no upper
    // one, the last has no lower one and the middle has both.
    const struct
    {
        double value;
        bool up;
        bool down;
        const char* text;
    } paints[] = {{0, false, true, "SAW"}, {1, true, true, "SQR"}, {2, true, false, "TRI"}};
    for (const auto& p : paints)
    {
        display.setValue(p.value, juce::dontSendNotification);
        // The chevrons and the text are checked after painting with the new value.
        display.createComponentSnapshot(display.getLocalBounds(), true, 1.0f);
        EXPECT_EQ(display.showsUpChevron(), p.up) << p.value;
        EXPECT_EQ(display.showsDownChevron(), p.down) << p.value;
        EXPECT_EQ(display.getText(), p.text) << p.value;
    }

    display.setValue(0.0, juce::dontSendNotification);
    // The lower half goes on to the next index, so the value rises from 0 to 1. This is the
    // reverse of the plain display, where the lower half lowers the value.
    test::dragThrough(display, displayLowerHalf, {});
    EXPECT_EQ(display.getValue(), 1.0);
    test::dragThrough(display, displayUpperHalf, {});
    EXPECT_EQ(display.getValue(), 0.0);
    // Plain clicks step and open no menu.
    EXPECT_EQ(display.shown, 0);
}

// Both ways of opening the menu run through the same steps: open and dismiss, then open and
// choose. Opening must leave the value as it is.
TEST(ChoiceDisplay, MenuChoiceSetsItsIndexAndDismissingChangesNothing)
{
    for (const auto& mods : {displayRightClick, displayCtrlClick})
    {
        MenuProbe<TKJuce_ChoiceDisplay> display(juce::StringArray{"A", "B", "C"},
                                                juce::StringArray{"a", "b", "c"});
        display.setRange(0.0, 2.0, 1.0);
        display.setSize(40, 40);
        DisplayEditLog log;
        display.addListener(&log);

        test::dragThrough(display, displayLowerHalf, {}, mods);
        EXPECT_EQ(display.shown, 1);
        EXPECT_EQ(display.getValue(), 0.0) << "the menu's press does not step";
        // JUCE reports 0 when a menu is dismissed, which is why the item IDs start at 1.
        display.choose(0);
        EXPECT_EQ(display.getValue(), 0.0);

        test::dragThrough(display, displayLowerHalf, {}, mods);
        // Item 3 is index 2, one less than its ID.
        display.choose(3);
        EXPECT_EQ(display.getValue(), 2.0);
        // Every gesture opened is closed; the choice is its own edit.
        EXPECT_EQ(std::count(log.events.begin(), log.events.end(), 'b'),
                  std::count(log.events.begin(), log.events.end(), 'e'));
        // The choice arrives after the press that opened the menu is over, so it needs a complete
        // gesture of its own at the end of the log.
        EXPECT_EQ(log.events.substr(log.events.size() - 3), "bve");
        display.removeListener(&log);
    }
}

// Clicks step through presets 1 to 5 in a circle, and the menu sets one directly. The change
// callback is counted throughout, to tell edits by the user from other changes.
TEST(ReverbPresetDisplay, ClicksCycleThePresetsAndTheMenuPicksOne)
{
    MenuProbe<TKJuce_ReverbPresetDisplay> display;
    display.setSize(40, 40);
    EXPECT_EQ(display.getValue(), 1.0);
    EXPECT_EQ(displayMenuItemTexts(display.menu),
              (juce::StringArray{"1 (Slapback)", "2 (Small)", "3 (Medium)", "4 (Large)", "5 (Huge)"}));
    int changes = 0;
    display.onPresetChange = [&changes] { ++changes; };

    std::vector<double> seen;
    for (int i = 0; i < 6; ++i)
    {
        test::dragThrough(display, displayLowerHalf, {});
        seen.push_back(display.getValue());
    }
    // Six clicks from preset 1 pass the end of the list: after 5 comes 1, not a stop at the limit.
    EXPECT_EQ(seen, (std::vector<double>{2, 3, 4, 5, 1, 2}));
    EXPECT_EQ(changes, 6);

    // Opening the menu neither steps the preset nor calls the callback.
    test::dragThrough(display, displayUpperHalf, {}, displayRightClick);
    EXPECT_EQ(display.getValue(), 2.0);
    EXPECT_EQ(changes, 6);
    display.choose(3);
    // The item's ID is the preset's number here, so choosing 3 gives 3 and not an index one lower.
    EXPECT_EQ(display.getValue(), 3.0);
    EXPECT_EQ(changes, 7);

    display.nextPreset();
    EXPECT_EQ(display.getValue(), 4.0);
    // Calling nextPreset() directly moves the value but does not call onPresetChange, so the count
    // stays at 7. A caller that needs the callback's effect has to see to it itself.
    EXPECT_EQ(changes, 7);
}

// Gives the tests a whole processor with its parameters and undo manager, plus the GUI state in
// which the displays mark the macro whose coronas show.
class MacroDisplayTest : public ::testing::Test
{
protected:
    // Takes the number as it stands in the parameter ID, from 1 to 4.
    TK_MacroProcessorParameter& macro(int number)
    {
        return *dynamic_cast<TK_MacroProcessorParameter*>(
            processor.getParameterTree().getParameter("macro" + juce::String(number)));
    }

    // Declared before the processor, so it is set up first and still exists while the processor is
    // destroyed.
    test::ProcessorFolders folders;
    Zorvan3AudioProcessor processor;
    juce::ValueTree guiState{"MacroGUIState"};
};

// Follows the list of destinations through adding, changing, removing and clearing mappings, and
// checks the count, the painted text and the menu along the way.
TEST_F(MacroDisplayTest, CountsAndListsTheMacrosDestinations)
{
    auto& macro3 = macro(3);
    // Starts from no destinations, whatever the processor set up by itself.
    macro3.clearMappings();
    MenuProbe<Zorvan_Macro_Display> display(&macro3, &guiState);
    display.setSize(40, 40);
    EXPECT_EQ(display.getDestinationCount(), 0);
    display.createComponentSnapshot(display.getLocalBounds(), true, 1.0f);
    // With no destinations the window stays empty instead of showing "0".
    EXPECT_EQ(display.getText(), "");

    // A drop on a slider adds a mapping: the count follows at once.
    macro3.addMapping("VCFFreq");
    EXPECT_EQ(display.getDestinationCount(), 1);
    display.createComponentSnapshot(display.getLocalBounds(), true, 1.0f);
    EXPECT_EQ(display.getText(), "1");

    macro3.addMapping("VCFResonance");
    macro3.getMapping("VCFFreq").setProperty(MacroTreeIDs::amount, 0.5, nullptr);
    macro3.getMapping("VCFResonance").setProperty(MacroTreeIDs::amount, -0.255, nullptr);
    // The amounts were written straight into the mappings, so the list is rebuilt here before its
    // texts are read. 0.5 reads as 50%, and -0.255 as -25%, not -26%.
    display.rebuildDestinationList();
    EXPECT_EQ(displayMenuItemTexts(display.menu),
              (juce::StringArray{"VCFFreq (50%)", "VCFResonance (-25%)"}));

    // Each entry's "Remove" removes that mapping.
    juce::PopupMenu::MenuItemIterator entries(display.menu);
    ASSERT_TRUE(entries.next());
    ASSERT_NE(entries.getItem().subMenu, nullptr);
    juce::PopupMenu::MenuItemIterator removeItems(*entries.getItem().subMenu);
    ASSERT_TRUE(removeItems.next());
    EXPECT_EQ(removeItems.getItem().text, "Remove");
    // Runs the entry's action as a click on it would. The action changes the destinations and with
    // them the menu, so the menu is read afresh below instead of through the old iterators.
    removeItems.getItem().action();
    EXPECT_FALSE(macro3.getMapping("VCFFreq").isValid());
    EXPECT_EQ(display.getDestinationCount(), 1);
    // No rebuild is asked for this time: after the removal the menu has already followed.
    EXPECT_EQ(displayMenuItemTexts(display.menu), juce::StringArray{"VCFResonance (-25%)"});

    // A restored state replaces the whole tree.
    macro3.clearMappings();
    EXPECT_EQ(display.getDestinationCount(), 0);
}

// A plain left click does two things on this display: it writes the macro's number into the shared
// GUI state and opens the menu.
TEST_F(MacroDisplayTest, ClickShowsThatMacrosCoronasAndOffersTheMenu)
{
    for (int number = 1; number <= 4; ++number)
    {
        MenuProbe<Zorvan_Macro_Display> display(&macro(number), &guiState);
        display.setSize(40, 40);
        // Set back to 0 before each click, so the number found afterwards can only come from this
        // display.
        guiState.setProperty(Zorvan_Macro_Display::coronasAreVisible, 0, nullptr);
        test::dragThrough(display, displayUpperHalf, {});
        EXPECT_EQ((int)guiState.getProperty(Zorvan_Macro_Display::coronasAreVisible), number);
        EXPECT_EQ(display.shown, 1);
    }
}

// Follows an edit from the mouse through the attachment to the parameter and the undo history, and
// then back again by undoing it.
TEST_F(MacroDisplayTest, EditOfABoundDisplayIsOneGestureAndOneUndoStep)
{
    auto& tree = processor.getParameterTree();
    auto* polyphony = tree.getParameter("Polyphony");
    polyphony->setValueNotifyingHost(polyphony->convertTo0to1(8.0f));
    // Copying the state makes the tree take over parameter values still waiting to be written.
    // Doing that before clearing the history keeps the starting value of 8 from becoming an undo
    // step of its own.
    tree.copyState();
    processor.getUndoManager().clearUndoHistory();

    AttachedDisplay bound;
    bound.display.setSize(40, 40);
    bound.attachment = std::make_unique<SliderAttachment>(polyphony, bound.display,
                                                          &processor.getUndoManager(), false, true);
    EXPECT_EQ(bound.display.getValue(), 8.0);
    // Created after the parameter has been set to 8, so it counts the gestures of the drag alone.
    test::GestureCounter gestures(*polyphony);
    // The drag covers 30 pixels upwards in two moves, at ten pixels a step: 8 + 3 = 11.
    test::dragThrough(bound.display, {20.0f, 30.0f}, {{20.0f, 20.0f}, {20.0f, 0.0f}});
    EXPECT_EQ(polyphony->convertFrom0to1(polyphony->getValue()), 11.0f);
    EXPECT_EQ(gestures.begins, 1);
    EXPECT_EQ(gestures.ends, 1);

    // The new value has to be written into the tree before there is anything to undo. JUCE
    // otherwise does this from a timer, which has no chance to run in the middle of the test.
    tree.copyState();
    ASSERT_TRUE(processor.getUndoManager().canUndo());
    processor.getUndoManager().undo();
    // A single undo goes all the way back to 8, so the two moves were not stored as separate
    // steps.
    EXPECT_EQ(polyphony->convertFrom0to1(polyphony->getValue()), 8.0f);
}
