#pragma once

#include "parameters/EditHistory.h"
#include "parameters/ParameterIDs.h"
#include "parameters/TimeUnit.h"
#include "processor/ParameterLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace test
{
// A processor with nothing but the parameter tree built from the instrument's layout, wired to a time unit,
// an undo manager and a stand-in for the processor's "DontTrackHostTempo" handle.
class ParameterLayoutHost
{
public:
    ParameterLayoutHost()
    {
        Zorvan3ParameterLayout::Context context;
        context.timeUnit = &timeUnit;
        context.undoManager = &undoManager;
        context.timeDisplaySwitch = [this] { return timeDisplaySwitch; };
        context.lfoSyncValue = [this] { return tree->getRawParameterValue(ParamIDs::LFOSync)->load(); };
        // As the processor's: a tree without an undo manager, whose edits go through the history.
        tree = std::make_unique<juce::AudioProcessorValueTreeState>(processor, nullptr, "parameter_data",
                                                                    Zorvan3ParameterLayout::create(context));
        undoManager.watch(*tree);
    }

    juce::RangedAudioParameter& parameter(const juce::String& id) const
    {
        auto* p = tree->getParameter(id);
        if (p == nullptr)
            throw std::runtime_error(("no parameter " + id).toStdString());
        return *p;
    }

    // Stand-in for the processor's handle of "DontTrackHostTempo" (not 0: delay times in seconds).
    float timeDisplaySwitch = 0.0f;
    qelt::TimeUnit timeUnit;

    class BareProcessor : public juce::AudioProcessor
    {
    public:
        const juce::String getName() const override { return "layout"; }
        void prepareToPlay(double, int) override {}
        void releaseResources() override {}
        using juce::AudioProcessor::processBlock;
        void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        double getTailLengthSeconds() const override { return 0.0; }
        bool acceptsMidi() const override { return true; }
        bool producesMidi() const override { return true; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram(int) override {}
        const juce::String getProgramName(int) override { return {}; }
        void changeProgramName(int, const juce::String&) override {}
        void getStateInformation(juce::MemoryBlock&) override {}
        void setStateInformation(const void*, int) override {}
    };

    BareProcessor processor;
    std::unique_ptr<juce::AudioProcessorValueTreeState> tree;
    // Declared after the tree, as the processor's: it stops watching the tree before the tree goes.
    EditHistory undoManager;
};
} // namespace test
