#pragma once

#include "Tuning.h"
#include "dsp/BiquadLadder.h"
#include "dsp/Downsampler2x.h"
#include "dsp/ExpGlide.h"
#include "dsp/Filter2PoleType1.h"
#include "dsp/FirstOrderFilter.h"
#include "dsp/LadderFilter.h"
#include "dsp/SwitchCrossfadeMulti.h"
#include "dsp/Upsampler2x.h"

/** The voice's resonant low-pass filter. It reads the mixer output at twice the sample rate
    (bus 10) and writes the filtered signal at the base rate. Three types:

    - 0 ("7150"): a linear four-pole ladder response built from two biquads at twice the
      rate, with a soft clip and a peak limiter between them;
    - 1 ("7130"): a nonlinear four-stage ladder at four times the rate, between a
      pre-emphasis and a de-emphasis;
    - 2 ("7120", and any larger value): a nonlinear two-pole state-variable filter at four
      times the rate whose output gain makes up for the resonance.

    A type change crossfades from the old type to the new one. All types share one cutoff
    law: a glided base cutoff shifted in octaves by velocity and by the voice's block-rate
    modulation, limited to 16 Hz .. min(0.48 fs, 21 kHz), optionally modulated per sample by
    the sample-and-hold mix. Coefficients are recomputed lazily: setters raise update flags
    and each running type recomputes at its next block; while the base cutoff glides, every
    block recomputes, so a cutoff move always arrives.

    All signal memory lives in the voice's bus block (see setSignalBuses). Audio thread
    only, apart from construction. */
class Filter
{
public:
    static constexpr int numTypes = 3;
    /** The longest block process accepts (the four-times work area spans two buses). */
    static constexpr int maxBlockSize = 4096;
    static constexpr float minCutoff = 16.0f;

    /** Throws std::runtime_error when the two-pole filter object cannot be made. */
    Filter();
    virtual ~Filter();
    Filter(const Filter&) = delete;
    Filter& operator=(const Filter&) = delete;

    /** `block` is bus 0 of the voice's signal block (15 buses of 8192 floats). Reads buses
        9 and 10; uses buses 2, 3, 4, 6 and 8 as scratch space. */
    void setSignalBuses(float* block);

    void setSampleRate(float fs);
    void reset();
    /** Clears what the filter holds of the signal, and nothing else: its glides stand where they are. */
    void clearMemory();

    /** 0, 1, or 2 (larger values give 2). Ends a running fade first, then fades from the
        current type to t. */
    void setType(int t);

    void setTuning(const Tuning& newTuning);
    void applyTuning();

    /** Cutoff target in Hz, limited to half the sample rate; the cutoff glides there. */
    void setCutoff(float hz);
    /** Resonance 0..1 for all three types. */
    void setResonance(float r);
    /** Note velocity, 0..2 with 1 neutral (values outside are limited to that range). */
    void setVelocity(float v);
    /** How far velocity moves the cutoff: (velocity - 1) x amount x 3 octaves. */
    void setVelocityAmount(float amount);
    /** Block-rate modulation from the voice, in octaves. */
    void setModulationOffset(float octaves);
    /** Per-sample modulation depth; per-sample modulation is on while this is not 0. */
    void setModulationDepth(float depth);
    /** Velocity of a new note (see setVelocity); the coefficients are recomputed. */
    void noteOn(float velocity);

    /** Makes every type recompute its coefficients at its next block. */
    void markForUpdate();
    /** Cutoff and output gain jump to their targets, a type fade ends, and every type
        recomputes: for a voice that starts from silence. */
    void settle();
    /** The velocity offset stands at its value: for a voice that starts from rest. */
    void settleVelocityOffset();
    /** A host's restart: reset, then the velocity neutral and no modulation, as built. */
    void startAfresh();

    /** n (1 .. maxBlockSize) base-rate outputs from 2n samples of bus 10. `then`, if given, filters the
        outputs in place as the last step (the mixer's high-pass): the linear ladder runs it in its own
        loop, in the shadow of its longer recursion. */
    void process(float* out, int n, dsp::Biquad* then = nullptr);

