#include "AllocationGuard.h"
#include "engine/SynthRig.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using test::SynthRig;

// A block's worth of MIDI: events spread over the block, one every `spacing` samples.
juce::MidiBuffer spread(const std::vector<juce::MidiMessage>& messages, int spacing = 3)
{
    juce::MidiBuffer midi;
    int position = 0;
    for (const auto& m : messages)
    {
        midi.addEvent(m, std::min(position, SynthRig::blockSize - 1));
        position += spacing;
    }
    return midi;
}

std::vector<juce::MidiMessage> notesOn(int first, int last, int velocity = 100)
{
    std::vector<juce::MidiMessage> messages;
    for (int key = first; key <= last; ++key)
        messages.push_back(juce::MidiMessage::noteOn(1, key, static_cast<juce::uint8>(velocity)));
    return messages;
}

std::vector<juce::MidiMessage> notesOff(int first, int last)
{
    std::vector<juce::MidiMessage> messages;
    for (int key = first; key <= last; ++key)
        messages.push_back(juce::MidiMessage::noteOff(1, key));
    return messages;
}

// Renders the blocks inside an allocation guard and returns the allocations counted.
std::int64_t renderGuarded(SynthRig& rig, const std::vector<juce::MidiBuffer>& blocks)
{
    std::int64_t allocations = 0;
    for (const auto& midi : blocks)
    {
        test::AllocationGuard guard;
        rig.render(midi);
        allocations += guard.getCount();
    }
    return allocations;
}

TEST(SynthesiserAllocation, NoteHandlingAllocatesNothingInAnyMode)
{
    SynthRig rig;
    std::int64_t allocations = 0;

    // Poly with four voices: every note past the fourth steals, repeated keys retrigger their voice.
    rig.set(ParamIDs::KeyboardMode, 3.0f);
    rig.set(ParamIDs::Polyphony, 4.0f);
    rig.render();
    std::vector<juce::MidiBuffer> poly;
    poly.push_back(spread(notesOn(48, 67), 2));
    poly.push_back(spread(
        {juce::MidiMessage::noteOn(1, 60, 0.5f), juce::MidiMessage::noteOn(1, 67, 0.9f),
         juce::MidiMessage::aftertouchChange(1, 67, 90), juce::MidiMessage::channelPressureChange(1, 40),
         juce::MidiMessage::pitchWheel(1, 12000), juce::MidiMessage::controllerEvent(1, 1, 64),
         juce::MidiMessage::controllerEvent(1, 64, 127)}));
    poly.push_back(spread(notesOff(48, 67), 2));
    poly.push_back(spread(notesOn(60, 63)));
    poly.push_back(spread({juce::MidiMessage::controllerEvent(1, 64, 0)}));
    poly.push_back(spread(notesOff(60, 63)));
    allocations += renderGuarded(rig, poly);
    EXPECT_EQ(allocations, 0) << "poly";

    // The mono modes: fall-backs through a long list of held keys, more presses than the list holds.
    for (float mode : {0.0f, 1.0f, 2.0f})
    {
        rig.set(ParamIDs::KeyboardMode, mode);
        rig.render();
        std::vector<juce::MidiBuffer> mono;
        for (int round = 0; round < 8; ++round)
            mono.push_back(spread(notesOn(40, 60), 2));
        mono.push_back(spread(notesOff(50, 60)));
        mono.push_back(spread({juce::MidiMessage::controllerEvent(1, 64, 100)}));
        mono.push_back(spread(notesOn(70, 80)));
        mono.push_back(spread(notesOff(40, 80), 1));
        mono.push_back(spread({juce::MidiMessage::controllerEvent(1, 64, 0)}));
        mono.push_back(spread(notesOff(40, 80), 1));
        const auto counted = renderGuarded(rig, mono);
        EXPECT_EQ(counted, 0) << "mode " << mode;
        EXPECT_LE(rig.synth->getHeldNotes().size(), HeldNoteList::capacity);
    }

    // A channel change releases everything at the next block.
    rig.settings.setProperty(Synthesiser::activeMidiChannelID, 2, nullptr);
    EXPECT_EQ(renderGuarded(rig, {spread(notesOn(60, 64)), spread(notesOn(60, 64))}), 0);
}

TEST(SynthesiserAllocation, StealingAllocatesNothing)
{
    SynthRig rig;
    rig.set(ParamIDs::KeyboardMode, 3.0f);
    rig.set(ParamIDs::Polyphony, 16.0f);
    rig.render();
    // Sixteen keys held, then every further key steals a voice.
    std::vector<juce::MidiBuffer> blocks{spread(notesOn(30, 45), 2)};
    for (int round = 0; round < 4; ++round)
        blocks.push_back(spread(notesOn(50 + round * 10, 59 + round * 10), 2));
    EXPECT_EQ(renderGuarded(rig, blocks), 0);

    int sounding = 0;
    for (int v = 0; v < SynthRig::numVoices; ++v)
        sounding += rig.voice(v).isVoiceActive() ? 1 : 0;
    EXPECT_EQ(sounding, SynthRig::numVoices);
    // The lowest and the highest keys kept their voices all along.
    bool lowest = false, highest = false;
    for (int v = 0; v < SynthRig::numVoices; ++v)
    {
        lowest = lowest || rig.voice(v).getCurrentlyPlayingNote() == 30;
        highest = highest || rig.voice(v).getCurrentlyPlayingNote() == 89;
    }
    EXPECT_TRUE(lowest);
    EXPECT_TRUE(highest);
}
} // namespace
