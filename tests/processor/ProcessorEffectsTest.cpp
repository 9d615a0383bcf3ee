#include "ProcessorRig.h"
#include "engine/SignalAnalysis.h"
#include "engine/SynthVoice.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A short note through the instrument, then its silence: the effects run after the voices, so a delay echo
// outlives the voice that played it. (The test folders hold no factory patch: the oscillator and the VCA are
// opened here.)
TEST(ProcessorEffects, TheDelayEchoesANoteAfterItsVoiceHasFallenSilent)
{
    test::ProcessorFolders folders;
    for (bool delayOn : {true, false})
    {
        SCOPED_TRACE(delayOn);
        Zorvan3AudioProcessor processor;
        test::FakePlayHead head;
        processor.setPlayHead(&head);
        processor.prepareToPlay(48000.0, 512);
        test::setNormalised(processor, "VCO1Amp", 1.0f);
        test::setNormalised(processor, "VCAModAmount", 1.0f);
        for (const auto* release : {"ARRelease", "ADSRRelease"})
            test::setNormalised(processor, release, 0.0f);
        test::setNormalised(processor, "ReverbState", 0.0f);
        test::setNormalised(processor, "DelayState", delayOn ? 1.0f : 0.0f);
        test::setNormalised(processor, "DelayFeedback", 0.9f);
        test::setNormalised(processor, "DelayAmount", 1.0f);
        for (const auto* time : {"DelayTimeL", "DelayTimeR"})
            test::setNormalised(processor, time, 1.0f); // two beats
        test::setNormalised(processor, "DistState", 1.0f);

        std::vector<float> out;
        for (int block = 0; block < 400; ++block)
        {
            juce::MidiBuffer midi;
            if (block == 2)
                midi.addEvent(juce::MidiMessage::noteOn(1, 60, 1.0f), 0);
            if (block == 6)
                midi.addEvent(juce::MidiMessage::noteOff(1, 60), 0);
            juce::AudioBuffer<float> buffer(2, 512);
            test::processBlock(processor, buffer, midi);
            const float* left = buffer.getReadPointer(0);
            out.insert(out.end(), left, left + 512);
        }
        const bool finite = measure::allFinite(out);
        bool voiceActive = false;
        for (const auto* voice : processor.getSynthesiser().getVoiceList())
            voiceActive = voiceActive || voice->isVoiceActive();
        processor.setPlayHead(nullptr);

        ASSERT_TRUE(finite);
        ASSERT_FALSE(voiceActive);
        EXPECT_GT(measure::rms(out, 2 * 512, 40 * 512), 1.0e-3);
        // The last 0.5 s: an echo still sounding, or nothing at all.
        const double tail = measure::rms(out, out.size() - 24000, out.size());
        if (delayOn)
            EXPECT_GT(tail, 1.0e-4);
        else
            EXPECT_LT(tail, 1.0e-6);
    }
}
} // namespace
