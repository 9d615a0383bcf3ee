#pragma once

#include "Filter.h"
#include "dsp/Int16Bus.h"
#include "dsp/LinearRamp.h"
#include "dsp/ShapedBiquad.h"

#include <cstdint>

/** The signal path of a voice after the oscillators: the source mix at twice the sample
    rate (VCO1, VCO2, sub-oscillator and noise or ring modulation), the resonant low-pass
    Filter (which returns to the base rate), a high-pass biquad, the VCA and the VCA's
    velocity factor. Every source level, both VCA controls and the velocity factor move at
    one full scale per 5 ms, inside the block, however short the blocks. The setters take the
    values of the parameters that drive them and are called on the audio thread. */
class MixerStage
{
public:
    /** The mixed sources, each with its level. */
    enum LevelSlot
    {
        noiseSlot = 0,
        vco1Slot = 1,
        vco2Slot = 2,
        subSlot = 3,
        numLevels = 4
    };

    MixerStage();
    MixerStage(const MixerStage&) = delete;
    MixerStage& operator=(const MixerStage&) = delete;

    void setSampleRate(float fs);
    /** `block` is bus 0 of the voice's signal block. Binding resets the source selections
        (VCO1 pulse, VCO2 sawtooth, sub-oscillator A, noise, VCA from the AR envelope). */
    void setSignalBuses(float* block);
    void reset();
    /** Clears what the filter and the high-pass hold of the signal; levels and glides stand. */
    void clearSignalMemory();
    /** The source levels, both VCA controls and the velocity factor stand at their targets. */
    void settleLevels();
    /** A host's restart: cleared, the velocity neutral, and what moves to the parameters' values where a
        new stage has it (the levels and the amplifier at 0, the high-pass corner at 1 kHz). */
    void startAfresh();
    /** The VCA's gain stands at 0 and moves towards its target from there; so does its envelope depth when
        envelopeOpen (the envelope would otherwise let the signal through at once). The velocity factor, which
        the closed amplifier hides, reaches the note's value within the next block. */
    void closeAmplifier(bool envelopeOpen);

    /** n base-rate samples of a control sub-block into bus 14 at `start`; the sources, the
        sample-and-hold mix and the envelope are read from the start of their buses. */
    void process(int start, int n);

    void setCutoff(float hz) { filter.setCutoff(hz); }
    void setResonance(float r) { filter.setResonance(r); }
    /** Rounded; 0, 1, 2 (larger values give 2); crossfades. */
    void setFilterType(float v);
    /** Rounded; 1 mixes the noise bus, any other value the ring modulator. */
    void setNoiseRingMod(float v);
    /** Rounded; not 0 selects output A (sawtooth), 0 output B (pulse). */
    void setVco1Shape(float v);
    void setVco2Shape(float v);
    void setSubShape(float v);
    void setNoiseLevel(float v) { levels[noiseSlot].setTarget(v); }
    /** The generator's buses (oscillators and noise, bits 1 << voicebus index) the next mix may read: a
        source whose level is 0 and stays there is left out of it. */
    unsigned getOscillatorBusesRead() const noexcept;
    void setVco1Level(float v) { levels[vco1Slot].setTarget(v); }
    void setVco2Level(float v) { levels[vco2Slot].setTarget(v); }
    void setSubLevel(float v) { levels[subSlot].setTarget(v); }
    /** Not 0: the ADSR drives the VCA; 0: the AR envelope. */
    void setVcaModSource(float v);
    void setVcaModAmount(float v);
    void setVcaGain(float v) { vcaGain.setTarget(v); }
    /** Corner in Hz, limited to 0.42 fs. A move further than 2:1 from the present corner goes on in steps of
        2:1, one per 0.5 ms (taken at the start of a process call), so that the state built at the old corner
        meets no far corner at once. */
    void setHighPassCutoff(float hz);
    /** The high-pass corner stands at its value: for a voice that starts from silence. */
    void settleHighPass();
    /** How far velocity moves the cutoff (3 octaves per unit of velocity at 1). */
    void setFilterVelocityAmount(float amount) { filter.setVelocityAmount(amount); }
    /** How much velocity scales the output: (velocity^2 - 1) x amount + 1. */
    void setVcaVelocityAmount(float amount);

    /** A new note's velocity, 0..2 with 1 neutral: the filter's velocity offset follows it, and the
        VCA velocity factor moves to it along the level ramp (on a voice at rest the amplifier's
        opening hides the move: see closeAmplifier). */
    void noteOn(float velocity);

    bool isVcaGainActive() const;
    bool isVcaModActive() const;
    float getLastVcaLevel() const { return lastVcaLevel; }
    /** Where the velocity factor stands in its 5 ms move. */
    float getVelocityFactor() const { return velocityFactor.getCurrent(); }
    /** Where the VCA's envelope depth stands in its 5 ms move. */
    float getVcaModDepth() const { return vcaModDepth.getCurrent(); }
    /** Where a source level's 5 ms move stands. */
    float getLevel(LevelSlot slot) const { return levels[slot].getCurrent(); }
    bool isRingModulator() const { return ringModulator; }
    /** Where the corner stands, and where it goes. */
    float getHighPassCutoff() const { return highPass.getFrequency(); }
    float getHighPassTarget() const { return highPassTarget; }
    float getVelocity() const { return velocity; }
    /** 1: the ADSR drives the VCA; 0: the AR envelope. */
    int getVcaModSource() const { return vcaModSource; }

    Filter& getFilter() { return filter; }

    /** The VCA velocity factor for a velocity 0..2 and an amount 0..1; never negative. */
    static float vcaVelocityFactor(float velocity, float amount);

private:
    void mixSources(int m);
    void applyVca(float* y, int n);
    void applyVelocity(float* y, int n);
    void setHighPassCorner(float hz);
    void moveHighPassCorner(int n);

    float sampleRate = 44100.0f;
    int vco1Shape = 0, vco2Shape = 1, subShape = 1, vcaModSource = 0;
    float* block = nullptr;
    float* mixOut = nullptr;   // bus 10
    float* voiceOut = nullptr; // bus 14
    const float* noiseBus = nullptr;
    dsp::Int16Bus ringA;
    dsp::Int16Bus ringB;

    Filter filter;
    dsp::ShapedBiquad highPass;
    bool ringModulator = false;

    dsp::Int16Bus vco1Source;
    dsp::Int16Bus vco2Source;
    dsp::Int16Bus subSource;
    const float* vcaModBus = nullptr;

    dsp::LinearRamp levels[numLevels];
    dsp::LinearRamp vcaGain;
    dsp::LinearRamp vcaModDepth;
    float vcaModAmount = 0.0f;
    float highPassLimit = 0.42f * 44100.0f;
    float highPassTarget = 1000.0f;
    // Samples until the corner's next step on a far move.
    int highPassMoveWait = 0;
    float lastVcaLevel = 0.0f;

    float velocity = 1.0f;
    float vcaVelocityAmount = 0.0f;
    // (velocity^2 - 1) x amount + 1, at the base rate. It stands at 1 while the amount is 0.
    dsp::LinearRamp velocityFactor;
    // A note from rest: the factor takes the note's value over the next block, behind the closed amplifier.
    bool velocityFactorCatchesUp = false;
};
