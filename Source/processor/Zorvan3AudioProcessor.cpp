#include "processor/Zorvan3AudioProcessor.h"

#include "gui/editor/Zorvan3AudioProcessorEditor.h"
#include "processor/AudioThread.h"
#include "processor/ParameterIDs.h"
#include "processor/ParameterLayout.h"

Zorvan3AudioProcessor::Zorvan3AudioProcessor()
    : juce::AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true))
    , parameterTree(*this, &undoManager, "parameter_data", createParameterLayout())
{
    undoManager.clearUndoHistory();
}

juce::AudioProcessorValueTreeState::ParameterLayout Zorvan3AudioProcessor::createParameterLayout()
{
    Zorvan3ParameterLayout::Context context;
    context.timeUnit = &timeUnit;
    context.undoManager = &undoManager;
    context.timeDisplaySwitch = [this]
    {
        const auto* value = parameterTree.getRawParameterValue(ParamIDs::DontTrackHostTempo);
        return value != nullptr ? value->load() : 0.0f;
    };
    context.lfoSyncValue = [this]
    {
        const auto* value = parameterTree.getRawParameterValue(ParamIDs::LFOSync);
        return value != nullptr ? value->load() : 0.0f;
    };
    return Zorvan3ParameterLayout::create(context);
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
    const AudioThread::Scope audioThread;
    const juce::ScopedNoDenormals noDenormals;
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
