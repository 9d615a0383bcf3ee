/*
 * Paints the UPB look: alerts, buttons, text bars, labels, popup menus, knobs, progress bars,
 * focus frames and list rows. The style sheet is the source of the palette: applyColours() copies
 * it into the framework's colour table at construction and again whenever the sheet reports a
 * change. At paint time some methods look colours up in that table, while others read the sheet
 * directly, so both must agree. The list rows share one set of helpers for the alternating row
 * colour, the strip at the right edge and the clipped text, and their geometry has to be changed
 * together.
 */
#include "gui/foundation/TKJuce_UPB_LookAndFeel.h"

#include "gui/foundation/PictureCache.h"
#include "gui/foundation/TextBarPlaceholder.h"
#include "gui/foundation/UserText.h"

#include <ZorvanBinaryData.h>

#include <cmath>

namespace
{
// The colour with the hue and saturation of c, the given brightness and c's alpha.
juce::Colour upbBrightness(juce::Colour c, float brightness)
{
    return c.withBrightness(brightness);
}

// One degree in radians (pi / 180). Knob angles are worked out in degrees and multiplied by this
// just before use.
constexpr float upbDegrees = 0.017453292f;

// Text bars get a grey rounded frame of their own.
class UpbTextBarFocusFrame : public juce::FocusOutline::OutlineWindowProperties
{
public:
    // The outline window covers exactly the component, so the frame has to be drawn inside these
    // bounds and lies over the component's own edge.
    juce::Rectangle<int> getOutlineBounds(juce::Component& c) override { return c.getScreenBounds(); }

    void drawOutline(juce::Graphics& g, int width, int height) override
    {
        g.setColour(juce::Colour(0xffcccccc));
        // The 3 pixel stroke is centred on a rectangle inset by 3, so it covers 1.5 to 4.5 pixels
        // from the edge and is not clipped by the window. A 200 x 30 bar gives a 194 x 24 frame;
        // below 6 pixels the size is held at zero rather than going negative.
        g.drawRoundedRectangle(3.0f, 3.0f, static_cast<float>(juce::jmax(0, width - 6)),
                               static_cast<float>(juce::jmax(0, height - 6)), 8.0f, 3.0f);
    }
};

// Every other focused component: a frame in the highlight colour, so that keyboard focus can be seen.
class UpbFocusFrame : public juce::FocusOutline::OutlineWindowProperties
{
public:
    explicit UpbFocusFrame(juce::Colour colourToUse)
        : colour(colourToUse)
    {
    }

    juce::Rectangle<int> getOutlineBounds(juce::Component& c) override { return c.getScreenBounds(); }

    void drawOutline(juce::Graphics& g, int width, int height) override
    {
        g.setColour(colour);
        // With an inset of 1 and a 2 pixel stroke, the frame's outer side lies right on the
        // component's edge and nothing is cut off.
        g.drawRoundedRectangle(1.0f, 1.0f, static_cast<float>(juce::jmax(0, width - 2)),
                               static_cast<float>(juce::jmax(0, height - 2)), 4.0f, 2.0f);
    }

private:
    // A copy taken when the outline is created: a palette change while the frame is showing
    // reaches the next outline, not this one.
    juce::Colour colour;
};
} // namespace

TKJuce_UPB_LookAndFeel::TKJuce_UPB_LookAndFeel()
    : TKJuce_UPB_LookAndFeel(std::make_unique<UPB_StyleSheet>())
{
}

// Accepts a null sheet and replaces it with a default one, so the drawing methods can use
// styleSheet without checking it.
TKJuce_UPB_LookAndFeel::TKJuce_UPB_LookAndFeel(std::unique_ptr<UPB_StyleSheet> sheet)
    : styleSheet(std::move(sheet))
{
    if (styleSheet == nullptr)
        styleSheet = std::make_unique<UPB_StyleSheet>();
    // The callback captures this object, which is why the destructor has to clear it.
    styleSheet->onColoursChanged = [this] { applyColours(); };
    // The colour table must be filled once here, since the callback runs only when the sheet later
    // reports a change.
    applyColours();
}

TKJuce_UPB_LookAndFeel::~TKJuce_UPB_LookAndFeel()
{
    // Without this, a colour change reported once this object is being destroyed would call
    // applyColours() on it.
    styleSheet->onColoursChanged = nullptr;
}

