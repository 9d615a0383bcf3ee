#pragma once

#include "engine/GeneratorStage.h"
#include "engine/Keyboard.h"
#include "engine/ModulationMapper.h"
#include "engine/TK_Value.h"
#include "engine/VintageMod.h"
#include "engine/XModdedProcessor.h"
#include "engine/dsp/ExpGlide.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

/**
    The control engine of one voice: its keyboard, its mode flags, the keys its oscillators follow, its
    envelope gate requests, its analogue variation and its performance mappers.

    This is the note-handling core of the voice. The sound stages (oscillators with their parameters,
    sample-and-hold, mixer and filter, envelopes and LFO), the portamento, bend, octave and pan handles and
    the mappers' destinations are built on top of it; until then a voice renders silence, opens its gate on
    a retriggering key and falls idle as soon as its keys are up and its gate is closed.

    The synthesiser allocates, starts and stops it through its SynthVoice. Everything runs on the audio
    thread except patchChanged, which only sets two atomic flags.
*/
class ZorvanVoice : public XModdedProcessor
{
public:
    using LastAllocatedVoice = TK_Value<juce::SynthesiserVoice*>;

    static constexpr float wordsPerKey = 5461.3335f;

    ZorvanVoice(int voiceIndex, SignalBuses& buses, juce::AudioProcessorValueTreeState& tree,
                float sampleRate, qelt::TimeUnit& timeUnit, MacroManager& macroManager,
                LastAllocatedVoice& lastAllocatedVoice);
    ~ZorvanVoice() override;

    /** The framework voice that holds this one; set once by it. */
    void setOwner(juce::SynthesiserVoice* ownerVoice) noexcept { owner = ownerVoice; }

    //==============================================================================
    // Note handling

    /** A note starts on this voice: key and velocity (0..2, twice the MIDI fraction). */
    void noteOn(int key, float velocity);
    void noteOnAllModulators(int key, float velocity) override { noteOn(key, velocity); }

    /** Follows the keyboard's change flag: 1 opens the gate (when retrigger), 2 closes it; the oscillators'
        keys follow in both cases. */
    void applyKeyboardChange(bool retrigger);

    /** Points the oscillators' glides at the keyboard's lowest and highest keys. */
    void retargetGlides();

    /** A key is released while other keys may still be held ("Legato" and "Duo", and every held-key release
        under Hold): the key leaves the keyboard; the envelopes follow unless Hold is on. */
    void releaseToHeldKey(int key);

    /** Releases everything: keyboard cleared, gate closed, modulators released, no current key. */
    void releaseVoice();

    /** Silences the voice at once: keyboard cleared, inactive, modulators stopped. */
    void resetVoice();

    /** Clears what the voice leaves in its signal state (used when a polyphony change drops it). */
    void clearVoiceState();

    /** Renders n samples (silence for now), runs the idle test and writes left and right. */
    void renderVoiceBlock(int n, float* left, float* right);

    /** The performance LFO: value in octaves and the same as a pitch word, once per sub-block. */
    void setPpcLfo(float valueOctaves, int pitchWord) { generator.setPpcLfo(valueOctaves, pitchWord); }

    void requestGateOn() noexcept;
    void requestGateOff() noexcept;
    /** The stages' modulators take the note-off; the stages come with the voice's sound. */
    void noteOffStageModulators() {}

    //==============================================================================
    void patchChanged(TKJuce_UniversalPatchManager&) override;
    void setSampleRate(float newSampleRate) override;

    bool isHoldOn() const noexcept;

    //==============================================================================
    // State the synthesiser reads and writes

    struct GateRequests
    {
        int onCount = 0;   // gate-on requests since construction
        int offCount = 0;  // gate-off requests since construction
        bool open = false; // the later request was a gate-on
    };

    const int voiceIndex;
    bool reused = false;
    bool active = false;
    Keyboard keyboard;
    bool legato = false;
    bool poly = true;
    bool notDuo = false;
    int duoSetting = 0;
    VintageMod vintage;
    GeneratorStage generator;
    dsp::ExpGlide glide1, glide2;
    ModulationMapper aftertouchMapper;
    ModulationMapper velocityMapper;
    float pressure = 0.0f;
    int currentKey = -1;
    int duoInterval = 0;
    bool legatoRequest = false;
    bool freeRunning = false;
    bool freshStart = true;
    int maxSubBlock = 64;
    std::atomic<bool> jumpParameters{true};
    std::atomic<bool> resetRequested{false};

    /** The velocity the last note-on handed to the modulators (0..2). */
    float lastVelocity = 0.0f;
    GateRequests gate;

    juce::SynthesiserVoice* getOwner() const noexcept { return owner; }
    float getVoiceSampleRate() const noexcept { return voiceSampleRate; }

private:
    bool isIdle() const noexcept;

    SignalBuses* buses;
    juce::SynthesiserVoice* owner = nullptr;
    LastAllocatedVoice& lastAllocatedVoice;
    std::atomic<float>* holdValue = nullptr;
    float voiceSampleRate = 48000.0f;

    JUCE_DECLARE_NON_COPYABLE(ZorvanVoice)
};
