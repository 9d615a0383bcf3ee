#pragma once

#include "engine/Keyboard.h"
#include "engine/ModulationMapper.h"
#include "engine/TK_ControlStage.h"
#include "engine/TK_GeneratorStage.h"
#include "engine/TK_MixerStage.h"
#include "engine/TK_SampleHoldStage.h"
#include "engine/TK_Value.h"
#include "engine/Tuning.h"
#include "engine/VintageMod.h"
#include "engine/XModdedProcessor.h"
#include "engine/dsp/AtomicLinearRamp.h"
#include "engine/dsp/ExpGlide.h"
#include "engine/dsp/LinearRamp.h"
#include "parameters/RampedQueueableParameter.h"
#include "parameters/StaticParameter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

/**
    The signal and control engine of one voice: its keyboard and mode flags, its four stages (generator,
    sample-and-hold, control, mixer), the glides, bend, octave shift and pan of its pitch and output, its
    analogue variation and its aftertouch and velocity mappers.

    A voice renders in control sub-blocks. Each ends no later than the voice LFO's next half period, is never
    longer than maxSubBlock and, within one render call, never longer than the shortest sub-block before it.
    Per sub-block the control values (parameters, glides, bend, envelopes, LFO and the modulation they feed)
    are updated once, then the audio of the sub-block is rendered into the shared signal buses (at twice the
    rate up to the sample-and-hold, at the base rate from the mixer on) and panned into buses 0 and 1. A
    sub-block in which the amplifier is closed is not rendered: it becomes silence (with two tiny constants
    that keep later stages out of denormals).

    Every voice renders every block, sounding or not, so its LFO runs on. A voice whose keys are up, whose
    amplifier has closed, whose glides have ended and whose amplifier modulators are at rest resets itself;
    its SynthVoice then frees the framework voice.

    The synthesiser allocates, starts and stops it through its SynthVoice. Everything runs on the audio
    thread except construction, setSampleRate, setSignalBuses and setTuning (audio stopped) and
    patchChanged, which only sets an atomic flag: the key state it depends on belongs to the audio thread,
    which takes the change at the start of its next block (takePatchChange).
*/
class ZorvanVoice : public XModdedProcessor
{
public:
    using LastAllocatedVoice = TK_Value<juce::SynthesiserVoice*>;

    /** Pitch words: 65536 per octave; a key is worth this much (single precision on purpose). */
    static constexpr float wordsPerKey = 5461.3335f;
    static constexpr float wordsPerBendSemitone = 5461.0f;
    static constexpr float wordsPerOctave = 65536.0f;

    /** The longest sub-block the stages can take: the oscillator and sample-and-hold buses hold twice
        that many samples, the filter's four-times work area four times. */
    static constexpr int longestSubBlock = 4096;
    /** The longest block one render call takes in one go (the length of the output buses). */
    static constexpr int longestBlock = 8192;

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

    /** Clears what the voice leaves in its signal state: envelopes idle, oscillator, noise and
        sample-and-hold buses and the filter's memory cleared. */
    void clearVoiceState();

    /** A host's restart: the voice as it was built, with the parameters' present values (no key, its
        LFOs, envelopes, oscillators, noise, glides, bend and pan where a new voice has them, and the jump to
        the parameters' values at its next sub-block). A free-running voice that is the last allocated
        sounds again, as in a new instance. Audio thread, or while audio is stopped; the synthesiser sets
        the last allocated voice first. */
    void startAfresh();

    /** Renders n samples (any n; more than longestBlock are taken in pieces), runs the idle test and writes
        n samples to left and right. Returns false, with left and right left alone, when the voice was
        dormant for the whole call: it would only have written silence. */
    bool renderVoiceBlock(int n, float* left, float* right);

    /** An inactive voice in which nothing but the control LFO moves: no parameter waits in any queue, no
        glide, bend or pan moves, the envelopes are idle and nothing is requested. Its render only steps the
        LFO through the sub-blocks and hands the modulation their last values. */
    bool isDormant() const noexcept;
    /** Whether a dormant voice takes the short road (always, but for a comparison with the full one). */
    void allowDormancy(bool allowed)
    {
        wake();
        dormancyAllowed = allowed;
    }
    /** The control LFO's phase in radians (a sleeping voice wakes for it). */
    double getLfoPhase()
    {
        wake();
        return control.getControl().getPhase();
    }