// Translates the sheet's colours into the framework's colour IDs. It only stores them: nothing
// here repaints, so components show a new palette at their next paint. A colour set on a component
// itself still wins where the drawing code asks that component through findColour().
void TKJuce_UPB_LookAndFeel::applyColours()
{
    namespace Colours = juce::Colours;
    const auto c1 = styleSheet->getColour1();
    const auto c2 = styleSheet->getColour2();
    const auto c3 = styleSheet->getColour3();
    // Alpha is zero, so whatever lies behind a list or around a slider's text box shows through.
    const auto transparentWhite = juce::Colour(0x00ffffff);

    setColour(juce::ListBox::textColourId, Colours::white);
    setColour(juce::ListBox::outlineColourId, c1);
    setColour(juce::ListBox::backgroundColourId, transparentWhite);
    setColour(juce::Label::textColourId, Colours::white);
    setColour(juce::TextButton::textColourOnId, Colours::white);
    setColour(juce::TextButton::textColourOffId, Colours::white);
    setColour(juce::TextButton::buttonColourId, c2);
    setColour(juce::ScrollBar::thumbColourId, c1);
    setColour(juce::ScrollBar::backgroundColourId, c2);
    setColour(juce::ResizableWindow::backgroundColourId, c2);
    setColour(juce::TextEditor::backgroundColourId, styleSheet->colour2.brighter(0.4f));
    setColour(juce::TextEditor::textColourId, Colours::white);
    setColour(juce::PopupMenu::backgroundColourId, c2);
    setColour(juce::PopupMenu::highlightedBackgroundColourId, c2.brighter(0.75f));
    setColour(juce::PopupMenu::textColourId, Colours::white);
    setColour(juce::PopupMenu::highlightedTextColourId, Colours::white);
    setColour(juce::PopupMenu::headerTextColourId, Colours::white);
    setColour(juce::Slider::textBoxOutlineColourId, transparentWhite);
    setColour(juce::ProgressBar::backgroundColourId, c3);
    setColour(juce::ProgressBar::foregroundColourId, c1);
    setColour(juce::CaretComponent::caretColourId, c1);
    setColour(juce::DirectoryContentsDisplayComponent::highlightColourId, c2.brighter(0.75f));
    setColour(juce::DirectoryContentsDisplayComponent::textColourId, Colours::white);
    setColour(juce::DirectoryContentsDisplayComponent::highlightedTextColourId, Colours::white);
}

// Paints the thumb alone, with no track behind it. thumbStart and thumbSize are taken as a y
// position and a height, so the bar is treated as vertical.
void TKJuce_UPB_LookAndFeel::drawScrollbar(juce::Graphics& g, juce::ScrollBar& bar, int x, int, int width,
                                           int, bool, int thumbStart, int thumbSize, bool mouseOver, bool)
{
    // Asked of the bar rather than the sheet, so a bar with a thumb colour of its own keeps it.
    auto colour = bar.findColour(juce::ScrollBar::thumbColourId);
    if (mouseOver)
        colour = colour.brighter(0.25f);
    g.setColour(colour);
    // Leaves one pixel free on each side of the thumb; a thumb at 10 of size 40 is drawn from 11
    // to 49.
    g.fillRoundedRectangle(static_cast<float>(x + 1), static_cast<float>(thumbStart + 1),
                           static_cast<float>(juce::jmax(0, width - 2)),
                           static_cast<float>(juce::jmax(0, thumbSize - 2)), 8.0f);
}

std::unique_ptr<juce::FocusOutline> TKJuce_UPB_LookAndFeel::createFocusOutlineForComponent(juce::Component& c)
{
    return std::make_unique<juce::FocusOutline>(createFocusOutlineProperties(c));
}

std::unique_ptr<juce::FocusOutline::OutlineWindowProperties>
TKJuce_UPB_LookAndFeel::createFocusOutlineProperties(juce::Component& c)
{
    // Text bars are recognised by their component name, which must be exactly this string; a
    // renamed bar gets the highlight-coloured frame instead.
    if (c.getName() == "textbar")
        return std::make_unique<UpbTextBarFocusFrame>();
    return std::make_unique<UpbFocusFrame>(styleSheet->getColour1());
}

