/*
 * Paints a column's title strip and, where showSearchBar is set, gives the search field the middle
 * half of the width; without the flag the field is still a child but keeps its empty bounds, and
 * the title is centred instead of starting at the left.
 */
#include "gui/browser/TKJuce_UPB_ListHeader.h"

#include "gui/browser/BrowserPanelPainting.h"
#include "gui/foundation/BrowserFontScale.h"

TKJuce_UPB_ListHeader::TKJuce_UPB_ListHeader(juce::String headerTitle)
    : title(std::move(headerTitle))
{
    setOpaque(true);
    addAndMakeVisible(searchBar);
    searchBar.setPlaceholder("Search...");
}

TKJuce_UPB_ListHeader::~TKJuce_UPB_ListHeader() = default;

void TKJuce_UPB_ListHeader::resized()
{
    if (showSearchBar)
        searchBar.setBoundsRelative(0.25f, 0.2f, 0.5f, 0.6f);
}

void TKJuce_UPB_ListHeader::paint(juce::Graphics& g)
{
    BrowserPanelPainting::fillBackground(g, *this, BrowserPanelPainting::darkerBackground(*this));
    g.setColour(findColour(juce::ListBox::textColourId));
    g.setFont(getOswaldFont());
    if (showSearchBar)
        g.drawText("   " + title, getLocalBounds(), juce::Justification::centredLeft, true);
    else
        g.drawText(title, getLocalBounds(), juce::Justification::centred, true);
}