    /** A sleeping voice takes the steps it let wait. A dormant voice that would only repeat what its
        last block left falls asleep: its blocks only count their samples. Whatever touches it wakes it
        first: its next block that is not dormant, every note, controller and setting call, a tempo change.
        Waking moves the LFO over every block but the last at once (the same phase within double
        rounding) and runs the last block's steps as a dormant block runs them, so the sub-blocks and the
        modulation it leaves are those of that block. A new call that changes the voice or its stages from
        outside its render must wake it first, or the slept blocks would be stepped with the new state. */
    void wake();
    bool isAsleep() const noexcept { return asleep; }
    /** renderVoiceBlock of n samples for a voice that sleeps and stays asleep: only the samples are
        counted. Returns false, having done nothing, for any other voice. */
    bool sleepThrough(int n) noexcept;

    /** The performance LFO: value in octaves and the same as a pitch word, once per sub-block. */
    void setPpcLfo(float valueOctaves, int pitchWord) { generator.setPpcLfo(valueOctaves, pitchWord); }

    /** Gate requests to the envelopes; the later of two requests between control steps wins. */
    void requestGateOn() noexcept;
    /** A key that retriggers the note: the gate opens again and the sample-and-hold takes a new value. */
    void retriggerFromKeyboard() noexcept;
    void requestGateOff() noexcept;
    /** The modulators of the stages (and the voice's own) take the note-off. */
    void noteOffStageModulators();

    //==============================================================================
    void patchChanged(TKJuce_UniversalPatchManager&) override;
    /** Audio thread, at the start of a block before its MIDI: a patch loaded since the last block resets a
        voice whose key is up and makes its parameters jump to the new values. */
    void takePatchChange() noexcept;
    /** A flag the voice also raises when a patch is loaded, shared by the voices of one synthesiser, so
        that a block with no load behind it need not ask every voice. */
    void setPatchChangeNotice(std::atomic<bool>* notice) noexcept { patchChangeNotice = notice; }
    /** Marks the pitch for recomputation, so the oscillators take the new rate at once. */
    void setSampleRate(float newSampleRate) override;
    void setSignalBuses(SignalBuses* buses) override;

    /** Both glides' epsilon (10^-glideEpsilonExponent) and the filter's voicing constants. */
    void setTuning(const Tuning& newTuning);
    /** The longest control sub-block, limited to 1..longestSubBlock. */
    void setMaxSubBlock(int samples) noexcept;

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
    TK_GeneratorStage generator;
    TK_MixerStage mixer;
    TK_ControlStage control;
    TK_SampleHoldStage sampleHold;
    dsp::ExpGlide glide1, glide2;
    ModulationMapper aftertouchMapper;
    ModulationMapper velocityMapper;
    float pressure = 0.0f;
    int currentKey = -1;
    int duoInterval = 0;
    bool legatoRequest = false;
    bool freeRunning = false;
    bool freshStart = true;
    /** A note started on the inactive voice; its first sub-block opens the amplifier from closed. */
    bool startsFromRest = false;
    /** The longest control sub-block, set from the settings on the message thread. */
    std::atomic<int> maxSubBlock{64};
    /** The processor's voicing constants, copied in at every preparation. */
    Tuning tuning;
    std::atomic<bool> jumpParameters{true};
    std::atomic<bool> resetRequested{false};
    /** A patch was loaded on some thread; the audio thread has not yet taken it. */
    std::atomic<bool> patchChangePending{false};
    std::atomic<bool>* patchChangeNotice = nullptr;

    /** The velocity the last note-on handed to the modulators (0..2). */
    float lastVelocity = 0.0f;
    GateRequests gate;

    juce::SynthesiserVoice* getOwner() const noexcept { return owner; }
    float getVoiceSampleRate() const noexcept { return voiceSampleRate; }

