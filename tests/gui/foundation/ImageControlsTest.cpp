/*
 * Checks the picture button and the picture keyboard by painting them into snapshots and reading
 * single pixels. The source pictures are flat colours, so one pixel is enough to tell which
 * picture was painted there. The button takes its pictures directly, while the keyboard gets them
 * from an archive that the fixture packs into a temporary folder. The keyboard tests then work out
 * key positions from the range and size set in the fixture.
 */
#include "TestHelpers.h"
#include "gui/foundation/DataArchive.h"
#include "gui/foundation/TKJuce_ImageButton.h"
#include "gui/foundation/TKJuce_Image_Keyboard.h"
#include "tklib/ArchiveFixture.h"

#include <gtest/gtest.h>

namespace
{
juce::Image imageControlsSolid(int width, int height, juce::Colour colour)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    image.clear(image.getBounds(), colour);
    return image;
}

juce::MemoryBlock imageControlsPng(int width, int height, juce::Colour colour)
{
    juce::MemoryOutputStream out;
    // PNG is lossless, so the colours read back from the archive can be compared exactly.
    juce::PNGImageFormat().writeImageToStream(imageControlsSolid(width, height, colour), out);
    return out.getMemoryBlock();
}

// Four different colours, so that a pixel tells both the kind of key and whether it is held.
const juce::Colour keyWhiteUp{0xffffffff};
const juce::Colour keyWhiteDown{0xff00ff00};
const juce::Colour keyBlackUp{0xff0000ff};
const juce::Colour keyBlackDown{0xffff0000};
} // namespace

TEST(ImageButton, ShowsThePressedPictureOnlyWhileHeldDown)
{
    // The first picture is the pressed one, the second is shown otherwise.
    TKJuce_ImageButton button(imageControlsSolid(8, 4, juce::Colours::red),
                              imageControlsSolid(8, 4, juce::Colours::blue));
    button.setSize(40, 20);
    EXPECT_TRUE(button.getName().isEmpty());
    EXPECT_FALSE(button.getMouseClickGrabsKeyboardFocus());

    const struct
    {
        juce::Button::ButtonState state;
        juce::Colour centre;
    } cases[] = {{juce::Button::buttonNormal, juce::Colours::blue},
                 {juce::Button::buttonOver, juce::Colours::blue},
                 {juce::Button::buttonDown, juce::Colours::red}};
    for (const auto& c : cases)
    {
        // The state is set directly, so no mouse events are needed. Hovering must look the same as
        // resting.
        button.setState(c.state);
        const auto snapshot = button.createComponentSnapshot(button.getLocalBounds(), true, 1.0f);
        EXPECT_EQ(snapshot.getPixelAt(20, 10), c.centre) << (int)c.state;
        // Scaled with its proportions kept: 2:1 fills the 2:1 button, the size stays.
        EXPECT_EQ(snapshot.getPixelAt(1, 1), c.centre) << (int)c.state;
    }
    EXPECT_EQ(button.getBounds(), juce::Rectangle<int>(0, 0, 40, 20));
}

// The order of the members matters: the archive is packed into the folder, and the keyboard is
// built on the state and the archive. Destruction runs the other way, so the keyboard goes before
// what it was built on.
class ImageKeyboardTest : public ::testing::Test
{
protected:
    ImageKeyboardTest()
        : archive(test::packArchive(folder / "keys.cpt4",
                                    {{"Keyboard/ZR3-whitekey-up.png", imageControlsPng(8, 40, keyWhiteUp)},
                                     {"Keyboard/ZR3-whitekey-dwn.png", imageControlsPng(8, 40, keyWhiteDown)},
                                     {"Keyboard/Blackkey-up.png", imageControlsPng(5, 25, keyBlackUp)},
                                     {"Keyboard/Blackkey-dwn.png", imageControlsPng(5, 25, keyBlackDown)}}))
        , keyboard(state, juce::KeyboardComponentBase::horizontalKeyboard, archive)
    {
        // As the keyboard panel sets it up.
        keyboard.setAvailableRange(48, 84);
        // Notes 48 to 84 are three octaves of seven white keys plus the top C, 22 white keys in
        // all.
        keyboard.setLowestVisibleKey(48);
        keyboard.setBlackNoteLengthProportion(0.55f);
        keyboard.setBlackNoteWidthProportion(0.6f);
        keyboard.setColour(juce::MidiKeyboardComponent::textLabelColourId, juce::Colours::transparentWhite);
        keyboard.setColour(juce::MidiKeyboardComponent::keySeparatorLineColourId, juce::Colours::black);
        keyboard.setColour(juce::MidiKeyboardComponent::whiteNoteColourId, juce::Colours::white);
        // 440 / 22 makes each white key 20 pixels wide, which the pixel positions in the tests
        // rely on.
        keyboard.setSize(440, 200);
    }

