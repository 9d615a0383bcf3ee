/*
 * Colours are set once in the constructor, most of them as shades of one background constant, and
 * the overrides are called by the framework whenever a component with this look needs a font or is
 * painted. Buttons, labels and combo boxes share one typeface at different heights. A popup row
 * asks getPopupMenuFont for its font and shrinks its own copy to fit the row, so no drawing state
 * is kept between calls.
 */
#include "gui/foundation/TKDialogLF.h"

#include "gui/foundation/EmbeddedFonts.h"
#include "gui/foundation/UserText.h"

TKDialogLF::TKDialogLF()
{
    const juce::Colour dark(background);
    setColour(juce::ComboBox::backgroundColourId, dark);
    setColour(juce::ListBox::backgroundColourId, dark);
    setColour(juce::ComboBox::buttonColourId, dark);
    // brighter moves each channel part of the way to white: 0x1f (31) becomes about 37 with 0.03
    // and about 82 with 0.3, so highlighted rows stand out clearly from the menu behind them.
    setColour(juce::PopupMenu::backgroundColourId, dark.brighter(0.03f));
    setColour(juce::PopupMenu::highlightedBackgroundColourId, dark.brighter(0.3f));
    setColour(juce::TextButton::textColourOnId, juce::Colours::white);
    setColour(juce::TextButton::textColourOffId, juce::Colours::white);
    setColour(juce::TextButton::buttonColourId, dark.brighter(0.03f));
}

void TKDialogLF::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& colour,
                                      bool highlighted, bool down)
{
    const auto w = static_cast<float>(button.getWidth());
    const auto h = static_cast<float>(button.getHeight());
    // Pressed is tested before highlighted, as a button under the mouse can be both.
    // withBrightness replaces the brightness and keeps hue and saturation, so only the resting
    // gradient's lower end depends on how bright the given colour was.
    if (down)
        g.setColour(colour.withBrightness(0.1f));
    else if (highlighted)
        g.setColour(colour.withBrightness(0.3f));
    else
        g.setGradientFill(juce::ColourGradient(colour.withBrightness(0.22f), 0.0f, 0.0f, colour.darker(0.4f),
                                               0.0f, h, false));
    g.fillRoundedRectangle(0.0f, 0.0f, w, h, 3.0f);
    g.setColour(findColour(juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle(0.0f, 0.0f, w, h, 3.0f, 1.0f);
}

juce::Font TKDialogLF::getTextButtonFont(juce::TextButton&, int)
{
    return loadOswaldTypeface().withHeight(24.0f);
}

juce::Font TKDialogLF::getLabelFont(juce::Label&)
{
    return loadOswaldTypeface().withHeight(24.0f);
}

juce::Font TKDialogLF::getComboBoxFont(juce::ComboBox& box)
{
    // The text is as tall as the box itself, unlike the fixed 24 of buttons and labels.
    return loadOswaldTypeface().withHeight(static_cast<float>(box.getHeight()));
}

juce::Font TKDialogLF::getPopupMenuFont()
{
    return loadSintonyTypeface();
}

void TKDialogLF::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool separator,
                                   bool active, bool highlighted, bool ticked, bool hasSubMenu,
                                   const juce::String& text, const juce::String& shortcutText,
                                   const juce::Drawable* icon, const juce::Colour* textColour)
{
    // A separator is two one-pixel lines, dark above light, around the middle: in a row 10 high, 4
    // pixels are cut off, then rows 4 and 5 are filled.
    if (separator)
    {
        auto r = area.reduced(5, 0);
        r.removeFromTop(r.getHeight() / 2 - 1);
        g.setColour(juce::Colour(0x33000000));
        g.fillRect(r.removeFromTop(1));
        g.setColour(juce::Colour(0x66ffffff));
        g.fillRect(r.removeFromTop(1));
        return;
    }

    // The entry's own colour goes before the look's default, but highlighting replaces both.
    auto colour = textColour != nullptr ? *textColour : findColour(juce::PopupMenu::textColourId);
    auto r = area.reduced(1);
    if (highlighted)
    {
        g.setColour(findColour(juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect(r);
        colour = findColour(juce::PopupMenu::highlightedTextColourId);
    }
    // The opacity has to follow the colour, because setColour brings its own alpha and would undo
    // the dimming.
    g.setColour(colour);
    if (!active)
        g.setOpacity(0.3f);

    auto font = getPopupMenuFont();
    // The font is only ever made smaller: a row 26 high allows at most 20.
    const auto maxHeight = static_cast<float>(area.getHeight()) / 1.3f;
    if (font.getHeight() > maxHeight)
        font.setHeight(juce::jlimit(0.1f, 10000.0f, maxHeight));
    g.setFont(font);

    // A square at the left is kept for the icon or dot even when there is neither, so all texts
    // line up. With r 24 high the inset is 9, which leaves a mark of 6 by 6; jmax stops a very
    // narrow row from giving a negative size.
    const auto s = juce::jmin(r.getWidth(), r.getHeight());
    auto textArea = r.withTrimmedLeft(s);
    const auto inset = static_cast<int>(static_cast<float>(r.getHeight()) / 2.5f);
    const juce::Rectangle<int> iconArea(r.getX() + inset, r.getY() + inset, juce::jmax(0, s - 2 * inset),
                                        juce::jmax(0, r.getHeight() - 2 * inset));

    // An icon takes the place of the dot, so a ticked entry with an icon shows the icon alone.
    if (icon != nullptr)
    {
        icon->drawWithin(g, iconArea.toFloat(),
                         juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                         1.0f);
    }
    else if (ticked)
    {
        // An orange dot instead of a tick, dimmed with the rest of a disabled entry.
        juce::Graphics::ScopedSaveState dot(g);
        // This colour lasts only for the saved state, so the arrow and text below still get the
        // entry's colour. It also resets the alpha, hence the second dimming.
        g.setColour(juce::Colour(tickDot));
        if (!active)
            g.setOpacity(0.3f);
        g.fillEllipse(iconArea.toFloat());
    }

    if (hasSubMenu)
    {
        // The arrow's strip is cut from textArea before the text is laid out, which keeps the text
        // from running under it.
        const auto arrowH = 0.6f * getPopupMenuFont().getAscent();
        const auto x = static_cast<float>(textArea.removeFromRight(static_cast<int>(arrowH)).getX());
        const auto cy = static_cast<float>(r.getY()) + static_cast<float>(r.getHeight()) / 2.0f;
        juce::Path arrow;
        arrow.addTriangle(x, cy - arrowH / 2.0f, x, cy + arrowH / 2.0f, x + 0.6f * arrowH, cy);
        g.fillPath(arrow);
    }

    textArea.removeFromRight(juce::jmin(3, textArea.getWidth()));
    UserText::drawFittedText(g, text, textArea, juce::Justification::centredLeft, 1);

    if (shortcutText.isNotEmpty())
    {
        // The shortcut is drawn at three quarters of the row's font, 15 for 20, against the right
        // end of the same area.
        auto small = font;
        small.setHeight(juce::jlimit(0.1f, 10000.0f, font.getHeight() * 0.75f));
        small.setHorizontalScale(0.95f);
        g.setFont(small);
        g.drawText(shortcutText, textArea, juce::Justification::centredRight, true);
    }
}
