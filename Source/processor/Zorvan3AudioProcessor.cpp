#include "processor/Zorvan3AudioProcessor.h"

#include "gui/editor/Zorvan3AudioProcessorEditor.h"

Zorvan3AudioProcessor::Zorvan3AudioProcessor()
    : juce::AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true))
{
}

Zorvan3AudioProcessor::~Zorvan3AudioProcessor() = default;

void Zorvan3AudioProcessor::prepareToPlay(double, int) {}

void Zorvan3AudioProcessor::releaseResources() {}

bool Zorvan3AudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto& out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
}

void Zorvan3AudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
}

juce::AudioProcessorEditor* Zorvan3AudioProcessor::createEditor()
{
    return new Zorvan3AudioProcessorEditor(*this);
}

void Zorvan3AudioProcessor::getStateInformation(juce::MemoryBlock&) {}

void Zorvan3AudioProcessor::setStateInformation(const void*, int) {}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new Zorvan3AudioProcessor();
}
