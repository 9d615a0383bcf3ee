/*
 * Draws a list of named rows with tick boxes and turns clicks and the Return key into calls of
 * flipRow. The list is its own model: setItems stores the names, and the row count and painting
 * read them from there. Whether a row is on is not stored here; each paint asks isRowOn, so the
 * subclass holds that state.
 */
#include "gui/editor/TK_DeviceTickList.h"

TK_DeviceTickList::TK_DeviceTickList(juce::String noItemsText)
    : juce::ListBox({}, nullptr)
    , noItemsMessage(std::move(noItemsText))
{
    // No names are set yet, so no row asks for isRowOn, which stays pure virtual until the
    // subclass is built.
    setModel(this);
    setOutlineThickness(1);
}

void TK_DeviceTickList::setItems(juce::StringArray names)
{
    items = std::move(names);
    // Takes in the new row count; the repaint shows names that changed while the count stayed the
    // same.
    updateContent();
    repaint();
}

int TK_DeviceTickList::getNumRows()
{
    return items.size();
}

void TK_DeviceTickList::paintListBoxItem(int row, juce::Graphics& g, int width, int height,
                                         bool rowIsSelected)
{
    // A list box may also ask for rows past the last item.
    if (!juce::isPositiveAndBelow(row, items.size()))
        return;

    g.fillAll(findColour(juce::ListBox::backgroundColourId));
    if (rowIsSelected)
        g.fillAll(findColour(juce::TextEditor::highlightColourId).withMultipliedAlpha(0.3f));

    const bool on = isRowOn(row);
    const int x = getTickX();
    // The box ends at x: with rows 24 high it is 18 wide, from 6 to 24, and the name starts at 29.
    const float tickSize = static_cast<float>(height) * 0.75f;
    getLookAndFeel().drawTickBox(g, *this, static_cast<float>(x) - tickSize,
                                 (static_cast<float>(height) - tickSize) * 0.5f, tickSize, tickSize, on, true,
                                 true, false);

    // A name too long for the row is cut, never wrapped.
    juce::AttributedString text(items[row]);
    text.setColour(findColour(juce::ListBox::textColourId, true).withMultipliedAlpha(on ? 1.0f : 0.6f));
    text.setFont(static_cast<float>(height) * 0.6f);
    text.setJustification(juce::Justification::centredLeft);
    text.setWordWrap(juce::AttributedString::WordWrap::none);
    const juce::Rectangle<int> area(x + 5, 0, width - x - 5, height);
    juce::TextLayout layout;
    layout.createLayout(text, static_cast<float>(area.getWidth()), static_cast<float>(area.getHeight()));
    layout.draw(g, area.toFloat());
}

void TK_DeviceTickList::listBoxItemClicked(int row, const juce::MouseEvent& e)
{
    selectRow(row);
    // A click further right, on the name, only selects the row.
    if (e.x < getTickX())
        flipRow(row);
}

void TK_DeviceTickList::listBoxItemDoubleClicked(int row, const juce::MouseEvent&)
{
    flipRow(row);
}

void TK_DeviceTickList::returnKeyPressed(int row)
{
    flipRow(row);
}

void TK_DeviceTickList::paintOverChildren(juce::Graphics& g)
{
    // Over the list's viewport, which is opaque when the list's background is and would hide it.
    juce::ListBox::paintOverChildren(g);
    if (items.isEmpty())
    {
        g.setColour(juce::Colours::grey);
        g.setFont(0.5f * static_cast<float>(getRowHeight()));
        g.drawText(noItemsMessage, 0, 0, getWidth(), getHeight() / 2, juce::Justification::centred, true);
    }
}
