#include "gui/foundation/SliderKeys.h"

#include "parameters/EditHistory.h"

#include <optional>

bool moveSliderByKey(juce::Slider& slider, const juce::KeyPress& key, juce::UndoManager* undoManager)
{
    if (key.getModifiers().isAnyModifierKeyDown())
        return false;

    const auto interval = slider.getInterval();
    const auto step = interval != 0.0 ? interval : slider.getRange().getLength() * 0.01;
    const auto value = slider.getValue();
    const auto target = [&]() -> std::optional<double>
    {
        if (key == juce::KeyPress::upKey || key == juce::KeyPress::rightKey)
            return value + step;
        if (key == juce::KeyPress::downKey || key == juce::KeyPress::leftKey)
            return value - step;
        if (key == juce::KeyPress::pageUpKey)
            return value + 10.0 * step;
        if (key == juce::KeyPress::pageDownKey)
            return value - 10.0 * step;
        if (key == juce::KeyPress::homeKey)
            return slider.getMinimum();
        if (key == juce::KeyPress::endKey)
            return slider.getMaximum();
        return std::nullopt;
    }();
    if (!target.has_value())
        return false;

    const EditHistory::UserAction action(undoManager);
    const juce::Slider::ScopedDragNotification gesture(slider);
    slider.setValue(*target, juce::sendNotificationSync);
    return true;
}
