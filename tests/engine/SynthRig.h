#pragma once

#include "engine/MidiCCReceiver.h"
#include "engine/SynthSound.h"
#include "engine/SynthVoice.h"
#include "engine/Synthesiser.h"
#include "engine/XModdedProcessor.h"
#include "parameters/AudioThread.h"
#include "parameters/MacroManager.h"
#include "processor/ParameterLayoutTestHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <thread>

namespace test
{
/** An effect stage that only counts the notes its modulators are told about. */
class CountingStage : public XModdedProcessor
{
public:
    using XModdedProcessor::XModdedProcessor;
    void noteOnAllModulators(int, float) override { ++noteOns; }
    void noteOffAllModulators() override { ++noteOffs; }
    int noteOns = 0;
    int noteOffs = 0;
};

/** Stands in for the MIDI controller manager: counts what it is handed. */
class CountingCCReceiver : public MidiCCReceiver
{
public:
    bool isLearning() const override { return learning; }
    void dispatchMidiCC(int, int controller, int) override
    {
        ++dispatched;
        lastController = controller;
    }
    bool learning = false;
    int dispatched = 0;
    int lastController = -1;
};

/** Counts the host's notifications of one parameter. */
class HostWatcher : public juce::AudioProcessorListener
{
public:
    explicit HostWatcher(int index)
        : parameterIndex(index)
    {
    }
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float) override
    {
        if (index == parameterIndex)
            ++changes;
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    int parameterIndex;
    int changes = 0;
};

/**
    The synthesiser as the processor builds and prepares it: the instrument's parameter tree, sixteen voices
    and the sound, one global stage, a controller receiver, the "user" settings tree, prepared at 48 kHz and
    rendered once so that every parameter has been delivered. Blocks are rendered as the audio thread does.
*/
class SynthRig
{
public:
    static constexpr int numVoices = 16;
    static constexpr int blockSize = 64;
    static constexpr double sampleRate = 48000.0;

    SynthRig()
    {
        macros = std::make_unique<MacroManager>(*host.tree);
        buses = std::make_unique<AudioProcessorBase::SignalBuses>();
        synth = std::make_unique<Synthesiser>(*host.tree, 44100.0f, host.timeUnit, *macros);
        for (int i = 0; i < numVoices; ++i)
            synth->addVoice(new SynthVoice(i, *buses, *host.tree, 48000.0f, host.timeUnit, *macros,
                                           synth->getLastAllocatedVoice()));
        synth->addSound(new SynthSound());
        stage = std::make_unique<CountingStage>(*host.tree, 44100.0f, host.timeUnit, *macros, nullptr);
        settings.addListener(synth.get());

        holdWatcher = std::make_unique<HostWatcher>(host.parameter(ParamIDs::Hold).getParameterIndex());
        host.processor.addListener(holdWatcher.get());

        // Preparation, twice, as hosts do.
        for (int i = 0; i < 2; ++i)
        {
            synth->addGlobalStage(stage.get());
            synth->setMidiCCManager(&ccReceiver);
            synth->initVoices();
            synth->setCurrentPlaybackSampleRate(sampleRate);
            synth->setSampleRate(static_cast<float>(sampleRate));
        }
        buffer.setSize(2, blockSize);
        render();
    }

    ~SynthRig()
    {
        host.processor.removeListener(holdWatcher.get());
        settings.removeListener(synth.get());
    }

    /** One block, with the events of midi, on the audio thread. */
    void render(const juce::MidiBuffer& midi = {})
    {
        const AudioThread::Scope audio;
        buffer.clear();
        synth->renderNextBlock(buffer, midi, 0, blockSize);
    }

    /** One block that starts with the message. */
    void play(const juce::MidiMessage& message)
    {
        juce::MidiBuffer midi;
        midi.addEvent(message, 0);
        render(midi);
    }

    /** Sets a host parameter to a real value on the message thread, as the editor does. */
    void set(const juce::String& id, float value)
    {
        auto& p = host.parameter(id);
        p.setValueNotifyingHost(p.convertTo0to1(value));
    }

    /** Sets a host parameter from a thread that is neither the message thread nor the audio thread. */
    void setFromOtherThread(const juce::String& id, float value)
    {
        std::thread other([&] { set(id, value); });
        other.join();
    }

    float get(const juce::String& id)
    {
        return host.parameter(id).convertFrom0to1(host.parameter(id).getValue());
    }

    SynthVoice& voice(int index) { return *dynamic_cast<SynthVoice*>(synth->getVoice(index)); }

    int indexOf(const juce::SynthesiserVoice* v)
    {
        for (int i = 0; i < numVoices; ++i)
            if (synth->getVoice(i) == v)
                return i;
        return -1;
    }

    ParameterLayoutHost host;
    std::unique_ptr<MacroManager> macros;
    std::unique_ptr<AudioProcessorBase::SignalBuses> buses;
    std::unique_ptr<Synthesiser> synth;
    std::unique_ptr<CountingStage> stage;
    CountingCCReceiver ccReceiver;
    juce::ValueTree settings{"user"};
    std::unique_ptr<HostWatcher> holdWatcher;
    juce::AudioBuffer<float> buffer;
};
} // namespace test
