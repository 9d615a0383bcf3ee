#include "gui/browser/TextBar.h"

#include "gui/browser/BrowserIcons.h"
#include "gui/foundation/BrowserFontScale.h"
#include "gui/foundation/UserText.h"

#include <cmath>

TextBar::TextBar(bool withClearButton)
    : juce::TextEditor({}, 0)
{
    setFont(getBrowserTextFont());
    // Multi-line, wrapping its lines; Return still reaches onReturnKey rather than starting a line. The
    // field wraps the text as it draws it (getLayout): the framework's editor, whose layout is not shown,
    // does not wrap its own, which would take it time growing with the square of a long word's length.
    setMultiLine(true, false);
    setIndents(10, 4);
    onTextChange = [this] { refresh(); };
    onReturnKey = [this] { giveAwayKeyboardFocus(); };
    onEscapeKey = [this] { giveAwayKeyboardFocus(); };

    // The editor's own drawing of the text and its caret is not shown: the field draws the text as laid
    // out for its script, and its own caret.
    setCaretVisible(false);
    for (auto* child : getChildren())
        if (auto* view = dynamic_cast<juce::Viewport*>(child))
            view->setVisible(false);
    addChildComponent(caretComponent);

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
    showCaret();
}

juce::Rectangle<int> TextBar::getTextViewArea() const
{
    return getBorder().subtractedFrom(getLocalBounds());
}

float TextBar::getWrapWidth() const
{
    // As the framework's editor wraps: its view less the indent and a little room at the right.
    constexpr int rightEdgeSpace = 2;
    return static_cast<float>(juce::jmax(1, getTextViewArea().getWidth() - getLeftIndent() - rightEdgeSpace));
}

const ShapedText& TextBar::getLayout()
{
    const auto text = getText();
    const auto font = getFont();
    const auto width = getWrapWidth();
    const auto length = text.length();
    // What is laid out: the text down to the field's last line shown, and on past the caret and the
    // selection's other end by a line; a long note's rest waits until a caret or a scroll goes there. A line
    // holds no more characters than its width over a tenth of the font's height.
    const auto lineHeight = juce::jmax(1.0f, font.getHeight());
    const auto perLine = static_cast<int>(width / juce::jmax(0.5f, 0.1f * lineHeight)) + 8;
    const auto linesShown =
        static_cast<int>(std::ceil((scrollY + static_cast<float>(getHeight())) / lineHeight)) + 2;
    const auto wanted =
        juce::jmin(length, juce::jmax(linesShown * perLine, juce::jmax(caret, anchor) + 2 * perLine));
    const auto changed = layout == nullptr || laidOutText != text || !(laidOutFont == font) ||
                         laidOutFont.getTypefacePtr() != font.getTypefacePtr() || laidOutWidth != width;
    if (changed || layout->getLength() < wanted)
    {
        // Twice as far as before when the caret or the scroll has gone on, so that a walk down a long note
        // lays it out a few times, not at every step.
        const auto shown = changed ? wanted : juce::jmin(length, juce::jmax(wanted, 2 * layout->getLength()));
        layout =
            std::make_shared<const ShapedText>(shown < length ? text.substring(0, shown) : text, font, width);
        laidOutText = text;
        laidOutFont = font;
        laidOutWidth = width;
    }
    return *layout;
}

juce::Point<float> TextBar::getTextOrigin() const
{
    const auto view = getTextViewArea();
    return {static_cast<float>(view.getX() + getLeftIndent()),
            static_cast<float>(view.getY() + getTopIndent()) - scrollY};
}

void TextBar::takeCaretFromEditor()
{
    const auto length = getTotalNumChars();
    const auto region = getHighlightedRegion();
    const auto editorCaret = getCaretPosition();
    if (region.isEmpty())
    {
        if (anchor != caret || caret != editorCaret)
            caret = anchor = editorCaret;
    }
    else if (region != juce::Range<int>::between(anchor, caret))
    {
        // The end the editor's caret is at moves; the other stays.
        caret = editorCaret == region.getStart() ? region.getStart() : region.getEnd();
        anchor = caret == region.getStart() ? region.getEnd() : region.getStart();
    }
    caret = juce::jlimit(0, length, caret);
    anchor = juce::jlimit(0, length, anchor);
}

int TextBar::getCaretIndex()
{
    takeCaretFromEditor();
    return caret;
}