    juce::Image snapshot() { return keyboard.createComponentSnapshot(keyboard.getLocalBounds(), true, 1.0f); }

    test::TempFolder folder;
    DataArchive archive;
    juce::MidiKeyboardState state;
    TKJuce_Image_Keyboard keyboard;
};

TEST_F(ImageKeyboardTest, ShowsTwentyTwoWhiteKeysAcrossItsWidth)
{
    ASSERT_FALSE(archive.isMissing());
    EXPECT_EQ(keyboard.getKeyWidth(), 20.0f);
    // Note 84 is the last key, so its right edge at 440 shows that the keys fill the width with
    // nothing left over.
    EXPECT_EQ(keyboard.getRectangleForKey(84).getRight(), 440.0f);
    // Narrower than 22 pixels: the key width stays.
    keyboard.setSize(21, 200);
    EXPECT_EQ(keyboard.getKeyWidth(), 20.0f);
    keyboard.setSize(660, 200);
    // 660 / 22 = 30: the width follows the size again after the narrow case.
    EXPECT_EQ(keyboard.getKeyWidth(), 30.0f);
}

TEST_F(ImageKeyboardTest, DrawsKeyPicturesWithBlackLinesAndLongBlackKeys)
{
    // Only these two are held; their neighbours stay up for comparison in the same snapshot.
    state.noteOn(1, 50, 1.0f); // D, white
    state.noteOn(1, 51, 1.0f); // Eb, black
    const auto image = snapshot();

    // Each white key: one black pixel column at its left, its picture after it.
    EXPECT_EQ(image.getPixelAt(0, 190), juce::Colours::black);
    // Row 190 lies below the black keys, which end at 160, so only white keys are met there.
    // Column 10 is in the middle of the first key, column 30 in the middle of the held D.
    EXPECT_EQ(image.getPixelAt(10, 190), keyWhiteUp);
    EXPECT_EQ(image.getPixelAt(20, 190), juce::Colours::black);
    EXPECT_EQ(image.getPixelAt(30, 190), keyWhiteDown);
    // Only the last key gets the closing bar at its right edge.
    EXPECT_EQ(image.getPixelAt(419, 190), keyWhiteUp);
    EXPECT_EQ(image.getPixelAt(430, 190), keyWhiteUp);
    // The last key spans columns 420 to 439, so this is its final column. Column 419 above is the
    // final one of the key before it, which has no bar.
    EXPECT_EQ(image.getPixelAt(439, 190), juce::Colours::black);

    // Black keys reach 50 pixels below their area.
    const auto cSharp = keyboard.getRectangleForKey(49);
    // 0.55 x 200 = 110. With the 50 extra pixels the picture ends at 160, so row 150 still shows
    // the black key and row 170 the white one behind it.
    EXPECT_EQ(cSharp.getHeight(), 110.0f);
    const int x = (int)cSharp.getCentreX();
    EXPECT_EQ(image.getPixelAt(x, 50), keyBlackUp);
    EXPECT_EQ(image.getPixelAt(x, 150), keyBlackUp);
    EXPECT_EQ(image.getPixelAt(x, 170), keyWhiteUp);
    EXPECT_EQ(image.getPixelAt((int)keyboard.getRectangleForKey(51).getCentreX(), 150), keyBlackDown);
}
