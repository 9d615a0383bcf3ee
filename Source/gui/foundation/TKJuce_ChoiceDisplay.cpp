/*
 * Shows the text whose index is the slider's value and lets clicks or a menu change it. Presses
 * and releases go through TKJuce_Display, which keeps the edit gesture and does the stepping; this
 * class turns the direction round and handles the menu. Painting puts chevrons and text into
 * cachedImage, which glowAndDraw then finishes and draws.
 */
#include "gui/foundation/TKJuce_ChoiceDisplay.h"

TKJuce_ChoiceDisplay::TKJuce_ChoiceDisplay(juce::StringArray shown, juce::StringArray menuItems)
    : shownTexts(std::move(shown))
    , menuTexts(std::move(menuItems))
{
    // Without drag mode a release steps the value by one.
    dragMode = false;
    glowColour = juce::Colour(0xffea4936);
    itemHeight = 30.0f;
    for (int i = 0; i < shownTexts.size(); ++i)
        menu.addItem(i + 1, menuTexts[i], true, false);
}

TKJuce_ChoiceDisplay::~TKJuce_ChoiceDisplay() = default;

void TKJuce_ChoiceDisplay::applyMenuChoice(int itemID)
{
    // Item IDs start at 1 because the framework reports 0 for a menu closed without a choice. ID 3
    // selects value 2.
    if (itemID <= 0)
        return;
    setValueAsUserEdit(itemID - 1);
    repaint();
}

// The flip at the end must follow the base call, which sets upperHalf from the press. In a display
// 40 high, a press at y 30 gives false, flipped to true, so the release adds 1.
void TKJuce_ChoiceDisplay::mouseDown(const juce::MouseEvent& e)
{
    if (opensMenu(e))
    {
        // The display may be deleted while its menu is open; the callback then finds a null
        // pointer and does nothing.
        juce::Component::SafePointer<TKJuce_ChoiceDisplay> safe(this);
        showPopup(
            [safe](int chosen)
            {
                if (safe != nullptr)
                    safe->applyMenuChoice(chosen);
            });
    }
    TKJuce_Display::mouseDown(e);
    // A menu choice makes an edit of its own, and the open menu may take the release.
    if (opensMenu(e))
        endGesture();
    // The list runs downwards: the lower half moves to the next text.
    upperHalf = !upperHalf;
}

void TKJuce_ChoiceDisplay::mouseUp(const juce::MouseEvent& e)
{
    // The base release would step the value as well as open the menu. The gesture was already
    // closed in mouseDown, so only the pressed state is left to clear.
    if (opensMenu(e))
    {
        pressed = false;
        return;
    }
    TKJuce_Display::mouseUp(e);
}

float TKJuce_ChoiceDisplay::getFontHeight()
{
    return (float)getHeight() * 0.4f;
}

void TKJuce_ChoiceDisplay::paint(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    const auto fw = (float)w;
    const auto fh = (float)h;
    const auto colour = getLookAndFeel().findColour(juce::Label::textColourId);
    cachedImage = juce::Image(juce::Image::ARGB, juce::jmax(1, w), juce::jmax(1, h), true);

    const int v = (int)getValue();
    juce::Path chevrons;
    const juce::PathStrokeType stroke(0.03f * fh, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    {
        juce::Graphics ig(cachedImage);
        ig.setColour(colour);

        // Both flags are set anew on each paint and compare whole numbers: at the minimum there is
        // no previous text, at the maximum no next one.
        upChevron = v != (int)getMinimum();
        downChevron = v != (int)getMaximum();
        if (upChevron)
        {
            chevrons.startNewSubPath(0.8f * fw, 0.2f * fh);
            chevrons.lineTo(0.85f * fw, 0.1f * fh);
            chevrons.lineTo(0.9f * fw, 0.2f * fh);
            ig.strokePath(chevrons, stroke);
        }
        if (downChevron)
        {
            chevrons.startNewSubPath(0.8f * fw, 0.8f * fh);
            chevrons.lineTo(0.85f * fw, 0.9f * fh);
            chevrons.lineTo(0.9f * fw, 0.8f * fh);
            ig.strokePath(chevrons, stroke);
        }

        const auto textArea =
            juce::Rectangle<float>(fw, 0.75f * fh).withCentre({(float)(w / 2), (float)(h / 2)});
        // A value outside the list draws an empty text.
        drawTextWhole(ig, juce::isPositiveAndBelow(v, shownTexts.size()) ? shownTexts[v] : juce::String(),
                      getFontHeight(), textArea);
    }

    // Drawn before the glow so that the finished picture lies over these thin lines.
    g.strokePath(chevrons, juce::PathStrokeType(1.0f));
    glowAndDraw(g, colour);
}