int TextBar::getSelectionAnchor()
{
    takeCaretFromEditor();
    return anchor;
}

void TextBar::placeCaret(int index, bool selecting)
{
    index = juce::jlimit(0, getTotalNumChars(), index);
    caret = index;
    if (!selecting)
        anchor = index;
    if (anchor == caret)
        setCaretPosition(caret);
    else
        setHighlightedRegion(juce::Range<int>::between(anchor, caret));
    showCaret();
    repaint();
}

juce::Rectangle<float> TextBar::getCaretArea()
{
    takeCaretFromEditor();
    const auto& shaped = getLayout();
    // As wide as the framework's caret, and standing left of where the caret is: never past the text's
    // right end.
    auto bounds = shaped.getCaretBounds(caret).withWidth(2.0f);
    return bounds + getTextOrigin();
}

juce::RectangleList<float> TextBar::getSelectionArea()
{
    takeCaretFromEditor();
    auto area = getLayout().getSelectionArea(juce::Range<int>::between(anchor, caret));
    area.offsetAll(getTextOrigin());
    return area;
}

void TextBar::showCaret()
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    takeCaretFromEditor();
    // The text scrolls so that the caret's line shows.
    const auto view = getTextViewArea().toFloat();
    const auto& shaped = getLayout();
    const auto caretBounds = shaped.getCaretBounds(caret);
    const auto top = view.getY() + static_cast<float>(getTopIndent());
    const auto visible = view.getBottom() - top;
    if (caretBounds.getY() - scrollY < 0.0f)
        scrollY = caretBounds.getY();
    else if (caretBounds.getBottom() - scrollY > visible)
        scrollY = caretBounds.getBottom() - visible;
    scrollY = juce::jlimit(0.0f, juce::jmax(0.0f, shaped.getHeight() - visible), scrollY);

    const auto shown = hasKeyboardFocus(false) && !isReadOnly();
    caretComponent.setCaretPosition(getCaretArea().getSmallestIntegerContainer().withWidth(2));
    caretComponent.setVisible(shown);
}

void TextBar::paint(juce::Graphics& g)
{
    juce::TextEditor::paint(g);
    takeCaretFromEditor();
    const auto& shaped = getLayout();
    const auto view = getTextViewArea();
    juce::Graphics::ScopedSaveState state(g);
    g.reduceClipRegion(view);
    const auto origin = getTextOrigin();

    if (anchor != caret)
    {
        g.setColour(findColour(juce::TextEditor::highlightColourId));
        g.fillRectList(getSelectionArea());
    }

    g.setColour(findColour(juce::TextEditor::textColourId).withMultipliedAlpha(isEnabled() ? 1.0f : 0.5f));
    const auto clip = g.getClipBounds().toFloat();
    for (int i = 0; i < shaped.getNumLines(); ++i)
    {
        const auto top = origin.y + static_cast<float>(i) * shaped.getLineHeight();
        if (top > clip.getBottom())
            break;
        if (top + shaped.getLineHeight() < clip.getY())
            continue;
        shaped.drawLine(g, i, origin.x, top + shaped.getAscent());
    }
}

bool TextBar::keyPressed(const juce::KeyPress& key)
{
    takeCaretFromEditor();
    const auto mods = key.getModifiers();
    const auto selecting = mods.isShiftDown();
    const auto wordSteps = mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown();
    if (!isReadOnly() && !wordSteps)
    {
        const auto& shaped = getLayout();
        if (key.isKeyCode(juce::KeyPress::leftKey) || key.isKeyCode(juce::KeyPress::rightKey))
        {
            const auto rightwards = key.isKeyCode(juce::KeyPress::rightKey);
            // A selection collapses to its end on that side, as the framework's editor does.
            if (!selecting && anchor != caret)
            {
                const auto ends = juce::Range<int>::between(anchor, caret);
                const auto startX = shaped.getCaretBounds(ends.getStart()).getX();
                const auto endX = shaped.getCaretBounds(ends.getEnd()).getX();
                const auto endIsRight = endX >= startX;
                placeCaret(rightwards == endIsRight ? ends.getEnd() : ends.getStart(), false);
                return true;
            }
            placeCaret(shaped.getIndexBeside(caret, rightwards), selecting);
            return true;
        }
        if (key.isKeyCode(juce::KeyPress::upKey) || key.isKeyCode(juce::KeyPress::downKey))
        {
            const auto bounds = shaped.getCaretBounds(caret);
            const auto step = key.isKeyCode(juce::KeyPress::upKey) ? -1.0f : 1.0f;
            const auto line = shaped.getLineOf(caret);
            const auto target = line + static_cast<int>(step);
            if (target < 0)
                placeCaret(0, selecting);
            else if (target >= shaped.getNumLines() && shaped.getLength() >= getTotalNumChars())
                placeCaret(getTotalNumChars(), selecting);
            else
                placeCaret(
                    shaped.getIndexAt({bounds.getX(), bounds.getCentreY() + step * shaped.getLineHeight()}),
                    selecting);
            return true;
        }
        if (key.isKeyCode(juce::KeyPress::homeKey))
        {
            placeCaret(shaped.getLineStart(caret), selecting);
            return true;
        }
        if (key.isKeyCode(juce::KeyPress::endKey))
        {
            placeCaret(shaped.getLineEnd(caret), selecting);
            return true;
        }
    }
    const auto used = juce::TextEditor::keyPressed(key);
    takeCaretFromEditor();
    showCaret();
    repaint();
    return used;
}

