#pragma once

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

namespace test
{
// Checks that a time parameter reads back the texts it shows. For positions across the parameter's whole
// range and in each display mode, the text the parameter shows is typed back in (getValueForText); the value
// read must lie within maxError(value, mode) of the value shown, in the parameter's own units. In beats mode
// the value read must also show the same text again (a beat fraction stands for one exact length).
//
// selectMode(mode) switches the display before each sweep (1 beats, 2 milliseconds); for parameters whose
// text also follows another switch (the delay times follow "DontTrackHostTempo"), it sets that too.
inline void expectTimeTextsReadBack(juce::RangedAudioParameter& parameter, const std::vector<int>& modes,
                                    const std::function<void(int mode)>& selectMode,
                                    const std::function<double(float value, int mode)>& maxError,
                                    int steps = 500)
{
    const auto& range = parameter.getNormalisableRange();

    for (const auto mode : modes)
    {
        selectMode(mode);

        for (int i = 0; i <= steps; ++i)
        {
            const auto position = (float)i / (float)steps;
            const auto value = range.snapToLegalValue(range.convertFrom0to1(position));
            const auto shown = parameter.getText(position, 0);
            const auto readPosition = parameter.getValueForText(shown);
            const auto readValue = range.snapToLegalValue(range.convertFrom0to1(readPosition));

            EXPECT_NEAR(readValue, value, maxError(value, mode))
                << parameter.getParameterID() << " in mode " << mode << ": \"" << shown << "\" reads back as "
                << readValue << " instead of " << value;

            if (mode == 1)
            {
                EXPECT_EQ(parameter.getText(readPosition, 0), shown)
                    << parameter.getParameterID() << ": \"" << shown << "\" does not read back to itself";
            }
        }
    }
}
} // namespace test
