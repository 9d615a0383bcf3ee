/*
 * Checks what the processor tells a host that asks about it: its name, MIDI and editor flags, its
 * single program, its buses and the layouts it accepts. The fixture gives each test a new
 * processor inside temporary folders, and no block is rendered. The program name is the one answer
 * here that follows state, so its test changes the current patch and asks again.
 */
#include "ProcessorRig.h"
#include "processor/Zorvan3AudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
using Layout = juce::AudioProcessor::BusesLayout;

// A disabled set, which is the default for the input, adds no input bus. The output set is added
// even when disabled, so a layout with one disabled output can be asked about.
Layout outputOnly(const juce::AudioChannelSet& out, const juce::AudioChannelSet& in = {})
{
    Layout layout;
    layout.outputBuses.add(out);
    if (!in.isDisabled())
        layout.inputBuses.add(in);
    return layout;
}

// The processor reads and writes the settings file and loads the default patch: never the real ones.
class ProcessorHostAnswers : public ::testing::Test
{
protected:
    // Must stay declared before the processor: members are built in order and destroyed in
    // reverse, so the redirected folders are in place for the processor's constructor and its
    // destructor.
    test::ProcessorFolders folders;
    Zorvan3AudioProcessor processor;
};

TEST_F(ProcessorHostAnswers, FixedAnswers)
{
    EXPECT_EQ(processor.getName(), "Zorvan3");
    EXPECT_TRUE(processor.acceptsMidi());
    EXPECT_TRUE(processor.producesMidi());
    EXPECT_FALSE(processor.isMidiEffect());
    EXPECT_EQ(processor.getLatencySamples(), 0);
    EXPECT_TRUE(processor.hasEditor());
    EXPECT_EQ(processor.getNumPrograms(), 1);
    // Index 5 lies outside the single program, and the current index must still read 0.
    processor.setCurrentProgram(5);
    EXPECT_EQ(processor.getCurrentProgram(), 0);
}

// Hosts and validators list the one program by name: the current patch's, else the instrument's.
TEST_F(ProcessorHostAnswers, TheProgramIsNamedAfterTheCurrentPatch)
{
    EXPECT_EQ(processor.getProgramName(0), "Zorvan 3 Vovidavur");

    const auto other = folders.root.get().getChildFile("Other.xml");
    test::writePatchFile(other, "Glass Organ", {{"VCFFreq", 0.5f}});
    processor.getZorvanPatchManager().loadPatchFile(other.getFullPathName());
    EXPECT_EQ(processor.getProgramName(0), "Glass Organ");

    // The type is taken up by the next processor constructed, and built this way it loads no
    // patch. It goes back to undefined straight after, so that later processors are built as
    // usual.
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_AAX);
    Zorvan3AudioProcessor withoutPatch;
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
    ASSERT_FALSE(withoutPatch.getZorvanPatchManager().currentPatch.isValid());
    EXPECT_EQ(withoutPatch.getProgramName(0), "Zorvan3");
}

TEST_F(ProcessorHostAnswers, OneStereoOutputNamedOutputAndNoInput)
{
    EXPECT_EQ(processor.getBusCount(true), 0);
    ASSERT_EQ(processor.getBusCount(false), 1);
    EXPECT_EQ(processor.getBus(false, 0)->getName(), "Output");
    EXPECT_EQ(processor.getTotalNumOutputChannels(), 2);
}

TEST_F(ProcessorHostAnswers, AcceptsMonoOrStereoOutputWhateverTheInputs)
{
    const struct
    {
        juce::AudioChannelSet out, in;
        bool accepted;
    } cases[] = {
        {juce::AudioChannelSet::stereo(), {}, true},
        {juce::AudioChannelSet::mono(), {}, true},
        {juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), true},
        {juce::AudioChannelSet::create5point1(), {}, false},
        {juce::AudioChannelSet::quadraphonic(), juce::AudioChannelSet::mono(), false},
        {juce::AudioChannelSet::disabled(), {}, false},
    };
    // Only the output decides: stereo passes with and without a stereo input, while quadraphonic
    // fails although its mono input is harmless.
    for (const auto& c : cases)
        EXPECT_EQ(processor.isBusesLayoutSupported(outputOnly(c.out, c.in)), c.accepted)
            << c.out.getDescription() << " / " << c.in.getDescription();
}
} // namespace
