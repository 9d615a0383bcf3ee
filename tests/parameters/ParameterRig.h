#pragma once

#include "engine/AudioProcessorBase.h"
#include "parameters/MacroManager.h"
#include "parameters/TK_MacroProcessorParameter.h"
#include "parameters/TK_ProcessorParameterFloat.h"
#include "parameters/TK_ProcessorParameterInt.h"
#include "processor/TK_ProcessorParameterBool.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace test
{
/** A bare processor that only owns a parameter tree, for tests of code that binds to host parameters. */
class TreeProcessor : public juce::AudioProcessor
{
public:
    TreeProcessor() = default;

    using juce::AudioProcessor::processBlock;
    const juce::String getName() const override { return "TreeProcessor"; }
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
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

/** A processing object whose handles the tests bind from outside. */
class TestOwner : public AudioProcessorBase
{
public:
    using AudioProcessorBase::AudioProcessorBase;
};

/**
    A small parameter tree with one parameter of each kind the handles meet, the four macros, an undo manager
    and the macro manager:
      "level"  float 0..1, continuous          "cutoff" float 16..16000, continuous
      "coarse" int -24..24                      "semis"  float -12..12 in whole steps
      "state"  bool                             "macro1".."macro4"
*/
class ParameterRig
{
public:
    ParameterRig()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add(std::make_unique<TK_ProcessorParameterFloat>(
            "level", "Level", juce::NormalisableRange<float>(0.0f, 1.0f), 0.0f, juce::String(), generic,
            nullptr, nullptr));
        layout.add(std::make_unique<TK_ProcessorParameterFloat>(
            "cutoff", "Cutoff", juce::NormalisableRange<float>(16.0f, 16000.0f), 16.0f, juce::String(),
            generic, nullptr, nullptr));
        layout.add(std::make_unique<TK_ProcessorParameterInt>("coarse", "Coarse", -24, 24, 0, juce::String(),
                                                              nullptr, nullptr));
        layout.add(std::make_unique<TK_ProcessorParameterFloat>(
            "semis", "Semis", juce::NormalisableRange<float>(-12.0f, 12.0f, 1.0f), 0.0f, juce::String(),
            generic, nullptr, nullptr));
        layout.add(std::make_unique<TK_ProcessorParameterBool>("state", "State", false, juce::String(),
                                                               nullptr, nullptr));
        for (int i = 1; i <= 4; ++i)
            layout.add(std::make_unique<TK_MacroProcessorParameter>(
                "macro" + juce::String(i), "Macro " + juce::String(i),
                juce::NormalisableRange<float>(0.0f, 1.0f), 0.0f, &undoManager));

        tree = std::make_unique<juce::AudioProcessorValueTreeState>(processor, &undoManager, "parameter_data",
                                                                    std::move(layout));
        macros = std::make_unique<MacroManager>(*tree);
    }

    juce::RangedAudioParameter& param(const juce::String& id) { return *tree->getParameter(id); }

    TK_ProcessorParameterBase& lockable(const juce::String& id)
    {
        return *dynamic_cast<TK_ProcessorParameterBase*>(tree->getParameter(id));
    }

    TK_MacroProcessorParameter& macro(int index) { return *macros->getMacro(index); }

    /** A new processing object on this tree, at the given rate. */
    std::unique_ptr<TestOwner> makeOwner(float sampleRate = 48000.0f)
    {
        return std::make_unique<TestOwner>(*tree, sampleRate, *macros, nullptr);
    }

    /** Sets a host parameter the way the host and the editor do: value, then listeners. */
    void set(const juce::String& id, float normalised) { param(id).setValueNotifyingHost(normalised); }

    TreeProcessor processor;
    juce::UndoManager undoManager;
    std::unique_ptr<juce::AudioProcessorValueTreeState> tree;
    std::unique_ptr<MacroManager> macros;

private:
    static constexpr auto generic = juce::AudioProcessorParameter::genericParameter;
};
} // namespace test
