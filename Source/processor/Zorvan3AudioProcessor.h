#pragma once

#include "processor/TimeUnit.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The instrument as the host sees it: one stereo output bus "Output", MIDI in and out, no audio input.
class Zorvan3AudioProcessor : public juce::AudioProcessor
{
public:
    Zorvan3AudioProcessor();
    ~Zorvan3AudioProcessor() override;

    void prepareToPlay(double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    using juce::AudioProcessor::processBlock;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    const juce::String getName() const override { return "Zorvan3"; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    // Patches are chosen by MIDI program changes and the browser, not through the host's program list.
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}

    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    juce::AudioProcessorValueTreeState& getParameterTree() { return parameterTree; }
    qelt::TimeUnit& getTimeUnit() { return timeUnit; }

private:
    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    qelt::TimeUnit timeUnit;
    // Declared after the tree on purpose: the tree only keeps its address.
    juce::AudioProcessorValueTreeState parameterTree;
    juce::UndoManager undoManager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Zorvan3AudioProcessor)
};
