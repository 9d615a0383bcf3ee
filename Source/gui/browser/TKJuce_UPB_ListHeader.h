#pragma once

#include "gui/browser/TextBar.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The title strip above a browser column. The "Patch" column's header also holds the search field.
class TKJuce_UPB_ListHeader : public juce::Component
{
public:
    explicit TKJuce_UPB_ListHeader(juce::String title);
    ~TKJuce_UPB_ListHeader() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    TextBar& getSearchBar() { return searchBar; }
    const juce::String& getTitle() const { return title; }

    // Set before the first layout on the header that carries the search field.
    bool showSearchBar = false;

private:
    TextBar searchBar{true};
    juce::String title;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TKJuce_UPB_ListHeader)
};