void TextBar::mouseDown(const juce::MouseEvent& e)
{
    takeCaretFromEditor();
    juce::TextEditor::mouseDown(e);
    if (isPopupMenuEnabled() && e.mods.isPopupMenu())
        return;
    const auto index = getLayout().getIndexAt(e.position - getTextOrigin());
    placeCaret(index, e.mods.isShiftDown());
}

void TextBar::mouseDrag(const juce::MouseEvent& e)
{
    if (isPopupMenuEnabled() && e.mods.isPopupMenu())
        return;
    placeCaret(getLayout().getIndexAt(e.position - getTextOrigin()), true);
}

void TextBar::mouseUp(const juce::MouseEvent& e)
{
    const auto keptCaret = caret, keptAnchor = anchor;
    juce::TextEditor::mouseUp(e);
    // The editor puts its caret where its own layout has the click: the field's stays.
    caret = keptCaret;
    anchor = keptAnchor;
    if (!(isPopupMenuEnabled() && e.mods.isPopupMenu()))
        placeCaret(caret, anchor != caret);
}

void TextBar::mouseDoubleClick(const juce::MouseEvent& e)
{
    // The word around the click, as the framework's editor takes one; three clicks take the line, four all.
    const auto& text = getLayout();
    const auto length = text.getLength();
    auto start = 0, end = length;
    if (e.getNumberOfClicks() <= 3)
    {
        const auto lines = e.getNumberOfClicks() > 2;
        const auto within = [lines](juce::juce_wchar c)
        {
            if (lines)
                return c != '\r' && c != '\n';
            return juce::CharacterFunctions::isLetterOrDigit(c) || c > 128;
        };
        start = end = getLayout().getIndexAt(e.position - getTextOrigin());
        while (end < length && within(text.getCharacter(end)))
            ++end;
        while (start > 0 && within(text.getCharacter(start - 1)))
            --start;
    }
    placeCaret(start, false);
    placeCaret(end, true);
}

void TextBar::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto& shaped = getLayout();
    const auto view = getTextViewArea().toFloat();
    const auto visible = view.getHeight() - static_cast<float>(getTopIndent());
    if (shaped.getHeight() <= visible)
    {
        juce::TextEditor::mouseWheelMove(e, wheel);
        return;
    }
    scrollY = juce::jlimit(0.0f, shaped.getHeight() - visible,
                           scrollY - wheel.deltaY * 4.0f * shaped.getLineHeight());
    caretComponent.setCaretPosition(getCaretArea().getSmallestIntegerContainer().withWidth(2));
    repaint();
}

void TextBar::focusGained(FocusChangeType cause)
{
    juce::TextEditor::focusGained(cause);
    showCaret();
}

void TextBar::focusLost(FocusChangeType cause)
{
    juce::TextEditor::focusLost(cause);
    showCaret();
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
    // Text typed or put in takes the field's font; only a new font scale changes it, and measuring a long
    // note again costs the framework's editor as much as taking it in.
    if (const auto font = getBrowserTextFont(); !(getFont() == font))
        applyFontToAllText(font);
    isEmpty = getText().isEmpty();
    showCaret();
    repaint();
}

void TextBar::handleAsyncUpdate()
{
    refresh();
}
