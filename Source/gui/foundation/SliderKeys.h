#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The keys that move a focused slider or knob: the arrows by its step (its interval, or a hundredth of its
    range), Page Up and Page Down by ten steps, Home and End to its ends; with no modifier held, as the
    framework's own arrows; a slider that snaps its values (see juce::Slider::snapValue) moves from one
    snapped value to the next. Each key that moves it is an edit of the user's of its own: one action and one
    gesture, so one undo step and one edit the host sees. Answers whether the key moved it (or would have,
    at an end of its range).
*/
bool moveSliderByKey(juce::Slider& slider, const juce::KeyPress& key, juce::UndoManager* undoManager);