    //==============================================================================
    // What the render leaves for inspection

    /** Lengths of the sub-blocks of the last render call, in order (at most subBlockLogSize kept). */
    static constexpr int subBlockLogSize = 1024;
    int getNumLoggedSubBlocks()
    {
        wake();
        return numLoggedSubBlocks;
    }
    int getLoggedSubBlock(int i)
    {
        wake();
        return subBlockLog[static_cast<size_t>(i)];
    }

private:
    void bindParameters();
    void initialiseAftertouchMapper();
    void initialiseVelocityMapper();

    void renderChunk(int n, float* left, float* right);
    void renderDormantChunk(int n, int limit);
    bool mayFallAsleep() const noexcept;
    bool staysAsleep(int limit) const noexcept;
    void logSubBlock(int len) noexcept;
    void updateSubBlock(int len);
    void renderVoiceSubBlock(int pos, int len);
    void applyModulation(float adsrLast, float arLast, int len);
    void renderSources(int m);
    void panStep(int pos, int len);
    void silenceSubBlock(int pos, int len);
    bool isIdle() const noexcept;

    void portamentoChanged(float seconds);
    void vco2PortamentoChanged(float seconds);
    void portamentoStateChanged(float v);
    void bendChanged(float v);
    void freeRunningSettingChanged();
    float panTargetFor(float position) const noexcept;

    SignalBuses* buses = nullptr;
    juce::SynthesiserVoice* owner = nullptr;
    LastAllocatedVoice& lastAllocatedVoice;
    std::atomic<float>* holdValue = nullptr;
    std::atomic<float>* adsrAutoRepeatValue = nullptr;
    std::atomic<float>* vcaModSourceValue = nullptr;
    std::atomic<float>* arTriggerSourceValue = nullptr;
    float voiceSampleRate = 48000.0f;
    float doubleRate = 96000.0f;

    StaticParameter portamentoState;
    RampedQueueableParameter portamento;
    float portamentoTime = 0.0f;
    RampedQueueableParameter vco2Portamento;
    float vco2PortamentoTime = 0.0f;
    StaticParameter octaveShift;
    float octaveWord = 0.0f;
    bool pitchDirty = true;
    StaticParameter bendAmount;
    float bendAmountValue = 0.0f;
    dsp::AtomicLinearRamp bend;
    StaticParameter bendRange;
    float bendPressureAmount = 0.0f;

    StaticParameter panMode;
    float panModeValue = 0.0f;
    RampedQueueableParameter panSpread;
    float panSpreadValue = 0.0f;
    float panPosition = 0.0f;
    dsp::LinearRamp pan;
    std::uint32_t panSeed = 1;

    float* adsrBus = nullptr;
    float* arBus = nullptr;
    float* sampleHoldMixBus = nullptr;

    bool dormancyAllowed = true;
    // Every push into the voice's and its stages' queues advances the counter: while it stands where it
    // stood when all ten queues were last seen empty, they still are, and the dormancy test skips them.
    std::atomic<std::uint32_t> queuePushes{0};
    mutable std::uint32_t queuePushesSeenEmpty = 0;
    mutable bool queuesSeenEmpty = false;
    // A sleeping voice's dormant blocks: their samples (the last block's included) and the last block's
    // length and longest sub-block.
    bool asleep = false;
    std::uint64_t sleptSamples = 0;
    int sleptLastChunk = 0;
    int sleptLimit = 0;
    bool wasAudible = false;
    bool sampleHoldTrigger = true;
    float sampleHoldOutput = 0.0f;
    float sampleHoldMixLast = 0.0f;
    float vcaLevel = 0.0f;

    // The modulators' clocks of the voice and its four stages, which a dormant voice moves on every block,
    // side by side here rather than one in each of the (large) stages.
    std::array<XModParameter::SampleClock, 5> stageClocks{};

    int numLoggedSubBlocks = 0;
    // Written before it is read (numLoggedSubBlocks counts what is there): a voice that never renders
    // never writes it.
    std::array<int, subBlockLogSize> subBlockLog;

    JUCE_DECLARE_NON_COPYABLE(ZorvanVoice)
};
