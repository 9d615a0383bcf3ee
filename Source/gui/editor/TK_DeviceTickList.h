#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A list of devices or channels, each row a tick box and a name: a click on the box, a double click on the
// row or Return switches the row on or off. With no rows it says so in grey.
class TK_DeviceTickList : public juce::ListBox, private juce::ListBoxModel
{
public:
    explicit TK_DeviceTickList(juce::String noItemsText);

    const juce::StringArray& getItems() const noexcept { return items; }
    const juce::String& getNoItemsText() const noexcept { return noItemsMessage; }

    void paintOverChildren(juce::Graphics& g) override;

protected:
    // Takes the rows' names and shows them.
    void setItems(juce::StringArray names);

    virtual bool isRowOn(int row) const = 0;
    virtual void flipRow(int row) = 0;

private:
    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked(int row, const juce::MouseEvent& e) override;
    void listBoxItemDoubleClicked(int row, const juce::MouseEvent& e) override;
    void returnKeyPressed(int row) override;

    int getTickX() const { return getRowHeight(); }

    const juce::String noItemsMessage;
    juce::StringArray items;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TK_DeviceTickList)
};
