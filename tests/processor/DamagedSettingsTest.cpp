#include "ProcessorRig.h"
#include "parameters/AudioThread.h"
#include "parameters/ParameterIDs.h"

#include <gtest/gtest.h>

#include <limits>

// A settings file may hold any number where a whole number belongs: a damaged file, or one edited by hand.
// Numbers beyond every setting and controller, and values that are no numbers, neither break the instance
// nor reach a controller mapping; the rest of the file still applies. (Under the sanitized suite any
// undefined conversion would stop the test.)
namespace
{
using P = Zorvan3AudioProcessor;
using M = MidiCCManager;

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

juce::ValueTree mappingWithAnyValue(const juce::String& parameterID, const juce::var& controller)
{
    juce::ValueTree child(M::MAPPING);
    child.setProperty(M::id, parameterID, nullptr);
    child.setProperty(M::cc, controller, nullptr);
    return child;
}

TEST(DamagedSettings, NumbersBeyondEverySettingAndControllerAreHarmless)
{
    const struct
    {
        juce::var subBlockSetting;
        int expectedSubBlock;
    } cases[] = {{1.0e300, 64}, {-1.0e300, 8}, {notANumber, 32}, {2.0, 32}};

    for (const auto& c : cases)
    {
        test::ProcessorFolders folders;
        juce::ValueTree user(P::user);
        user.setProperty(P::subBlockProcessingSize, c.subBlockSetting, nullptr);
        user.setProperty(P::distortionOversamplingFactor, notANumber, nullptr);
        user.setProperty(P::activeMidiChannel, -1.0e12, nullptr);
        user.setProperty(P::modWheelSensitivity, 1.0e300, nullptr);

        juce::ValueTree learnt(M::MIDICC);
        learnt.setProperty(M::param, "VCFFreq", nullptr);
        learnt.appendChild(mappingWithAnyValue("VCFFreq", notANumber), nullptr);
        learnt.appendChild(mappingWithAnyValue("VCFResonance", 1.0e300), nullptr);
        learnt.appendChild(mappingWithAnyValue("ReverbMix", -1.0e300), nullptr);
        learnt.appendChild(mappingWithAnyValue("OutputAmp", 74.0), nullptr);
        folders.writeProps({user, learnt});

        P processor;
        processor.prepareToPlay(48000.0, 256);
        EXPECT_EQ(processor.getEffectSubBlockSize(), c.expectedSubBlock) << c.subBlockSetting.toString();

        const auto before = [&](const char* id) { return test::normalised(processor, id); };
        const float cutoff = before("VCFFreq"), resonance = before("VCFResonance"), mix = before("ReverbMix");
        {
            const AudioThread::Scope audio;
            for (int controller = 0; controller < 128; ++controller)
                processor.getMidiCCManager().dispatchMidiCC(1, controller, controller == 74 ? 0 : 127);
        }
        EXPECT_EQ(test::normalised(processor, "VCFFreq"), cutoff);
        EXPECT_EQ(test::normalised(processor, "VCFResonance"), resonance);
        EXPECT_EQ(test::normalised(processor, "ReverbMix"), mix);
        EXPECT_EQ(test::normalised(processor, "OutputAmp"), 0.0f) << "a whole controller number stored as a "
                                                                     "double still maps";

        // The instance plays.
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::noteOn(1, 60, 1.0f), 0);
        juce::AudioBuffer<float> buffer(2, 256);
        processor.processBlock(buffer, midi);
    }
}
} // namespace
