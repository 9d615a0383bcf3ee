#include "TestHelpers.h"
#include "gui/browser/TextBar.h"
#include "gui/foundation/EmbeddedFonts.h"
#include "gui/foundation/FakeMouse.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// Types into the field as the keyboard does.
void typeIntoTextBar(TextBar& bar, const juce::KeyPress& key)
{
    bar.keyPressed(key);
    test::pumpMessages(5);
}
} // namespace

TEST(TextBar, PlaceholderShowsOnlyWhileTheFieldIsEmpty)
{
    TextBar bar(false);
    bar.setSize(300, 40);
    bar.setPlaceholder("Search");
    EXPECT_EQ(bar.placeholder, " Search");
    EXPECT_TRUE(bar.isEmpty);

    typeIntoTextBar(bar, juce::KeyPress('a', {}, 'a'));
    EXPECT_EQ(bar.getText(), "a");
    EXPECT_FALSE(bar.isEmpty);
    typeIntoTextBar(bar, juce::KeyPress(juce::KeyPress::backspaceKey));
    EXPECT_EQ(bar.getText(), "");
    EXPECT_TRUE(bar.isEmpty);
}

TEST(TextBar, ReturnAndEscapeLeaveTheTextAsItIsAndGiveTheFocusAway)
{
    TextBar bar(false);
    bar.setSize(300, 40);
    bar.setText("Pad", false);
    int focusHandOvers = 0;
    // The field's own actions give the focus away; wrap them to see them run.
    for (auto* action : {&bar.onReturnKey, &bar.onEscapeKey})
        *action = [&focusHandOvers, original = *action]
        {
            ++focusHandOvers;
            original();
        };
    typeIntoTextBar(bar, juce::KeyPress(juce::KeyPress::returnKey));
    typeIntoTextBar(bar, juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_EQ(bar.getText(), "Pad");
    EXPECT_EQ(focusHandOvers, 2);
}

TEST(TextBar, ClearButtonEmptiesTheFieldAndRunsItsChangeActionOnce)
{
    TextBar bar(true);
    bar.setSize(400, 50);
    bar.setText("Bass", false);
    bar.refresh();
    int changes = 0;
    bar.onTextChange = [&]
    {
        ++changes;
        bar.refresh();
    };
    auto& clear = bar.getClearButton();
    EXPECT_TRUE(clear.isVisible());
    EXPECT_EQ(clear.getParentComponent(), &bar);
    // Over the right-hand part of the text area, which is not narrowed for it.
    EXPECT_EQ(clear.getBounds(), juce::Rectangle<int>(340, 10, 40, 30));
    EXPECT_EQ(bar.getLeftIndent(), 10);

    clear.triggerClick();
    ASSERT_TRUE(test::pumpUntil([&] { return changes > 0; }));
    test::pumpMessages(20);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(bar.getText(), "");
    EXPECT_TRUE(bar.isEmpty);
}

TEST(TextBar, WithoutAClearButtonThereIsNone)
{
    TextBar bar(false);
    bar.setSize(400, 50);
    EXPECT_EQ(bar.getClearButton().getParentComponent(), nullptr);
    EXPECT_FALSE(bar.getClearButton().isVisible());
}

TEST(TextBar, ClearPictureIsAWhiteRingWithACrossOnATransparentGround)
{
    TextBar bar(true);
    const auto picture = bar.getClearButton().getNormalImage();
    ASSERT_EQ(picture.getWidth(), picture.getHeight());
    const auto size = picture.getWidth();
    auto alphaAt = [&](float x, float y)
    { return picture.getPixelAt(int(x * size), int(y * size)).getAlpha(); };
    EXPECT_EQ(alphaAt(0.5f, 0.5f), 255);  // the cross's centre
    EXPECT_EQ(alphaAt(0.5f, 0.07f), 255); // the ring
    EXPECT_EQ(alphaAt(0.5f, 0.25f), 0);   // between ring and cross
    EXPECT_EQ(alphaAt(0.01f, 0.01f), 0);  // outside the ring
    EXPECT_EQ(picture.getPixelAt(size / 2, size / 2).getRed(), 255);
}

TEST(TextBar, IsMultiLineWithTheBrowserIndents)
{
    TextBar bar(false);
    EXPECT_TRUE(bar.isMultiLine());
    EXPECT_FALSE(bar.getReturnKeyStartsNewLine());
    EXPECT_EQ(bar.getLeftIndent(), 10);
    EXPECT_EQ(bar.getTopIndent(), 4);
    EXPECT_EQ(bar.getName(), "");
}

// A field holding right-to-left text puts its caret and selection where the characters are drawn: a click
// on a letter, the arrow keys as the characters are seen, Home and End, Shift with them, a drag; typing and
// deleting then act on the text at that place.
TEST(TextBar, TheCaretAndTheSelectionFollowRightToLeftTextAsItIsDrawn)
{
    const ScopedEmbeddedFonts fonts;
    const auto utf8 = [](const char* text) { return juce::String(juce::CharPointer_UTF8(text)); };
    TextBar bar(false);
    bar.setSize(400, 40);
    // abc שלום: the Hebrew word's first letter, shin (4), stands at the right end.
    bar.setText(utf8("abc \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d"), false);
    const auto origin = bar.getTextOrigin();
    const auto& line = bar.getLayout().getLine(0);
    ASSERT_EQ(line.clusters.size(), 8u);
    const auto right = origin.x + line.fullWidth;
    const auto xOf = [&origin, &line](size_t cluster, float share)
    { return origin.x + line.clusters[cluster].x + share * line.clusters[cluster].width; };
    const auto click = [&bar](float x, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        const juce::Point<float> at(x, bar.getTextOrigin().y + 10.0f);
        bar.mouseDown(test::mouseEventAt(bar, at, mods, at));
        bar.mouseUp(test::mouseEventAt(bar, at, mods, at));
    };
    const auto key = [&bar](int code, juce::ModifierKeys mods = {})
    { bar.keyPressed(juce::KeyPress(code, mods, 0)); };

    // A click on the right part of the shin puts the caret before it, at the right end.
    click(xOf(7, 0.8f));
    EXPECT_EQ(bar.getCaretIndex(), 4);
    EXPECT_NEAR(bar.getCaretArea().getX(), right, 0.5f);
    // On the left part of the final mem (7), after it: the end of the text, left of the word.
    click(xOf(4, 0.2f));
    EXPECT_EQ(bar.getCaretIndex(), 8);
    EXPECT_NEAR(bar.getCaretArea().getX(), xOf(4, 0.0f), 0.5f);

    // From the right end, Shift and Left twice select shin and lamed, the two letters seen at the right.
    click(xOf(7, 0.8f));
    key(juce::KeyPress::leftKey, juce::ModifierKeys::shiftModifier);
    key(juce::KeyPress::leftKey, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ(bar.getHighlightedRegion(), juce::Range<int>(4, 6));
    const auto selected = bar.getSelectionArea();
    EXPECT_EQ(selected.getNumRectangles(), 1);
    EXPECT_NEAR(selected.getBounds().getX(), xOf(6, 0.0f), 0.5f);
    EXPECT_NEAR(selected.getBounds().getRight(), right, 0.5f);
    // Left without Shift takes the caret to the selection's end seen at the left.
    key(juce::KeyPress::leftKey);
    EXPECT_EQ(bar.getCaretIndex(), 6);
    EXPECT_TRUE(bar.getHighlightedRegion().isEmpty());

    // Home and End are the line's ends as read: Home before "a", End after the word's last letter.
    key(juce::KeyPress::homeKey);
    EXPECT_EQ(bar.getCaretIndex(), 0);
    key(juce::KeyPress::endKey);
    EXPECT_EQ(bar.getCaretIndex(), 8);

    // Right from the left end walks every place once, left to right, and ends at the right end.
    key(juce::KeyPress::homeKey);
    std::set<int> visited{bar.getCaretIndex()};
    auto x = bar.getCaretArea().getX();
    for (int i = 0; i < 8; ++i)
    {
        key(juce::KeyPress::rightKey);
        EXPECT_TRUE(visited.insert(bar.getCaretIndex()).second) << bar.getCaretIndex();
        EXPECT_GT(bar.getCaretArea().getX(), x - 0.01f);
        x = bar.getCaretArea().getX();
    }
    EXPECT_EQ(visited.size(), 9u);
    EXPECT_EQ(bar.getCaretIndex(), 4);

    // A drag from the left of "b" to the right of the vav selects from before "b" to before the vav in
    // reading order: b, c, the space, shin and lamed (the selection is of the text, as it is read).
    const auto y = bar.getTextOrigin().y + 10.0f;
    test::dragThrough(bar, {xOf(1, 0.1f), y}, {{xOf(5, 0.9f), y}});
    EXPECT_EQ(bar.getHighlightedRegion(), juce::Range<int>(1, 6));
    EXPECT_EQ(bar.getSelectionArea().getNumRectangles(), 2);

    // Typing replaces the selection where it is; Backspace takes the letter before the caret in reading
    // order.
    click(xOf(7, 0.8f));
    key(juce::KeyPress::leftKey, juce::ModifierKeys::shiftModifier);
    bar.keyPressed(juce::KeyPress(0, {}, 0x5d0));
    EXPECT_EQ(bar.getText(), utf8("abc \xd7\x90\xd7\x9c\xd7\x95\xd7\x9d"));
    EXPECT_EQ(bar.getCaretIndex(), 5);
    key(juce::KeyPress::backspaceKey);
    EXPECT_EQ(bar.getText(), utf8("abc \xd7\x9c\xd7\x95\xd7\x9d"));
    EXPECT_EQ(bar.getCaretIndex(), 4);
    EXPECT_NEAR(bar.getCaretArea().getX(), origin.x + bar.getLayout().getLine(0).fullWidth, 0.5f);
}

// Long right-to-left notes wrap in the field, each line read from the right; Up and Down go between the
// lines where the caret stands.
TEST(TextBar, WrappedRightToLeftLinesReadFromTheRightAndUpAndDownKeepTheCaretsPlace)
{
    const ScopedEmbeddedFonts fonts;
    TextBar bar(false);
    bar.setSize(200, 120);
    juce::String words;
    for (int i = 0; i < 12; ++i)
        words << juce::String(juce::CharPointer_UTF8("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d ")); // שלום
    bar.setText(words.trimEnd(), false);
    const auto& layout = bar.getLayout();
    ASSERT_GE(layout.getNumLines(), 3);
    for (int l = 0; l < layout.getNumLines(); ++l)
    {
        const auto& line = layout.getLine(l);
        EXPECT_TRUE(line.rightToLeft);
        EXPECT_LE(line.width, static_cast<float>(bar.getWidth()));
        // The line's first character at its right.
        EXPECT_EQ(line.clusters.back().characters.getStart(), line.characters.getStart()) << l;
    }
    bar.setCaretPosition(1);
    const auto before = bar.getCaretArea();
    bar.keyPressed(juce::KeyPress(juce::KeyPress::downKey));
    const auto below = bar.getCaretArea();
    EXPECT_EQ(layout.getLineOf(bar.getCaretIndex()), 1);
    EXPECT_NEAR(below.getX(), before.getX(), layout.getLineHeight());
    EXPECT_NEAR(below.getY(), before.getY() + layout.getLineHeight(), 0.5f);
    bar.keyPressed(juce::KeyPress(juce::KeyPress::upKey));
    EXPECT_EQ(bar.getCaretIndex(), 1);
}

// A long note in the field: the lines it shows are those of the whole text, a caret sent to the end finds the
// text laid out that far and stands after its last character, on the last line, in view; Up from there goes
// to the line before, and Home to the start again.
TEST(TextBar, ALongNoteShowsTheLinesOfTheWholeTextAndTheCaretReachesItsEnd)
{
    const ScopedEmbeddedFonts fonts;
    TextBar bar(false);
    bar.setSize(300, 100);
    juce::String notes;
    const juce::String word(juce::CharPointer_UTF8("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d 12 ")); // שלום
    while (notes.length() < 16384 - word.length())
        notes << word;
    notes << "end";
    bar.setText(notes, false);

    struct Shown
    {
        juce::Range<int> characters;
        std::vector<float> glyphs;
        bool operator==(const Shown& other) const
        {
            return characters == other.characters && glyphs == other.glyphs;
        }
    };
    const auto linesShown = [&bar]
    {
        std::vector<Shown> lines;
        const auto& layout = bar.getLayout();
        for (int l = 0; l < 6 && l < layout.getNumLines(); ++l)
        {
            Shown shown{layout.getLine(l).characters, {}};
            for (const auto& glyph : layout.getLine(l).glyphs)
                shown.glyphs.push_back(glyph.x);
            lines.push_back(shown);
        }
        return lines;
    };
    const auto top = linesShown();
    ASSERT_EQ(top.size(), 6u);

    bar.keyPressed(juce::KeyPress(juce::KeyPress::endKey, juce::ModifierKeys::ctrlModifier, 0));
    ASSERT_EQ(bar.getCaretIndex(), notes.length());
    const auto& whole = bar.getLayout();
    ASSERT_EQ(whole.getLength(), notes.length());
    EXPECT_EQ(whole.getLineOf(notes.length()), whole.getNumLines() - 1);
    EXPECT_TRUE(linesShown() == top) << "the first lines laid out alone are those of the whole text";
    const auto caret = bar.getCaretArea();
    EXPECT_TRUE(bar.getLocalBounds().toFloat().contains(caret.getCentre())) << caret.toString();
    EXPECT_NEAR(caret.getX() - bar.getTextOrigin().x, whole.getCaretBounds(notes.length()).getX(), 2.0f);

    const auto lines = whole.getNumLines();
    bar.keyPressed(juce::KeyPress(juce::KeyPress::upKey));
    EXPECT_EQ(bar.getLayout().getLineOf(bar.getCaretIndex()), lines - 2);
    bar.keyPressed(juce::KeyPress(juce::KeyPress::homeKey, juce::ModifierKeys::ctrlModifier, 0));
    EXPECT_EQ(bar.getCaretIndex(), 0);
    EXPECT_EQ(bar.getTextOrigin().y, static_cast<float>(bar.getBorder().getTop() + bar.getTopIndent()));
}
