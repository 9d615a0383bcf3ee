#include "gui/foundation/TKJuce_ReverbPresetDisplay.h"

TKJuce_ReverbPresetDisplay::TKJuce_ReverbPresetDisplay()
{
    // Whole presets: the wheel moves from one to the next as a click does, never between two.
    setRange(1.0, 5.0, 1.0);
    setValue(1.0, juce::sendNotificationAsync);
    dragMode = false;
    itemHeight = 30.0f;
    menu.addItem(1, "1 (Slapback)");
    menu.addItem(2, "2 (Small)");
    menu.addItem(3, "3 (Medium)");
    menu.addItem(4, "4 (Large)");
    menu.addItem(5, "5 (Huge)");
}

TKJuce_ReverbPresetDisplay::~TKJuce_ReverbPresetDisplay() = default;

double TKJuce_ReverbPresetDisplay::nextPresetValue() const
{
    if (getValue() == getMaximum())
        return getMinimum();
    return (double)((int)getValue() + 1);
}

void TKJuce_ReverbPresetDisplay::nextPreset()
{
    setValue(nextPresetValue(), juce::sendNotificationAsync);
}

void TKJuce_ReverbPresetDisplay::applyMenuChoice(int itemID)
{
    if (itemID <= 0)
        return;
    // The preset shown and the preset stored are one step.
    const EditHistory::UserAction action;
    setValueAsUserEdit(itemID);
    repaint();
    if (onPresetChange)
        onPresetChange();
}

void TKJuce_ReverbPresetDisplay::mouseDown(const juce::MouseEvent& e)
{
    if (!opensMenu(e))
        return;
    juce::Component::SafePointer<TKJuce_ReverbPresetDisplay> safe(this);
    showPopup(
        [safe](int chosen)
        {
            if (safe != nullptr)
                safe->applyMenuChoice(chosen);
        });
}

void TKJuce_ReverbPresetDisplay::mouseUp(const juce::MouseEvent& e)
{
    if (opensMenu(e))
        return;
    // The preset shown and the preset stored are one step, as for the wheel.
    const EditHistory::UserAction action;
    setValueAsUserEdit(nextPresetValue());
    repaint();
    if (onPresetChange)
        onPresetChange();
}

void TKJuce_ReverbPresetDisplay::mouseWheelMove(const juce::MouseEvent& e,
                                                const juce::MouseWheelDetails& wheel)
{
    // The preset the wheel reaches is stored as a click's is, in the run's one step.
    const auto action = wheelNotch(e);
    const auto before = getValue();
    juce::Slider::mouseWheelMove(e, wheel);
    if (getValue() != before && onPresetChange)
        onPresetChange();
}
