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

    juce::ImageButton& getClearButton() { return clearButton; }

    bool isShowingPlaceholder() const override { return isEmpty; }
    juce::String getPlaceholderText() const override { return placeholder; }

    bool isEmpty = true;
    juce::String placeholder;

private:
    void handleAsyncUpdate() override;

    juce::ImageButton clearButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TextBar)
};