// Centres a box of half the area's width and height, times the scale. An 800 x 600 area at scale 1
// gives 400 x 300 at (200, 150); at 1.5 it gives 600 x 450 at (100, 75). Above a scale of 2 the
// box is larger than the area and starts outside it.
juce::Rectangle<int> TKJuce_UPB_LookAndFeel::getAlertBox(juce::Rectangle<int> area, float scale)
{
    const auto w = static_cast<int>(static_cast<float>(area.getWidth()) * 0.5f * scale);
    const auto h = static_cast<int>(static_cast<float>(area.getHeight()) * 0.5f * scale);
    return {area.getX() + (area.getWidth() - w) / 2, area.getY() + (area.getHeight() - h) / 2, w, h};
}

void TKJuce_UPB_LookAndFeel::drawAlert(juce::Graphics& g, juce::Rectangle<int> area, juce::String title,
                                       juce::String message)
{
    const auto box = getAlertBox(area, getFontScale());
    const auto h = static_cast<float>(box.getHeight());
    AlertStyle style;
    // Both logo sides derive from the box height, which keeps them at 2.5 to 1 whatever the box's
    // width: a box 300 high gives 187.5 x 75.
    style.logoArea = {static_cast<float>(box.getX() + 15), static_cast<float>(box.getY() + 15), 0.625f * h,
                      0.25f * h};
    // A scale of 1 forbids squeezing the message's letters together to make it fit.
    style.messageMinimumHorizontalScale = 1.0f;
    paintAlertBox(g, box, title, message, style);
}

// Paints in layers: background, logo, border, then the two texts on top. The text areas are
// fractions of the box, so they follow its size, while the logo's place comes from the style the
// caller passes.
void TKJuce_UPB_LookAndFeel::paintAlertBox(juce::Graphics& g, juce::Rectangle<int> box,
                                           const juce::String& title, const juce::String& message,
                                           const AlertStyle& style)
{
    const auto x = static_cast<float>(box.getX());
    const auto y = static_cast<float>(box.getY());
    const auto w = static_cast<float>(box.getWidth());
    const auto h = static_cast<float>(box.getHeight());
    // Cuts fractions off towards zero, because the text areas are whole-pixel rectangles.
    const auto truncated = [](float fx, float fy, float fw, float fh)
    {
        return juce::Rectangle<int>(static_cast<int>(fx), static_cast<int>(fy), static_cast<int>(fw),
                                    static_cast<int>(fh));
    };

    g.setColour(findColour(juce::ResizableWindow::backgroundColourId));
    g.fillRect(box);

    // An alert without a usable logo is still drawn. The picture is stretched to the area, so the
    // area's proportions decide how it looks.
    if (const auto logo = getLogo(); logo.isValid())
        g.drawImage(logo, style.logoArea, juce::RectanglePlacement::stretchToFit);

    g.setColour(styleSheet->getColour1());
    g.drawRect(box, 2);

    g.setColour(juce::Colours::white);
    auto titleFont = getOswaldFont();
    g.setFont(titleFont.withHeight(titleFont.getHeight() * 1.35f));
    // For a 400 x 300 box at (200, 150) the title gets 200 x 45 at (300, 165) on one line, and the
    // message below gets 240 x 105 at (280, 240) on up to six lines.
    UserText::drawFittedText(g, title, truncated(x + 0.25f * w, y + 0.05f * h, 0.5f * w, 0.15f * h),
                             juce::Justification::centred, 1);

    auto messageFont = getSintonyFont();
    g.setFont(messageFont.withHeight(messageFont.getHeight() * 1.35f));
    UserText::drawFittedText(g, message, truncated(x + 0.2f * w, y + 0.3f * h, 0.6f * w, 0.35f * h),
                             juce::Justification::centred, 6, style.messageMinimumHorizontalScale);
}

juce::Image TKJuce_UPB_LookAndFeel::getLogo()
{
    return PictureCache::fromMemory(ZorvanBinaryData::logo_png, ZorvanBinaryData::logo_pngSize);
}

