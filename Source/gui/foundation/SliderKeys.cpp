#include "gui/foundation/SliderKeys.h"

#include "parameters/EditHistory.h"

#include <optional>

bool moveSliderByKey(juce::Slider& slider, const juce::KeyPress& key, juce::UndoManager* undoManager)
{
    if (key.getModifiers().isAnyModifierKeyDown())
        return false;

    const auto lowest = slider.getMinimum(), highest = slider.getMaximum();
    const auto value = slider.getValue();
    // Steps of the interval, or hundredths of the knob's travel, which a mapped knob (a sweep, a curve)
    // takes evenly as a drag does.
    const auto interval = slider.getInterval();
    const auto stepped = [&](double steps)
    {
        if (interval != 0.0)
            return juce::jlimit(lowest, highest, value + steps * interval);
        const auto proportion =
            juce::jlimit(0.0, 1.0, slider.valueToProportionOfLength(value) + steps * 0.01);
        return juce::jlimit(lowest, highest, slider.proportionOfLengthToValue(proportion));
    };
    const auto steps = [&]() -> std::optional<double>
    {
        if (key == juce::KeyPress::upKey || key == juce::KeyPress::rightKey)
            return 1.0;
        if (key == juce::KeyPress::downKey || key == juce::KeyPress::leftKey)
            return -1.0;
        if (key == juce::KeyPress::pageUpKey)
            return 10.0;
        if (key == juce::KeyPress::pageDownKey)
            return -10.0;
        if (key == juce::KeyPress::homeKey)
            return -1.0e9;
        if (key == juce::KeyPress::endKey)
            return 1.0e9;
        return std::nullopt;
    }();
    if (!steps.has_value())
        return false;

    // A slider that stands on chosen values (beat lengths while it follows the tempo) moves as a drag
    // does: to the chosen value the key reaches, and a step too short to reach the next one in the key's
    // direction goes on until it does.
    const auto direction = *steps > 0.0 ? 1.0 : -1.0;
    // A value that stands a float step off a chosen value stands on it.
    const auto moved = [&](double to) { return (to - value) * direction > 1.0e-6 * (highest - lowest); };
    auto reached = stepped(*steps);
    auto snapped = slider.snapValue(reached, juce::Slider::notDragging);
    for (double further = *steps; !moved(snapped) && reached > lowest && reached < highest;)
    {
        further += direction;
        reached = stepped(further);
        snapped = slider.snapValue(reached, juce::Slider::notDragging);
    }
    if ((snapped - value) * direction < 0.0)
        snapped = value;

    const EditHistory::UserAction action(undoManager);
    const juce::Slider::ScopedDragNotification gesture(slider);
    slider.setValue(snapped, juce::sendNotificationSync);
    return true;
}
