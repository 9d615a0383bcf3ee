#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <thread>

namespace test
{
/** A program change in one block of an audio thread's (a thread of its own, joined before the call returns).
 */
inline void programChangeInABlock(juce::AudioProcessor& processor, int program)
{
    std::thread(
        [&processor, program]
        {
            juce::AudioBuffer<float> buffer(2, 64);
            juce::MidiBuffer midi;
            midi.addEvent(juce::MidiMessage::programChange(1, program), 0);
            processor.processBlock(buffer, midi);
        })
        .join();
}
} // namespace test