// The colour the framework passes in is ignored: fill and border come from the sheet, so a
// button's own background colour has no effect here.
void TKJuce_UPB_LookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button,
                                                  const juce::Colour&, bool highlighted, bool down)
{
    const auto iw = static_cast<float>(juce::jmax(0, button.getWidth() - 4));
    const auto ih = static_cast<float>(juce::jmax(0, button.getHeight() - 4));
    const auto c3 = styleSheet->getColour3();

    // Pressed is tested first because a pressed button is normally under the mouse as well and
    // would otherwise show the lighter hover fill.
    if (down)
        g.setColour(upbBrightness(c3, 0.1f));
    else if (highlighted)
        g.setColour(upbBrightness(c3, 0.3f));
    else
        g.setGradientFill(juce::ColourGradient(upbBrightness(c3, 0.22f), 2.0f, 0.0f, c3.darker(0.4f), 2.0f,
                                               ih + 2.0f, false));
    g.fillRoundedRectangle(2.0f, 2.0f, iw, ih, 8.0f);

    g.setColour(styleSheet->getColour1());
    // The border runs 2 pixels inside the fill. A 100 x 40 button is filled from (2, 2) with 96 x
    // 36 and framed from (4, 4) with 92 x 32.
    g.drawRoundedRectangle(4.0f, 4.0f, juce::jmax(0.0f, iw - 4.0f), juce::jmax(0.0f, ih - 4.0f), 8.0f, 2.0f);
}

juce::Font TKJuce_UPB_LookAndFeel::getTextButtonFont(juce::TextButton&, int buttonHeight)
{
    return getOswaldFont().withHeight(static_cast<float>(buttonHeight) * buttonFontRatio * getFontScale());
}

// Draws the picture in up to two passes: the plain image, then the image's shape filled with a
// tint. A transparent overlay gives the first alone, an opaque one the second alone, and a
// translucent one both.
void TKJuce_UPB_LookAndFeel::drawImageButton(juce::Graphics& g, juce::Image* image, int imageX, int imageY,
                                             int imageW, int imageH, const juce::Colour& overlayColour,
                                             float imageOpacity, juce::ImageButton& button)
{
    // A button state without a picture of its own simply draws nothing.
    if (image == nullptr || !image->isValid())
        return;
    // This dims the plain pass; the tinted pass goes by the alpha of its tint.
    if (!button.isEnabled())
        imageOpacity *= 0.3f;

    // Stretches the picture to the target rectangle without keeping its proportions. Both passes
    // share the transform, so the tint lies exactly over the image.
    const auto t = juce::RectanglePlacement(juce::RectanglePlacement::stretchToFit)
                       .getTransformToFit(image->getBounds().toFloat(),
                                          juce::Rectangle<int>(imageX, imageY, imageW, imageH).toFloat());

    if (!overlayColour.isOpaque())
    {
        g.setOpacity(imageOpacity);
        g.drawImageTransformed(*image, t, false);
    }

    if (!overlayColour.isTransparent())
    {
        // The buttons name their state colours by code: red, the framework's green and blue.
        auto tint = overlayColour;
        // The comparisons are exact and include the alpha, so a half-transparent red is used as it
        // is. The blue code is resolved at paint time and therefore follows the palette.
        if (overlayColour == juce::Colour(0xffff0000))
            tint = juce::Colours::white;
        else if (overlayColour == juce::Colour(0xff008000))
            tint = juce::Colour(0xffcccccc);
        else if (overlayColour == juce::Colour(0xff0000ff))
            tint = styleSheet->getColour1();
        g.setColour(tint);
        // The last argument makes the image a mask: its alpha channel is filled with the tint and
        // its own colours are not shown.
        g.drawImageTransformed(*image, t, true);
    }
}

