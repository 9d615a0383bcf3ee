#include "gui/browser/PatchInfoLabels.h"

#include "gui/foundation/TKJuce_UPB_LookAndFeel.h"
#include "gui/foundation/UserText.h"

namespace
{
constexpr float infoPillMargin = 10.0f;

// The look-and-feel's label text and outline, but in the label's own font (the browser's look gives every
// label the same font, and the headings are set in another) and in the given area.
void drawInfoLabelText(juce::Graphics& g, juce::Label& label, juce::Rectangle<int> area)
{
    const auto alpha = label.isEnabled() ? 1.0f : 0.5f;
    if (!label.isBeingEdited())
    {
        const auto font = label.getFont();
        const auto lines =
            juce::jmax(1, static_cast<int>(static_cast<float>(area.getHeight()) / font.getHeight()));
        g.setColour(label.findColour(juce::Label::textColourId).withMultipliedAlpha(alpha));
        g.setFont(font);
        UserText::drawFittedText(g, InfoLabel::visiblePart(label.getText(), font, area.getWidth(), lines),
                                 area, label.getJustificationType(), lines,
                                 label.getMinimumHorizontalScale());
    }
    g.setColour(label.findColour(juce::Label::outlineColourId).withMultipliedAlpha(alpha));
    g.drawRect(label.getLocalBounds());
}

void drawInfoLabelInOwnFont(juce::Graphics& g, juce::Label& label)
{
    g.fillAll(label.findColour(juce::Label::backgroundColourId));
    drawInfoLabelText(
        g, label, label.getLookAndFeel().getLabelBorderSize(label).subtractedFrom(label.getLocalBounds()));
}
} // namespace

float InfoLabel::pillWidth(const juce::String& text, const juce::Font& font, float fontScale)
{
    if (text.isEmpty())
        return 0.0f;
    return (UserText::getStringWidth(font, text) + infoPillMargin) * fontScale;
}

float InfoLabel::pillWidth() const
{
    // A pill wider than the panel is never seen whole: a longer text needs measuring no further. (A tag's
    // own width is not known yet when its pill decides it.)
    const auto widest = juce::jmax(getWidth(), getParentWidth());
    return pillWidth(visiblePart(getText(), getFont(), widest, 1), getFont(), fontScaleOf(*this));
}

juce::String InfoLabel::visiblePart(const juce::String& text, const juce::Font& font, int width, int lines)
{
    // Hardly a character of the browser's fonts is narrower than a tenth of their height: more than this
    // many fill the lines (a run of narrower ones shows "..." early), and the rest is never laid out.
    const auto perLine = static_cast<int>(
        std::ceil(static_cast<float>(juce::jmax(0, width)) / juce::jmax(1.0f, 0.1f * font.getHeight())));
    const auto most = perLine * juce::jmax(1, lines) + 1;
    if (text.length() <= most)
        return text;
    return text.substring(0, most) + "...";
}

float InfoLabel::fontScaleOf(const juce::Component& component)
{
    if (auto* look = dynamic_cast<TKJuce_UPB_LookAndFeel*>(&component.getLookAndFeel()))
        return look->getFontScale();
    return 1.0f;
}

juce::Colour InfoLabel::pillColour(const juce::Component& component)
{
    auto* look = dynamic_cast<TKJuce_UPB_LookAndFeel*>(&component.getLookAndFeel());
    const auto base = look != nullptr ? look->getStyleSheet().getColour3() : UPB_StyleSheet().getColour3();
    const auto lift = [](juce::uint8 c)
    { return static_cast<juce::uint8>(255.0f - (255.0f - static_cast<float>(c)) * 0.9090909f); };
    return juce::Colour(lift(base.getRed()), lift(base.getGreen()), lift(base.getBlue()), base.getAlpha());
}

void InfoLabel::mouseEnter(const juce::MouseEvent&)
{
    if (hoverCallbacks && onMouseEnter)
        onMouseEnter();
}

void InfoLabel::mouseExit(const juce::MouseEvent&)
{
    if (hoverCallbacks && onMouseExit)
        onMouseExit();
}

void InfoLabel::paint(juce::Graphics& g)
{
    const auto pill = pillWidth();
    if (pill > 0.0f)
    {
        const auto h = static_cast<float>(getHeight());
        g.setColour(pillColour(*this));
        g.fillRect(0.0f, 0.15f * h, pill, 0.7f * h);
    }
    if (drawWrapped)
        paintWrapped(g);
    else
        drawInfoLabelInOwnFont(g, *this);
}

void InfoLabel::paintWrapped(juce::Graphics& g)
{
    g.setColour(findColour(backgroundColourId));
    g.fillRect(getLocalBounds().expanded(1));
    // The text takes the lower part of the field, as many lines as fit.
    const auto edges = getBorderSize();
    const auto textHeight = static_cast<int>(0.85f * static_cast<float>(getHeight()));
    const auto top = getHeight() - juce::jmin(getHeight(), textHeight) + edges.getTop();
    drawInfoLabelText(
        g, *this,
        {edges.getLeft(), top, getWidth() - edges.getLeftAndRight(), textHeight - edges.getTopAndBottom()});
}

void UnderlinedLabel::paint(juce::Graphics& g)
{
    drawInfoLabelInOwnFont(g, *this);
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    g.setColour(findColour(textColourId));
    g.drawLine(0.0f, h, 0.8f * w, h, 0.2f * h);
}
