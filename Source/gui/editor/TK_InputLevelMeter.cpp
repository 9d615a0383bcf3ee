/*
 * Polls the input level on a timer and redraws the meter when the level has moved by more than
 * 0.005.
 */
#include "gui/editor/TK_InputLevelMeter.h"

#include <cmath>

TK_InputLevelMeter::TK_InputLevelMeter(juce::AudioDeviceManager& manager)
    : levelGetter(manager.getInputLevelGetter())
{
    startTimerHz(20);
}

void TK_InputLevelMeter::timerCallback()
{
    if (!isShowing())
    {
        // Starting again from zero, the first clear signal after the meter is shown again triggers
        // a repaint.
        level = 0.0f;
        return;
    }
    const auto newLevel = static_cast<float>(levelGetter->getCurrentLevel());
    if (std::abs(level - newLevel) > 0.005f)
    {
        level = newLevel;
        repaint();
    }
}

void TK_InputLevelMeter::paint(juce::Graphics& g)
{
    // The cube root lifts quiet levels into view.
    getLookAndFeel().drawLevelMeter(g, getWidth(), getHeight(), std::cbrt(level));
}