void TKJuce_UPB_LookAndFeel::fillTextEditorBackground(juce::Graphics& g, int width, int height,
                                                      juce::TextEditor& editor)
{
    // The bar's type decides here, not its component name as for the focus frame. Editors of other
    // types get the framework's background.
    const auto* bar = dynamic_cast<const TextBarPlaceholder*>(&editor);
    if (bar == nullptr)
    {
        LookAndFeel_V4::fillTextEditorBackground(g, width, height, editor);
        return;
    }

    g.setColour(editor.findColour(juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 8.0f);

    // The placeholder is painted as part of the background, so it lies beneath the editor's text
    // and caret, in half-transparent white.
    if (bar->isShowingPlaceholder())
    {
        g.setColour(juce::Colour(0x80ffffff));
        g.setFont(editor.getFont());
        UserText::drawText(g, bar->getPlaceholderText(),
                           juce::Rectangle<int>(5, 5, juce::jmax(0, editor.getWidth() - 10),
                                                juce::jmax(0, editor.getHeight() - 10)),
                           juce::Justification::topLeft, true);
    }
}

// Deliberately empty: the override keeps the framework from drawing its own border around editors.
void TKJuce_UPB_LookAndFeel::drawTextEditorOutline(juce::Graphics&, int, int, juce::TextEditor&) {}

juce::Font TKJuce_UPB_LookAndFeel::getPopupMenuFont()
{
    // drawPopupMenuItem() takes both its text size and the room for the submenu arrow from this
    // font, so a change here moves the text as well.
    return getSintonyFont();
}

juce::Font TKJuce_UPB_LookAndFeel::getLabelFont(juce::Label&)
{
    return getSintonyFont();
}

void TKJuce_UPB_LookAndFeel::drawLabel(juce::Graphics& g, juce::Label& label)
{
    // As the framework draws a label, with the text laid out for its script: a browser label shows a name,
    // a tag or a macro's caption the user wrote.
    g.fillAll(label.findColour(juce::Label::backgroundColourId));
    const auto alpha = label.isEnabled() ? 1.0f : 0.5f;
    // While the label is being edited its editor shows the text, so drawing it here too would show
    // it twice.
    if (!label.isBeingEdited())
    {
        // The font comes from the look, so a font set on the label itself is not used.
        const auto font = getLabelFont(label);
        g.setColour(label.findColour(juce::Label::textColourId).withMultipliedAlpha(alpha));
        g.setFont(font);
        const auto area = getLabelBorderSize(label).subtractedFrom(label.getLocalBounds());
        // Allows as many lines as fit the height: an area 50 high with a font 16 high gives 3. At
        // least one line is kept, so a label lower than its font still shows text.
        UserText::drawFittedText(
            g, label.getText(), area, label.getJustificationType(),
            juce::jmax(1, static_cast<int>(static_cast<float>(area.getHeight()) / font.getHeight())),
            label.getMinimumHorizontalScale());
        // Sets the colour for the border drawn after the branches; changing the order would draw
        // the border in the text colour.
        g.setColour(label.findColour(juce::Label::outlineColourId).withMultipliedAlpha(alpha));
    }
    else if (label.isEnabled())
    {
        g.setColour(label.findColour(juce::Label::outlineColourId));
    }
    g.drawRect(label.getLocalBounds());
}

void TKJuce_UPB_LookAndFeel::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area,
                                               bool isSeparator, bool isActive, bool isHighlighted,
                                               bool isTicked, bool hasSubMenu, const juce::String& text,
                                               const juce::String& shortcutKeyText,
                                               const juce::Drawable* icon,
                                               const juce::Colour* textColourToUse)
{
    // The framework's item without its text, then the text where the framework puts it, laid out for its
    // script: the browser's menus list the user's authors, labels, collections and folders.
    LookAndFeel_V4::drawPopupMenuItem(g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, {},
                                      shortcutKeyText, icon, textColourToUse);
    // A separator has no text, and the framework call above has already drawn all there is of it.
    if (isSeparator || text.isEmpty())
        return;
    const auto textColour =
        textColourToUse == nullptr ? findColour(juce::PopupMenu::textColourId) : *textColourToUse;
    // The highlight colour overrides even an item's own colour, but not for inactive items, which
    // stay faded under the mouse.
    if (isHighlighted && isActive)
        g.setColour(findColour(juce::PopupMenu::highlightedTextColourId));
    else
        g.setColour(textColour.withMultipliedAlpha(isActive ? 1.0f : 0.5f));

    // From here on the rectangle is cut down in the same steps as the framework's own layout, so
    // the text clears the tick, icon and arrow already drawn. A 200 x 26 item leaves 24 in height
    // and a maximum font height of about 18.5; its text starts at x = 24, or at 33 with an icon.
    auto r = area.reduced(1);
    r.reduce(juce::jmin(5, area.getWidth() / 20), 0);
    auto font = getPopupMenuFont();
    const auto maxFontHeight = static_cast<float>(r.getHeight()) / 1.3f;
    if (font.getHeight() > maxFontHeight)
        font.setHeight(maxFontHeight);
    g.setFont(font);
    r.removeFromLeft(juce::roundToInt(maxFontHeight));
    if (icon != nullptr)
        r.removeFromLeft(juce::roundToInt(maxFontHeight * 0.5f));
    // Uses the menu font at its full height, not the possibly reduced one above, because the
    // framework sizes the arrow that way.
    if (hasSubMenu)
        r.removeFromRight(static_cast<int>(0.6f * getPopupMenuFont().getAscent()));
    r.removeFromRight(3);
    UserText::drawFittedText(g, text, r, juce::Justification::centredLeft, 1);
}

