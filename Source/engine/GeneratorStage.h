#pragma once

#include "engine/NoiseGen.h"
#include "engine/dsp/Int16Bus.h"
#include "engine/dsp/OscSyncWavetableSub.h"
#include "engine/dsp/OscWavetableSub.h"

#include <cstdint>

/** The signal side of a voice's generator: oscillator A (VCO1), oscillator B (VCO2, optionally
    hard-synced to A), the sub-oscillator and the noise, all at twice the voice's sample rate.
    Per sample it writes seven signals into the voice's bus block: the sawtooth and pulse of A
    and B and the sawtooth and square of the sub-oscillator (16-bit, 16384 = 1.0, in the first
    half of buses 2 to 7), and the coloured noise (float, bus 8).

    Pitches are integer words, 65536 per octave, word 0 = MIDI note 0 at the A4 reference
    (A4 x 2^-5.75 Hz); tunings in semitones become 5461 words each. */
class GeneratorStage
{
public:
    static constexpr int busLength = 8192;
    static constexpr int wordsPerSemitone = 5461;

    GeneratorStage();
    virtual ~GeneratorStage() = default;

    /** Recompute one oscillator's level and increment from its pitch sum. */
    void updateVco1Increment();
    void updateVco2Increment();
    void updateSubIncrement();

    void setNoteWord(int word);
    void setVco1TuneSemitones(float semitones);
    void setVco1ModWord(int word);
    void setVco1LfoMode(bool on);
    void setVco2NoteWord(int word);
    void setVco2TuneSemitones(float semitones);
    void setVco2EnvModWord(int word);
    void setVco2LfoModWord(int word);
    void setSubTuneSemitones(float semitones);

    /** The performance (PPC) LFO: its value in octaves and the same as a pitch word. The word moves every
        oscillator that follows the keyboard, like a pitch bend: oscillator A (unless in LFO mode), B and the
        sub-oscillator. */
    void setPpcLfo(float valueOctaves, int pitchWord);
    float getPpcLfoValue() const { return ppcLfoValue; }
    int getPpcLfoPitchWord() const { return ppcLfoWord; }

    /** Tunings already converted to words (the stage adds analogue variation first). */
    void setVco1TuneWord(int word);
    void setVco2TuneWord(int word);
    void setSubTuneWord(int word);

    /** Pulse width of oscillator 0 (A) or 1 (B): base plus offset, clamped to 0.01..0.499 of
        a cycle; the new width waits for applyPendingPulseWidths. */
    void setPulseWidthBase(int oscillator, float base);
    void setPulseWidthOffset(int oscillator, float offset);

    /** Switching sync on re-aligns it with oscillator A at the next applyPendingPulseWidths:
        the countdown did not run while sync was off. */
    void setSyncOn(bool on)
    {
        if (on && !syncOn)
            syncRealign = true;
        syncOn = on;
    }
    /** Aligns the sync countdown with oscillator A at the next applyPendingPulseWidths. */
    void requestSyncRealign() { syncRealign = true; }
    void setNoiseColour(bool colourB) { noise.setNoiseColour(colourB); }

    /** Once per sub-block before rendering: takes pending pulse widths over where that cannot
        add an edge, and re-aligns the sync when asked. */
    void applyPendingPulseWidths();

    /** n samples (1..8192) of all seven signals from bus index 0. busesRead (bits 1 << voicebus
        index) names the outputs that will be read: an oscillator renders only those, and one with none
        only steps its phase; noise nobody reads only moves its sequence on (NoiseGen::skip). Hard sync
        always runs in full. */
    void renderBlock(int n, unsigned busesRead = allOutputBuses);
    static constexpr unsigned allOutputBuses = 0x1FCu;
    /** One sample of all seven signals at samplePosition, which then moves on. */
    void renderOscillators();
    void resetSamplePosition() { samplePosition = 0; }

    /** The oscillators' rate (twice the voice's). Sets the Nyquist words and redesigns the
        noise colours; the held pitches take the new tuning at once. */
    void setSampleRate(float rate);
    float getSampleRate() const { return sampleRate; }

    /** The A4 reference in Hz; the held pitches take it at once. */
    void setReferenceA4(float hz);
    float getReferenceA4() const { return referenceA4; }

    /** block: the voice's 15 buses of 8192 floats, bus n at block + n x 8192. */
    void setSignalBuses(float* block);

    /** Zeroes the noise bus, the six oscillator buses and the noise colours' histories;
        phases, pitches and the sync rings stay. */
    void clear();
    /** A host's restart: the oscillators at the start of their cycles, the noise's sequence from its
        start, no modulation or performance LFO applied and the buses cleared, as built; the tunings and
        pulse widths stay. */
    void startAfresh();

    dsp::OscWavetableSub& getOscillatorA() { return oscillatorA; }
    dsp::OscSyncWavetableSub& getOscillatorB() { return oscillatorB; }
    dsp::OscWavetableSub& getSubOscillator() { return subOscillator; }
    NoiseGen& getNoise() { return noise; }

private:
    struct PulseWidthRecord
    {
        float base = 0.5f;
        float offset = 0.0f;
        std::uint32_t word = 0x80000000u;
        std::int16_t offsetLevel = 0;
        bool pending = false;
    };

    static int semitonesToWord(float semitones);
    static void recomputePulseRecord(PulseWidthRecord& record);
    static void applyPulseRecord(PulseWidthRecord& record, dsp::OscWavetableSub& oscillator);
    static void renderOutputsRead(dsp::OscWavetableSub& oscillator, const dsp::Int16Bus& saw,
                                  const dsp::Int16Bus& pulse, bool sawRead, bool pulseRead, int n);
    void recomputeVco2PitchSum();

    float sampleRate = 88200.0f;
    int samplePosition = 0;
    float referenceA4 = 440.0f;
    int noteWord = 0;
    int vco1TuneWord = 0, vco1ModWord = 0;
    int vco2NoteWord = 0, vco2TuneWord = 0, vco2EnvModWord = 0;
    int vco2PitchSum = 0;
    int vco2LfoModWord = 0;
    int subTuneWord = 0;
    float ppcLfoValue = 0.0f;
    int ppcLfoWord = 0;
    PulseWidthRecord pulseA, pulseB;
    bool syncOn = false, syncRealign = false, vco1LfoMode = false;

    float* blockBase = nullptr;
    float* noiseBus = nullptr;
    dsp::Int16Bus sawA, pulseABus, sawB, pulseBBus, sawSub, squareSub;

    dsp::OscWavetableSub oscillatorA;
    dsp::OscSyncWavetableSub oscillatorB;
    dsp::OscWavetableSub subOscillator;
    NoiseGen noise;
};
