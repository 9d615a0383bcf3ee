#pragma once

#include <juce_core/juce_core.h>

// Numbers written into a text of a few characters. A display that shows a number in five or six characters
// shows what the number rounds to there, not its first characters: a cut would show 0.387 for 0.38799998
// (the float nearest 0.388), and that text typed back would play and show another number.
namespace number_texts
{
// The value with `decimals` places; where that is longer than `width` characters, with as few places as
// make it fit, rounded (a zero without its sign). A whole number too long for the width is cut, as before.
juce::String fixedWithin(double value, int decimals, int width);

// The value as a double is written by default (six significant digits, no trailing zeros); where that is
// longer than `width` characters, rounded to the places that fit and its trailing zeros dropped (with
// zeroKeepsWidth, not those of a number that rounds to zero: "0.000"). A number that does not fit even
// without places is cut.
juce::String generalWithin(double value, int width, bool zeroKeepsWidth = false);
} // namespace number_texts