// sliderPos runs from 0 to 1 over a 270 degree turn with the gap at the bottom. The arcs and the
// dot are placed from the given rectangle, but the body and cap from the slider's own size, so
// they share a centre only when the rectangle is the whole slider.
void TKJuce_UPB_LookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height,
                                              float sliderPos, float, float, juce::Slider& slider)
{
    const auto c1 = styleSheet->getColour1();
    const auto c3 = styleSheet->getColour3();
    const auto cx = static_cast<float>(x) + static_cast<float>(width) * 0.5f;
    const auto cy = static_cast<float>(y) + static_cast<float>(height) * 0.5f;
    const auto rx = static_cast<float>(width / 2 - 12);
    const auto ry = static_cast<float>(height / 2 - 12);
    // Three quarters of pi, or 135 degrees: the angle from the top to either end of the track.
    const auto quarterTurns = juce::MathConstants<float>::pi * 0.75f;

    juce::Path track;
    track.addCentredArc(cx, cy, rx, ry, 0.0f, -quarterTurns, quarterTurns, true);
    g.setColour(upbBrightness(c3, 0.28f));
    g.strokePath(track, juce::PathStrokeType(2.0f));

    juce::Path value;
    // Arc angles count clockwise from the top: position 0 gives -135 degrees, 0.25 gives -67.5,
    // and 0.5 points straight up.
    value.addCentredArc(cx, cy, rx, ry, 0.0f, -quarterTurns, (sliderPos * 270.0f - 135.0f) * upbDegrees,
                        true);
    g.setColour(c1);
    g.strokePath(value, juce::PathStrokeType(2.0f));

    const juce::Rectangle<float> body(20.0f, 20.0f, static_cast<float>(juce::jmax(0, slider.getWidth() - 40)),
                                      static_cast<float>(juce::jmax(0, slider.getHeight() - 40)));
    g.setColour(upbBrightness(c3, 0.18f));
    g.fillEllipse(body);
    g.setColour(juce::Colours::black);
    g.drawEllipse(body, 2.0f);

    const juce::Rectangle<float> cap(35.0f, 35.0f, juce::jmax(0.0f, body.getWidth() - 30.0f),
                                     juce::jmax(0.0f, body.getHeight() - 30.0f));
    g.setGradientFill(juce::ColourGradient(upbBrightness(c3, 0.28f), 35.0f, 35.0f, upbBrightness(c3, 0.22f),
                                           35.0f, cap.getHeight() + 35.0f, false));
    g.fillEllipse(cap);
    g.setColour(juce::Colours::black);
    g.drawEllipse(cap, 2.0f);

    // Puts the dot midway between the rims of cap and body. At a width of 100 the cap's radius is
    // 15, the body's is 30 and this is 22.5.
    const auto r = static_cast<float>(width) * 0.5f - 27.5f;
    // Here the angle is measured from the bottom, since the cosine is added to a y that grows
    // downwards. Position 0 gives -45 degrees, lower left; 0.5 gives -180, the top; 1 gives -315,
    // lower right. These match the ends of the value arc.
    const auto a = -(45.0f + 270.0f * sliderPos) * upbDegrees;
    g.setColour(c1);
    g.fillEllipse(
        juce::Rectangle<float>(8.0f, 8.0f).withCentre({cx + r * std::sin(a), cy + r * std::cos(a)}));
}

void TKJuce_UPB_LookAndFeel::drawProgressBar(juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                                             double progress, const juce::String& text)
{
    const auto w = static_cast<float>(bar.getWidth());
    const auto h = static_cast<float>(bar.getHeight());
    const auto r = 0.5f * h;
    const auto foreground = bar.findColour(juce::ProgressBar::foregroundColourId);

    g.setColour(bar.findColour(juce::ProgressBar::backgroundColourId));
    g.fillRoundedRectangle(0.0f, 0.0f, w, h, r);
    g.setColour(foreground);
    g.drawRoundedRectangle(2.0f, 2.0f, juce::jmax(0.0f, w - 4.0f), juce::jmax(0.0f, h - 4.0f), r, 2.0f);
    {
        // The clip is limited to this block so that the text below is drawn without it.
        juce::Graphics::ScopedSaveState clipped(g);
        juce::Path outline;
        outline.addRoundedRectangle(0.0f, 0.0f, w, h, r);
        // A short fill cannot have the bar's full corner radius and would stick out at the rounded
        // left end. At 5 percent of a 200 x 20 bar the fill is 10 wide, so its corners reach 5 at
        // most against the bar's 10; the clip trims the rest.
        g.reduceClipRegion(outline);
        g.fillRoundedRectangle(0.0f, 0.0f, static_cast<float>(progress) * w, h, r);
    }

    if (text.isNotEmpty())
    {
        g.setColour(juce::Colours::white);
        g.setFont(getSintonyFont().withHeight(0.6f * static_cast<float>(height)));
        g.drawText(text, 0, 0, width, height, juce::Justification::centred, false);
    }
}

