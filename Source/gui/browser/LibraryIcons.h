#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The library view's pictures, drawn from paths on a transparent ground and kept in the image cache for
// every browser of the process. The button pictures are white; the patch rows' heart and alpha badge are
// black. Image buttons paint them over with their state's colour.
namespace LibraryIcons
{
juce::Image sort();
juce::Image refresh();
juce::Image folder();
juce::Image clearSlots();
juce::Image circledCross();
juce::Image circledPlus();
juce::Image circledMinus();

juce::Image heartOutline();
juce::Image heartFilled();
juce::Image alphaBadge();
} // namespace LibraryIcons
