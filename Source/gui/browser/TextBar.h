#pragma once

#include "gui/foundation/TextBarPlaceholder.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The browser's text field: shows a dimmed placeholder while it is empty (drawn by the browser
// look-and-feel, which reads isEmpty and placeholder), gives the keyboard focus away on Return or Escape,
// and may carry a small clear button over the right-hand part of its text area.
class TextBar : public juce::TextEditor, public juce::AsyncUpdater, public TextBarPlaceholder
{
public:
    explicit TextBar(bool withClearButton);
    ~TextBar() override;

    void resized() override;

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

    bool isShowingPlaceholder() const override { return isEmpty; }
    juce::String getPlaceholderText() const override { return placeholder; }

    bool isEmpty = true;
    juce::String placeholder;

private:
    void handleAsyncUpdate() override;

    juce::ImageButton clearButton;
    // A text shown by its beginning, and that beginning as shown; both empty otherwise.
    juce::String wholeText, beginning;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TextBar)
};