// Shows the value as text on a button-like panel, with no thumb or track. The fill has square
// corners, unlike a button's.
void TKJuce_UPB_LookAndFeel::drawMidiNoteSlider(juce::Graphics& g, juce::Slider& slider)
{
    const auto w = slider.getWidth();
    const auto h = slider.getHeight();
    const auto iw = static_cast<float>(juce::jmax(0, w - 4));
    const auto ih = static_cast<float>(juce::jmax(0, h - 4));
    const auto c3 = styleSheet->getColour3();

    g.setGradientFill(
        juce::ColourGradient(upbBrightness(c3, 0.22f), 2.0f, 0.0f, c3.darker(0.4f), 2.0f, ih + 2.0f, false));
    g.fillRect(2.0f, 2.0f, iw, ih);
    g.setColour(styleSheet->getColour1());
    g.drawRoundedRectangle(4.0f, 4.0f, juce::jmax(0.0f, iw - 4.0f), juce::jmax(0.0f, ih - 4.0f), 8.0f, 2.0f);

    g.setColour(juce::Colours::white);
    g.setFont(getOswaldFont());
    const auto fw = static_cast<float>(w);
    // The slider's own conversion supplies the text, which is centred in the middle half of the
    // width; a longer one ends in an ellipsis.
    g.drawText(
        slider.getTextFromValue(slider.getValue()),
        juce::Rectangle<float>(0.25f * fw, 0.0f, juce::jmax(0.0f, fw - 0.5f * fw), static_cast<float>(h)),
        juce::Justification::centred, true);
}

juce::Colour TKJuce_UPB_LookAndFeel::rowColour(int row) const
{
    // Even rows, counted from 0, take colour3 and odd rows colour2.
    return row % 2 == 0 ? styleSheet->colour3 : styleSheet->colour2;
}

// Draws in whatever colour is current, so callers set it first. textRight is the x the text must
// end before, for rows that show something else at the right.
void TKJuce_UPB_LookAndFeel::drawRowText(juce::Graphics& g, int width, int height, const juce::String& text,
                                         int textRight)
{
    g.setFont(getSintonyFont());
    const auto w = static_cast<float>(width);
    const auto x = static_cast<int>(textIndent * w);
    // A long text ends in an ellipsis before the strip and before whatever the row shows beside it.
    const auto right = juce::jmin(x + static_cast<int>((1.0f - textIndent) * w), stripLeft(width), textRight);
    // When the limit lies left of the indent the width becomes zero and not negative.
    UserText::drawText(g, text, x, 0, juce::jmax(0, right - x), height, juce::Justification::centredLeft,
                       true);
}

// Takes the plain row width and adds the 2 pixels itself. The result must equal the x used in
// fillRowStrip(), or the text would run into the strip or stop short of it.
int TKJuce_UPB_LookAndFeel::stripLeft(int width)
{
    return static_cast<int>(0.975f * static_cast<float>(juce::jmax(0, width + 2)));
}

// Expects the enlarged sizes, row width and height plus 2. For a row 200 wide, w2 is 202 and the
// strip covers 5 pixels from x = 196.
void TKJuce_UPB_LookAndFeel::fillRowStrip(juce::Graphics& g, int w2, int h2)
{
    const auto w = static_cast<float>(w2);
    g.setColour(findColour(juce::ScrollBar::backgroundColourId));
    g.fillRect(static_cast<int>(0.975f * w), -1, static_cast<int>(0.025f * w), h2);
}

