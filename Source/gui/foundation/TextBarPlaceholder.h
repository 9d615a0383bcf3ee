#pragma once

#include <juce_core/juce_core.h>

// What the browser look needs of the browser's one-line text fields: whether the field is empty and the
// dimmed text it shows then. The browser's text bar implements it; the look draws the placeholder.
class TextBarPlaceholder
{
public:
    virtual ~TextBarPlaceholder() = default;

    virtual bool isShowingPlaceholder() const = 0;
    virtual juce::String getPlaceholderText() const = 0;
};
