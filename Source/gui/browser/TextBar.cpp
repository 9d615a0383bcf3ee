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

void TextBar::refresh()
{
    applyFontToAllText(getBrowserTextFont());
    isEmpty = getText().isEmpty();
    repaint();
}

void TextBar::handleAsyncUpdate()
{
    refresh();
}
