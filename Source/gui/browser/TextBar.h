#pragma once

#include "gui/foundation/ShapedText.h"
#include "gui/foundation/TextBarPlaceholder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The browser's text field: shows a dimmed placeholder while it is empty (drawn by the browser
// look-and-feel, which reads isEmpty and placeholder), gives the keyboard focus away on Return or Escape,
// and may carry a small clear button over the right-hand part of its text area.
//
// The framework's editor keeps the text, its undo, the clipboard and typing; the field shows the text laid
// out as its readers write it (ShapedText: right-to-left runs from the right, joined scripts joined, emoji
// sequences one picture) and puts the caret and the selection where that layout draws the characters: a
// click, a drag, the arrow keys (left and right as the characters are seen), Home and End go by it.
class TextBar : public juce::TextEditor, public juce::AsyncUpdater, public TextBarPlaceholder
{
public:
    explicit TextBar(bool withClearButton);
    ~TextBar() override;

    void resized() override;
    void paint(juce::Graphics&) override;
    bool keyPressed(const juce::KeyPress&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;
    void mouseDoubleClick(const juce::MouseEvent&) override;
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void focusGained(FocusChangeType) override;
    void focusLost(FocusChangeType) override;

    // The placeholder is drawn one space in from the text.
    void setPlaceholder(const juce::String& text);

    // Applies the browser text font to all the text and notes whether the field is empty. The field's
    // change action; an owner that replaces onTextChange calls it from its own.
    void refresh();

    // The browser's text font at the browser's current font scale.
    juce::Font getBrowserTextFont();

    // Shows a text put in from code (a patch's notes, say), whatever its length. The framework lays a
    // field's text out again whole at every change, and a word longer than a line in time growing with the
    // square of its length: a text that would take longer than a frame to lay out (tens of thousands of
    // characters, or a word of more than a few hundred) is shown by its beginning, read-only, and kept
    // whole for getWholeText. Typing, the clear button or another text ends that.
    void showText(const juce::String& text);
    // The text the field stands for: the whole of a text shown by its beginning, otherwise what it holds.
    juce::String getWholeText() const;
    bool isShowingBeginningOnly() const;

    // Whether laying the text out in a field would take longer than a frame.
    static bool isTooLongToLayOut(const juce::String& text);
    // How much of a long text is shown.
    static constexpr int shownCharacters = 512;

    juce::ImageButton& getClearButton() { return clearButton; }

    // The text as the field lays it out, at its font and width.
    const ShapedText& getLayout();
    // Where the text's top left is drawn, in the field (the text scrolls up when it is taller than the
    // field).
    juce::Point<float> getTextOrigin() const;
    // The caret's index, and the selection's other end (the caret's own index when nothing is selected).
    int getCaretIndex();
    int getSelectionAnchor();
    // Where the caret is drawn, in the field.
    juce::Rectangle<float> getCaretArea();
    // Where the selection is drawn, in the field.
    juce::RectangleList<float> getSelectionArea();

    bool isShowingPlaceholder() const override { return isEmpty; }
    juce::String getPlaceholderText() const override { return placeholder; }

    bool isEmpty = true;
    juce::String placeholder;

private:
    void handleAsyncUpdate() override;

    // Takes the caret and the selection from the framework's editor where typing, a deletion, an undo or a
    // new text moved them.
    void takeCaretFromEditor();
    // Moves the caret, extending the selection from its anchor or not, and hands both to the editor.
    void placeCaret(int index, bool selecting);
    void showCaret();
    float getWrapWidth() const;
    juce::Rectangle<int> getTextViewArea() const;

    juce::ImageButton clearButton;
    juce::CaretComponent caretComponent{this};
    std::shared_ptr<const ShapedText> layout;
    juce::String laidOutText;
    juce::Font laidOutFont;
    float laidOutWidth = -1.0f;
    int caret = 0, anchor = 0;
    float scrollY = 0.0f;
    // A text shown by its beginning, and that beginning as shown; both empty otherwise.
    juce::String wholeText, beginning;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TextBar)
};
