#include "DecibelTexts.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

juce::String gainToDecibelText(float gain, int)
{
    // ln in single precision, scaled by 20 / ln 10 in double.
    const double decibels = (double)std::log(gain) * 8.685889638065035;
    return juce::Decibels::toString(decibels, 2, -100.0, true, {});
}

float decibelTextToGain(const juce::String& text)
{
    const auto number = text.removeCharacters("dB").getDoubleValue();
    return (float)std::exp(number * 0.11512925464970229);
}
