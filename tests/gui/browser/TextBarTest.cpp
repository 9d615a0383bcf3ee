#include "TestHelpers.h"
#include "gui/browser/TextBar.h"

#include <gtest/gtest.h>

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
