/*
 * Renders the support notice and two drawn buttons into images without opening a window, then
 * samples single pixels or counts pixels of a colour to judge what was painted. Snapshots are
 * taken at scale 1.0, so image coordinates equal component coordinates and the expected numbers
 * can be read as layout positions. The support link test works differently: it installs a
 * recording web opener for the whole process, clicks, runs the message loop, and puts the refusing
 * opener back before it compares.
 */
#include "TestHelpers.h"
#include "platform/RefuseWebPages.h"
#include "gui/foundation/TKJuce_DiagonalButton.h"
#include "gui/foundation/TK_ContactSupportWindow.h"
#include "platform/WebBrowser.h"

#include <gtest/gtest.h>

namespace
{
juce::Colour pixel(const juce::Image& image, int x, int y)
{
    return image.getPixelAt(x, y);
}

// Right and bottom edges are exclusive: the area {20, 20, 370, 150} covers x 20 to 389 and y 20 to
// 169.
int countPixels(const juce::Image& image, juce::Rectangle<int> area,
                std::function<bool(juce::Colour)> matches)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += matches(image.getPixelAt(x, y)) ? 1 : 0;
    return count;
}

// Lets slightly blended edge pixels of white shapes count as white. The frame's orange 0xfffe5000
// fails on green, which is 80. Alpha is not looked at.
bool isWhitish(juce::Colour c)
{
    return c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 200;
}
} // namespace

TEST(ContactSupportWindow, LaysOutFrameLogoTextAndButtonByItsSize)
{
    TK_ContactSupportWindow notice;
    notice.setBounds(0, 0, 1000, 500);
    EXPECT_EQ(notice.getSupportButton().getBounds(), juce::Rectangle<int>(350, 275, 300, 50));
    EXPECT_EQ(notice.getSupportButton().getButtonText(), "Support");
    ASSERT_NE(notice.getLogo(), nullptr);
    // These are the drawing's own bounds, 400 by 152, not the 200 by 100 area it is painted into.
    EXPECT_EQ(notice.getLogo()->getDrawableBounds().toNearestInt(), juce::Rectangle<int>(0, 0, 400, 152));

    const auto image = notice.createComponentSnapshot(notice.getLocalBounds(), true, 1.0f);
    // A frame of 5 pixels in orange around the dark face.
    EXPECT_EQ(pixel(image, 2, 250), juce::Colour(0xfffe5000));
    // With a height of 500, row 497 lies in the bottom five rows, 495 to 499.
    EXPECT_EQ(pixel(image, 500, 497), juce::Colour(0xfffe5000));
    EXPECT_EQ(pixel(image, 20, 250), juce::Colour(0xff1f201f));
    // The logo's orange dot and white letters inside (400, 75, 200, 100), nothing of it outside.
    const juce::Rectangle<int> logoArea(400, 75, 200, 100);
    // An exact match leaves out blended edge pixels, so the bound stays low.
    EXPECT_GT(countPixels(image, logoArea, [](auto c) { return c == juce::Colour(0xfffe5000); }), 50);
    EXPECT_GT(countPixels(image, logoArea, isWhitish), 200);
    // This area ends just left of the logo at x 400 and above the text at y 175, and starts clear
    // of the frame.
    EXPECT_EQ(countPixels(image, {20, 20, 370, 150}, isWhitish), 0);
    // White text in the text rectangle (100, 175, 800, 150), above the button.
    EXPECT_GT(countPixels(image, {100, 175, 800, 100}, isWhitish), 500);
    // The button's face is the dark face darkened, framed in orange.
    EXPECT_EQ(pixel(image, 350, 300), juce::Colour(0xfffe5000));
    // Ten pixels right of and five below the button's corner at (350, 275), so past its orange
    // outline.
    EXPECT_EQ(pixel(image, 360, 280), juce::Colour(0xff161616));
}

TEST(ContactSupportWindow, LookAndFeelColours)
{
    TK_ContactSupportWindow::TK_LF look;
    const struct
    {
        int id;
        juce::uint32 argb;
    } cases[] = {
        {juce::ComboBox::backgroundColourId, 0xff1f201f},
        {juce::ListBox::backgroundColourId, 0xff1f201f},
        {juce::ComboBox::buttonColourId, 0xff1f201f},
        {juce::PopupMenu::backgroundColourId, 0xff252625},
        {juce::PopupMenu::highlightedBackgroundColourId, 0xff525352},
        {juce::TextButton::textColourOnId, 0xffffffff},
        {juce::TextButton::textColourOffId, 0xffffffff},
        {juce::TextButton::buttonColourId, 0xff252625},
    };
    for (const auto& c : cases)
        EXPECT_EQ(look.findColour(c.id).getARGB(), c.argb) << std::hex << c.id;
}

TEST(ContactSupportWindow, SupportOpensTheSupportPageThroughThePlatformOpener)
{
    // The opener holds this list by reference, so it must be replaced before the list goes out of
    // scope.
    juce::StringArray opened;
    platform::setWebOpener(
        [&](const juce::URL& page)
        {
            opened.add(page.toString(false));
            return false; // no browser: nothing else happens
        });
    {
        TK_ContactSupportWindow notice;
        notice.setBounds(0, 0, 400, 200);
        notice.getSupportButton().triggerClick();
        // JUCE delivers triggerClick through the message queue, so nothing has been opened until
        // messages run.
        test::pumpUntil([&] { return !opened.isEmpty(); });
    }
    test::refuseWebPages();
    // Comparing whole arrays also fails if one click opens the page twice.
    EXPECT_EQ(opened, juce::StringArray(TK_ContactSupportWindow::supportPageAddress));
}

TEST(DiagonalButton, FillsTheUpperRightHalfWithAShadowAfterEveryResize)
{
    TKJuce_DiagonalButton button;
    EXPECT_FALSE(button.getMouseClickGrabsKeyboardFocus());
    for (const auto& size : {juce::Point<int>(40, 30), juce::Point<int>(80, 20)})
    {
        button.setSize(size.x, size.y);
        ASSERT_NE(button.getComponentEffect(), nullptr);
        const auto image = button.createComponentSnapshot(button.getLocalBounds(), true, 1.0f);
        // At 40 by 30 the samples are (32, 6) and (8, 24); at 80 by 20 they are (64, 4) and (16,
        // 16). A shape kept from the first size would not fit the second.
        const auto w = size.x, h = size.y;
        // Near the top-right corner: white; near the bottom-left corner: nothing.
        EXPECT_TRUE(isWhitish(image.getPixelAt(w - w / 5, h / 5))) << w << "x" << h;
        EXPECT_EQ(image.getPixelAt(w / 5, h - h / 5).getAlpha(), 0) << w << "x" << h;
    }
}

TEST(TriangleButton, PointsUpOrDown)
{
    Zorvan_TriangleButton button;
    for (const auto down : {false, true})
    {
        button.setPointsDown(down);
        // On the second pass the size is unchanged, so JUCE sends no resize and the new direction
        // has to take effect by itself.
        button.setSize(45, 20);
        const auto image = button.createComponentSnapshot(button.getLocalBounds(), true, 1.0f);
        // The apex is the middle of the top edge (up) or of the bottom edge (down).
        const auto apexRow = down ? 17 : 2;
        const auto baseRow = down ? 2 : 17;
        EXPECT_TRUE(isWhitish(image.getPixelAt(22, apexRow))) << down;
        EXPECT_EQ(image.getPixelAt(3, apexRow).getAlpha(), 0) << down;
        EXPECT_TRUE(isWhitish(image.getPixelAt(6, baseRow))) << down;
    }
}