    int getCurrentType() const { return typeSwitch.getCurrentChoice(); }
    bool isFading() const { return typeSwitch.isFading(); }
    float getCutoffTarget() const { return cutoffGlide.getTarget(); }
    float getCutoff() const { return cutoffGlide.getValue(); }
    /** The two-pole type's damping, and where it stands on its glide there. */
    float getDamping() const { return svfDamping; }
    float getDampingNow() const { return dampingGlide.getValue(); }
    /** The offset the velocity law gives (octaves), and where the offset reaching the cutoff stands on its
        way there. */
    float getVelocityOffset() const { return velocityOffset; }
    float getVelocityOffsetNow() const { return velocityOffsetGlide.getValue(); }
    float getMaxCutoff() const { return maxCutoff; }
    bool isPerSampleModulation() const { return perSampleModulation; }
    float getModulationOffset() const { return modulationOffset; }
    float getModulationDepth() const { return modulationDepth; }
    float getSampleRate() const { return sampleRate; }

    /** The cutoff the block law gives for a base cutoff in Hz. */
    float blockCutoff(double base) const;
    /** The cutoff the per-sample law gives for a base cutoff and a modulation value. */
    float perSampleCutoff(double base, float modulation) const;

private:
    void updateVelocityOffset();
    void processType0(float* destination, int n, double base, dsp::Biquad* then);
    void processType1(float* destination, int n, double base);
    void processType2(float* destination, int n, double base, float gainStart, float gainEnd,
                      float dampingStart, float dampingEnd);

    float sampleRate = 44100.0f;
    float resonance = 0.0f;

    dsp::Downsampler2x<8> decimator0;
    dsp::BiquadLadder biquadLadder;

    dsp::Upsampler2x upsampler1;
    dsp::Downsampler2x<3> decimator1b;
    dsp::Downsampler2x<8> decimator1a;
    dsp::FirstOrderFilter preEmphasis;
    dsp::FirstOrderFilter deEmphasis;
    dsp::LadderFilter ladder;

    dsp::IFilter2PoleType1* svf = nullptr;
    dsp::Upsampler2x upsampler2;
    dsp::Downsampler2x<3> decimator2b;
    dsp::Downsampler2x<8> decimator2a;
    float svfCoefficient = -1.0f;
    float svfDamping = -1.0f;

    dsp::ExpGlide cutoffGlide;
    float velocityAmount = 0.0f;
    float baseCutoff = 16000.0f;
    float lastBaseCutoff = -1.0f;
    float modulationOffset = 0.0f;
    float velocityOffset = 0.0f;
    // A sounding voice's new velocity, or a moved "VCFVelocity", reaches the cutoff along a glide as the
    // cutoff knob's moves do: at once it would step the coefficients of a resonant filter mid-sound.
    dsp::ExpGlide velocityOffsetGlide;
    float lastVelocityOffset = 0.0f;
    // 2 to the power of the last block's offsets: they change only when the modulation does.
    float offsetOctaves = 0.0f;
    double offsetFactor = 1.0;
    float modulationDepth = 0.0f;
    float maxCutoff = 21000.0f;

    bool needsUpdate[numTypes] = {true, true, true};
    bool perSampleModulation = false;

    float* modulationSource = nullptr;  // bus 9, read at every second sample
    float* input = nullptr;             // bus 10
    float* preEmphasisBuffer = nullptr; // bus 4
    float* work = nullptr;              // buses 2 and 3
    float* fadeBuffer1 = nullptr;       // bus 8
    float* fadeBuffer2 = nullptr;       // bus 2
    float* svfCoefficients = nullptr;   // bus 4
    float* svfDampings = nullptr;       // bus 6

    float velocity = 1.0f;

    dsp::SwitchCrossfadeMulti typeSwitch{numTypes, 0};
    dsp::ExpGlide outputGainGlide;
    // The two-pole type's damping glides to a new resonance beside its output gain, as the other types'
    // resonance settles through their own states: taken at once it stepped a resonant sound.
    dsp::ExpGlide dampingGlide;
    Tuning tuning;
};
