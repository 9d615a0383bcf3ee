/*
 * Draws a framed notice with a logo, two lines of text and one button that opens a web page. The
 * constructor installs the window's own look, which the child button inherits, so the window and
 * the button share one framed-panel routine. Every position is a fraction of the current size:
 * paint() places the logo and text, resized() the button, and the two must be changed together to
 * keep the text clear of the button.
 */
#include "gui/foundation/TK_ContactSupportWindow.h"

#include "gui/foundation/EmbeddedFonts.h"
#include "platform/WebBrowser.h"

#include <ZorvanBinaryData.h>

namespace
{
const juce::Colour frameColour(0xfffe5000);
const juce::Colour faceColour(0xff1f201f);

// The frame is what remains visible of the first fill once the face is laid over it. Its thickness
// is 0.005 of the width on all four sides, so a 600 pixel wide window gets 3 pixels, whatever its
// height.
void fillFramed(juce::Graphics& g, float w, float h, juce::Colour face)
{
    g.setColour(frameColour);
    g.fillRoundedRectangle(0.0f, 0.0f, w, h, 0.005f * w);
    g.setColour(face);
    g.fillRoundedRectangle(0.005f * w, 0.005f * w, w - 0.01f * w, h - 0.01f * w, 0.01f * w);
}
} // namespace

TK_ContactSupportWindow::TK_LF::TK_LF()
{
    setColour(juce::ComboBox::backgroundColourId, faceColour);
    setColour(juce::ListBox::backgroundColourId, faceColour);
    setColour(juce::ComboBox::buttonColourId, faceColour);
    setColour(juce::PopupMenu::backgroundColourId, faceColour.brighter(0.03f));
    setColour(juce::PopupMenu::highlightedBackgroundColourId, faceColour.brighter(0.3f));
    setColour(juce::TextButton::textColourOnId, juce::Colours::white);
    setColour(juce::TextButton::textColourOffId, juce::Colours::white);
    setColour(juce::TextButton::buttonColourId, faceColour.brighter(0.03f));
}

void TK_ContactSupportWindow::TK_LF::drawButtonBackground(juce::Graphics& g, juce::Button& button,
                                                          const juce::Colour&, bool highlighted, bool down)
{
    // The button's own colour is ignored. Brightness is about 0.09 at rest, 0.1 pressed and 0.2
    // hovered; pressed is tested first because a button held under the mouse is highlighted too.
    auto face = faceColour.darker(0.4f);
    if (down)
        face = faceColour.withBrightness(0.1f);
    else if (highlighted)
        face = faceColour.withBrightness(0.2f);
    fillFramed(g, static_cast<float>(button.getWidth()), static_cast<float>(button.getHeight()), face);
}

juce::Font TK_ContactSupportWindow::TK_LF::getTextButtonFont(juce::TextButton&, int buttonHeight)
{
    return loadOswaldTypeface().withHeight(0.4f * static_cast<float>(buttonHeight));
}

TK_ContactSupportWindow::TK_ContactSupportWindow()
{
    setLookAndFeel(&windowLook);
    // Gives null if the image cannot be decoded; paint() then leaves the logo out.
    logo = juce::Drawable::createFromImageData(ZorvanBinaryData::logo_png, ZorvanBinaryData::logo_pngSize);
    supportButton.setButtonText("Support");
    addAndMakeVisible(supportButton);
    supportButton.onClick = [] { platform::openWebPage(juce::URL(supportPageAddress)); };
}

TK_ContactSupportWindow::~TK_ContactSupportWindow()
{
    // windowLook is a member and is destroyed before the Component base, which must not still
    // refer to it.
    setLookAndFeel(nullptr);
}

void TK_ContactSupportWindow::paint(juce::Graphics& g)
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    fillFramed(g, w, h, faceColour);

    if (logo != nullptr)
        logo->drawWithin(g, {0.5f * w - 0.1f * w, 0.25f * h - 0.1f * h, 0.2f * w, 0.2f * h},
                         juce::RectanglePlacement::centred, 1.0f);

    const auto tw = static_cast<int>(0.8f * w);
    const auto th = static_cast<int>(0.3f * h);
    const juce::Rectangle<int> text(static_cast<int>(0.5f * w) - tw / 2, static_cast<int>(0.5f * h) - th / 2,
                                    tw, th);
    g.setColour(juce::Colours::white);
    g.setFont(loadOswaldTypeface().withHeight(0.3f * static_cast<float>(th)));
    auto font = g.getCurrentFont();
    // Two lines at 0.275 of the area's height fill just over half of it from the top, leaving the
    // lower part free for the button.
    font.setHeight(0.275f * static_cast<float>(th));
    g.setFont(font);
    g.drawFittedText(noticeText, text, juce::Justification::centredTop, 2, 0.0f);
}

void TK_ContactSupportWindow::resized()
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    const auto left = std::min(juce::roundToInt(0.65f * w), juce::roundToInt(0.35f * w));
    const auto right = juce::roundToInt(0.65f * w);
    // With a 600 by 400 window, d is 120, a is 160 and bh is 40, so the button spans x 210 to 390
    // and y 220 to 260. The text area runs from y 140 to 260, but its two lines of 33 end near
    // 206.
    const auto d = juce::roundToInt(0.3f * h);
    const auto a = std::max(0, getHeight() - 2 * d);
    const auto bh = std::min(a, juce::roundToInt(0.1f * h));
    const auto top = a + d - bh - juce::roundToInt(0.05f * h);
    supportButton.setBounds(left, top, right - left, bh);
}
