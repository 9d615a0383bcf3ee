#include "gui/browser/TextBar.h"

#include "gui/browser/BrowserIcons.h"
#include "gui/foundation/BrowserFontScale.h"

TextBar::TextBar(bool withClearButton)
    : juce::TextEditor({}, 0)
{
    setFont(getBrowserTextFont());
    // Multi-line for the word wrap; Return still reaches onReturnKey rather than starting a line.
    setMultiLine(true, true);
    setIndents(10, 4);
    onTextChange = [this] { refresh(); };
    onReturnKey = [this] { giveAwayKeyboardFocus(); };
    onEscapeKey = [this] { giveAwayKeyboardFocus(); };

    if (withClearButton)
    {
        addAndMakeVisible(clearButton);
        const auto image = BrowserIcons::clear();
        // The key colours are painted in the browser's own colours by its look-and-feel.
        clearButton.setImages(false, true, true, image, 1.0f, juce::Colour(0xffff0000), image, 1.0f,
                              juce::Colour(0xff008000), image, 1.0f, juce::Colour(0xff0000ff), 0.0f);
        clearButton.onClick = [this] { setText({}, true); };
    }
}

TextBar::~TextBar() = default;

void TextBar::resized()
{
    juce::TextEditor::resized();
    // The editor lays itself out while it is being built, before the button is its child.
    if (clearButton.getParentComponent() == this)
        clearButton.setBoundsRelative(0.85f, 0.2f, 0.1f, 0.6f);
}

void TextBar::setPlaceholder(const juce::String& text)
{
    placeholder = " " + text;
}

juce::Font TextBar::getBrowserTextFont()
{
    return getSintonyFont();
}

bool TextBar::isTooLongToLayOut(const juce::String& text)
{
    // Measured: a field lays out and paints 16k characters of words, or words adding up to 2^19 in the
    // square of their lengths, within a millisecond or two.
    constexpr int maxCharacters = 16384;
    constexpr juce::int64 maxSquaredWords = juce::int64{1} << 19;
    if (text.length() > maxCharacters)
        return true;
    juce::int64 squares = 0;
    juce::int64 word = 0;
    for (auto p = text.getCharPointer();;)
    {
        const auto c = p.getAndAdvance();
        if (c == 0 || juce::CharacterFunctions::isWhitespace(c))
        {
            squares += word * word;
            word = 0;
            if (c == 0)
                break;
        }
        else
        {
            ++word;
        }
    }
    return squares > maxSquaredWords;
}

void TextBar::showText(const juce::String& text)
{
    if (!isTooLongToLayOut(text))
    {
        wholeText = {};
        beginning = {};
        setReadOnly(false);
        setText(text, false);
        return;
    }
    wholeText = text;
    beginning = text.substring(0, shownCharacters) + "...";
    setText(beginning, false);
    setReadOnly(true);
}

bool TextBar::isShowingBeginningOnly() const
{
    return beginning.isNotEmpty() && getText() == beginning;
}

juce::String TextBar::getWholeText() const
{
    return isShowingBeginningOnly() ? wholeText : getText();
}

void TextBar::refresh()
{
    // Another text put in (the clear button) ends the shortened view.
    if (beginning.isNotEmpty() && getText() != beginning)
    {
        wholeText = {};
        beginning = {};
        setReadOnly(false);
    }
    applyFontToAllText(getBrowserTextFont());
    isEmpty = getText().isEmpty();
    repaint();
}

void TextBar::handleAsyncUpdate()
{
    refresh();
}
