#pragma once

#include <juce_core/juce_core.h>

// The value-to-text and text-to-value pair of the gain parameters: gains shown in decibels.

// "+0.00 dB" for a gain of 1, "-6.02 dB" for 0.5, "-INF dB" at or below -100 dB (a gain of 0 included). The
// maximum length is not used.
juce::String gainToDecibelText(float gain, int maximumLength);

// Reads a decibel text back as a gain: the letters d and B are dropped and the leading number is taken as
// decibels. "-INF dB" gives 0; a text without a number gives 1; "inf" or "nan" give a non-finite gain, which
// the parameters ignore.
float decibelTextToGain(const juce::String& text);
