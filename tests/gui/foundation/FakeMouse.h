#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace test
{
/** A mouse event on a component as the framework would deliver it, for calling its handlers directly. */
inline juce::MouseEvent mouseEventAt(juce::Component& component, juce::Point<float> position,
                                     juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                                     juce::Point<float> downPosition = {}, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component,
                            &component, now, downPosition, now, clicks, position != downPosition);
}

/** Press at `from`, drag through `path`, release at the last point (or at `from`). */
inline void dragThrough(juce::Component& component, juce::Point<float> from,
                        std::initializer_list<juce::Point<float>> path,
                        juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    component.mouseDown(mouseEventAt(component, from, mods, from));
    auto last = from;
    for (const auto& p : path)
    {
        component.mouseDrag(mouseEventAt(component, p, mods, from));
        last = p;
    }
    component.mouseUp(mouseEventAt(component, last, mods, from));
}

/** Counts the host gestures a parameter sees. */
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    explicit GestureCounter(juce::AudioProcessorParameter& p)
        : parameter(p)
    {
        parameter.addListener(this);
    }
    ~GestureCounter() override { parameter.removeListener(this); }
    void parameterValueChanged(int, float) override { ++changes; }
    void parameterGestureChanged(int, bool starting) override { ++(starting ? begins : ends); }

    juce::AudioProcessorParameter& parameter;
    int begins = 0;
    int ends = 0;
    int changes = 0;
};
} // namespace test
