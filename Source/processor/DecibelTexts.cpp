#include "DecibelTexts.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

juce::String gainToDecibelText(float gain, int)
{
    // ln in double precision: in single precision the gain 0.00001 lands a hair above -100 dB and would show
    // as "-100.00 dB" instead of "-INF dB".
    const double decibels = std::log((double)gain) * 8.685889638065035;
    return juce::Decibels::toString(decibels, 2, -100.0, true, {});
}

float decibelTextToGain(const juce::String& text)
{
    const auto number = text.removeCharacters("dB").getDoubleValue();
    return (float)std::exp(number * 0.11512925464970229);
}