void TKJuce_UPB_LookAndFeel::drawListRow(int row, juce::Graphics& g, int width, int height,
                                         const juce::String& text, bool selected)
{
    const auto w2 = juce::jmax(0, width + 2);
    const auto h2 = juce::jmax(0, height + 2);
    const auto colour = rowColour(row);
    g.setColour(selected ? colour.brighter(0.75f) : colour);
    // Reaches one pixel beyond the row on each side. The strip has to follow, because this fill
    // covers its place too.
    g.fillRect(-1, -1, w2, h2);
    fillRowStrip(g, w2, h2);
    g.setColour(findColour(juce::ListBox::textColourId));
    drawRowText(g, width, height, text);
}

void TKJuce_UPB_LookAndFeel::drawPatchListRow(int row, juce::Graphics& g, int width, int height,
                                              const juce::String& text, bool selected, int textRight)
{
    const auto w2 = juce::jmax(0, width + 2);
    const auto h2 = juce::jmax(0, height + 2);
    const auto base = rowColour(row);
    // The second argument is the share of the row colour: even rows start from 30 percent white
    // and odd rows from 10 percent. A channel of 100 becomes about 147 or 116.
    const auto light = juce::Colours::white.interpolatedWith(base, row % 2 == 0 ? 0.7f : 0.9f);
    // Ends where the strip begins and leaves 5 percent free above and below: a row 28 high is
    // covered from 0.5 to 27.5 in a -1 based fill, that is from 1.5 to 28.5.
    const juce::Rectangle<float> shape(-1.0f, 0.05f * static_cast<float>(h2), 0.975f * static_cast<float>(w2),
                                       0.9f * static_cast<float>(h2));

    g.setGradientFill(juce::ColourGradient(light, 0.0f, 0.0f, base, static_cast<float>(width),
                                           static_cast<float>(height), false));
    g.fillRoundedRectangle(shape, 8.0f);
    // Opaque white hides the gradient completely, which is why the text of a selected row turns
    // black below.
    if (selected)
    {
        g.setColour(juce::Colours::white);
        g.fillRoundedRectangle(shape, 8.0f);
    }
    fillRowStrip(g, w2, h2);
    g.setColour(selected ? juce::Colours::black : findColour(juce::ListBox::textColourId));
    drawRowText(g, width, height, text, textRight);
}

void TKJuce_UPB_LookAndFeel::drawProgramChangeRow(int row, juce::Graphics& g, int width, int height,
                                                  const juce::String& patchName, const juce::String& slotName,
                                                  bool selected)
{
    const auto w2 = juce::jmax(0, width + 2);
    const auto h2 = juce::jmax(0, height + 2);
    const auto textColour = findColour(juce::ListBox::textColourId);
    // The slot counts as free when the name is exactly this word, including its capital; its text
    // is then drawn darker.
    const bool empty = patchName == "Empty";
    auto patchColour = empty ? textColour.darker(0.4f) : textColour;

    const auto colour = rowColour(row);
    if (selected)
    {
        g.setColour(colour.brighter(0.75f));
        // Darkened a second time, so that the name still looks dimmed against the brighter
        // selected row.
        if (empty)
            patchColour = patchColour.darker(0.4f);
    }
    else
    {
        g.setColour(colour);
    }
    g.fillRect(-1, -1, w2, h2);

    // The slot's name stands at the right; the patch's name ends an indent before it.
    const auto w = static_cast<float>(width);
    const auto slotX = static_cast<int>(textIndent * w);
    const auto slotWidth = static_cast<int>((1.0f - 2.0f * textIndent) * w);
    // Measured in the same font as the name is drawn in below, and rounded up so the reserved room
    // is not a fraction too small.
    const auto slotTextWidth =
        static_cast<int>(std::ceil(UserText::getStringWidth(getSintonyFont(), slotName)));
    // With an indent of 0.05 and a width of 200, the slot area is about 180 wide from x = 10. A
    // slot name 40 wide then starts at 150 and the patch name must end by 140. A slot name wider
    // than its area starts at slotX, which leaves the patch name no room.
    const auto slotLeft = slotX + juce::jmax(0, slotWidth - slotTextWidth);

    g.setColour(patchColour);
    drawRowText(g, width, height, patchName, slotLeft - static_cast<int>(std::ceil(textIndent * w)));

    g.setColour(textColour);
    g.setFont(getSintonyFont());
    UserText::drawText(g, slotName, slotX, 0, slotWidth, height, juce::Justification::centredRight, true);
}
