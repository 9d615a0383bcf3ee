#pragma once

#include "engine/AudioProcessorBase.h"
#include "engine/LfoOscillator.h"
#include "engine/ModulationMapper.h"
#include "engine/TK_Synthesiser_Base.h"
#include "parameters/RampedParameter.h"
#include "parameters/StaticParameter.h"
#include "parameters/TimeUnit.h"

#include <atomic>
#include <cstdint>
#include <vector>

class MidiCCReceiver;
class XModdedProcessor;

/**
    The instrument's synthesiser: voice allocation by keyboard mode (see TK_Synthesiser_Base) plus the MIDI
    dispatch, the MIDI-channel filter, the hold latch ("Hold", also controller 64), the note-on and note-off
    notification of the effect and output stages' modulators, the performance (PPC) LFO that moves the pitch
    of every voice, aftertouch routing and the "Vintage" amount of all voices.

    Its parameters reach it once per rendered MIDI sub-block, on the audio thread. Changes of "KeyboardMode",
    "Polyphony" and "Hold" made on any other thread are never applied there: they wait for the next render,
    so voices and shared buffers are only ever touched by the audio thread. Only controller 64 and host
    automation sent inside the audio callback act at once. A new "activeMidiChannel" setting releases every
    voice at the next render.
*/
class Synthesiser : public TK_Synthesiser_Base,
                    public AudioProcessorBase,
                    public juce::ValueTree::Listener,
                    public qelt::TimeUnit::Listener
{
public:
    Synthesiser(juce::AudioProcessorValueTreeState& tree, float sampleRate, qelt::TimeUnit& timeUnit,
                MacroManager& macroManager);
    ~Synthesiser() override;

    /** The delay, reverb, distortion and output stages, whose modulators follow every note. Each stage is
        kept once, however often it is added. Called while audio is stopped. */
    void addGlobalStage(XModdedProcessor* stage);
    const std::vector<XModdedProcessor*>& getGlobalStages() const noexcept { return globalStages; }

    /** Where controllers other than 64 go. Called while audio is stopped. */
    void setMidiCCManager(MidiCCReceiver* manager) noexcept { midiCCManager = manager; }

    /** Called while audio is stopped, after the framework's setCurrentPlaybackSampleRate. */
    void setSampleRate(float rate) override;

    /** Delivers every bound handle once, then moves the PPC LFO on by numSamples and hands its pitch to
        every voice. */
    void updateParameters(int numSamples) override;

    void handlePitchWheel(int midiChannel, int wheelValue) override;
    /** 64 switches "Hold"; the channel-mode controllers 120 to 127 act as MIDI defines them (all sound off,
        reset controllers, all notes off); the others go to the controller manager. */
    void handleController(int midiChannel, int controllerNumber, int controllerValue) override;

    /** The PPC LFO's rate is in beats: a new tempo gives it a new period. Audio thread. */
    void tempoChanged(float bpm) override;

    /** Listens to the settings tree "user" for "activeMidiChannel" (0: every channel, 1..16: that one). */
    void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property) override;

    /** Audio thread, before a block's MIDI: every voice takes the patch loaded since the last block. */
    void takePatchChanges() noexcept;

    /** A host's restart: voices, performance LFO and aftertouch as built (see startVoicesAfresh); the
        parameters keep their values. */
    void startAfresh();

    int getActiveMidiChannel() const noexcept { return activeMidiChannel.load(); }
    const LfoOscillator& getPpcLfo() const noexcept { return ppcLfo; }

    static inline const juce::Identifier activeMidiChannelID{"activeMidiChannel"};

protected:
    void handleMidiEvent(const juce::MidiMessage& m) override;
    using TK_Synthesiser_Base::renderVoices;
    void renderVoices(juce::AudioBuffer<float>& buffer, int startSample, int numSamples) override;

private:
    void handleHoldNoteEvent(const juce::MidiMessage& m);
    void notifyStagesNoteOn(int note, float velocity);
    void notifyStagesNoteOff();
    void applyVoiceMode(int mode);
    void releaseHeldVoices(float holdValue);
    void setVintageAmount(float v);
    void stepPpcLfo(int numSamples);
    void releaseAllVoices();
    void wakeVoices();
    void endAllNotes();
    void resetControllers(int midiChannel);
    void setHold(bool on);
    void updatePpcLfoPeriod();

    qelt::TimeUnit& timeUnit;
    MidiCCReceiver* midiCCManager = nullptr;
    ModulationMapper aftertouchMapper;

    LfoOscillator ppcLfo;
    RampedParameter ppcLfoDepth;
    RampedParameter ppcLfoRate;
    float ppcLfoRateBeats = 1.0f;
    float aftertouchAmount = 0.0f;
    float aftertouchDepth = 0.0f;
    // What every voice was last handed by stepPpcLfo, and how many voices there were (-1: none handed yet).
    int handedPpcLfoVoices = -1;
    std::uint32_t handedPpcLfoBits = 0;
    int handedPpcLfoWord = 0;

    StaticParameter keyboardModeParameter;
    StaticParameter polyphonyParameter;
    StaticParameter holdParameter;
    RampedParameter vintageParameter;

    std::vector<XModdedProcessor*> globalStages;
    std::atomic<bool> resetAllVoicesRequested{false};
    std::atomic<int> activeMidiChannel{0};

    juce::AudioProcessorParameter* holdHostParameter = nullptr;
    juce::AudioProcessorParameter* bendHostParameter = nullptr;

    JUCE_DECLARE_NON_COPYABLE(Synthesiser)
};
