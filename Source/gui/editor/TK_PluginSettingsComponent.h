#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

// The settings dialogue's list of eight drop-down rows. Each row shows its property of the "user" settings
// as it was when the dialogue opened and writes the index of the item the user chooses; writes made
// elsewhere meanwhile do not move it. Choosing for one drag modifier the key that the other row last wrote
// swaps the two: the other row takes this row's previous choice. Opening the list writes nothing.
class TK_PluginSettingsComponent : public juce::Component, public juce::ValueTree::Listener
{
public:
    static constexpr int rowHeight = 24;
    static constexpr int numRows = 8;
    // The height that shows every row whole: rows of 24 with gaps of 12.
    static constexpr int fullHeight = numRows * rowHeight + (numRows - 1) * (rowHeight / 2);

    class DropdownOption : public juce::ComboBox
    {
    public:
        void init(TK_PluginSettingsComponent& owner, const juce::StringArray& items,
                  const juce::String& caption, const juce::Identifier& property);
        // Selects and writes an index as if the user had chosen it.
        void choose(int index);

        const juce::Identifier& getProperty() const { return property; }
        int getLastWrittenIndex() const { return lastWrittenIndex; }
        juce::Label& getCaption() { return caption; }

    private:
        TK_PluginSettingsComponent* owner = nullptr;
        juce::Identifier property;
        int lastWrittenIndex = 0;
        juce::Label caption;
    };

    explicit TK_PluginSettingsComponent(std::shared_ptr<juce::ValueTree> settings);
    ~TK_PluginSettingsComponent() override;

    void resized() override;
    void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property) override;

    // The rows in their order on screen.
    const std::array<DropdownOption*, numRows>& getRows() const { return rowsOnScreen; }
    DropdownOption* findRow(const juce::Identifier& property) const;

    // A stored value as a row's index: -1, which selects nothing, for text that is no number.
    static int storedIndex(const juce::var& value);

private:
    std::shared_ptr<juce::ValueTree> settings;
    DropdownOption skin, tailOff, macroModifier, steppedTuneModifier, bufferSize, fontScale, modWheel,
        displayTimer;
    std::array<DropdownOption*, numRows> rowsOnScreen{
        &skin,     &tailOff,      &bufferSize,    &fontScale,
        &modWheel, &displayTimer, &macroModifier, &steppedTuneModifier};

    JUCE_DECLARE_NON_COPYABLE(TK_PluginSettingsComponent)
};
