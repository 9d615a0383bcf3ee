#pragma once

#include "dsp/ExpGlide.h"

class Filter;

/** The filter's modulation amounts and their combination with the voice's sources.

    The setters take the parameter values (key tracking, LFO and envelope depths and
    sources) and the performance amounts (pressure, envelope velocity); each recomputes the
    amounts. While any amount is active, the voice hands the filter a new offset every
    control sub-block; otherwise only once after a change. */
class FilterModulation
{
public:
    FilterModulation();

    /** The source values the voice reads once per sub-block. */
    struct Sources
    {
        float vco1PitchWord = 0.0f;     // 1/65536 octave units
        float sampleHoldMixLast = 0.0f; // last sample of bus 9
        float sampleHoldOutput = 0.0f;
        float lfoCosine = 0.0f;
        float adsrLast = 0.0f; // last sample of bus 11
        float arLast = 0.0f;   // last sample of bus 12
        float pressure = 0.0f; // 0..1
    };

    /** The pitch word of MIDI note 59, where key tracking leaves the cutoff alone. */
    static constexpr float keyTrackCentre = 322218.65625f;

    void setKeyTrackAmount(float v);
    /** 0: track the sample-and-hold mix, per sample; otherwise the keyboard (VCO1's pitch). */
    void setKeyTrackSwitch(float v);
    void setLfoDepth(float v);
    /** 0: the voice LFO's cosine; otherwise the sample-and-hold output. */
    void setLfoSource(float v);
    void setEnvDepth(float v);
    /** 0: the AR envelope; otherwise the ADSR. */
    void setEnvSource(float v);
    void setCutoffPressureAmount(float x);
    void setLfoPressureAmount(float x);
    void setModulationInput(float v);
    void setEnvVelocityAmount(float x);
    /** Note velocity, 0..2 with 1 neutral. */
    void setEnvVelocity(float v);

    void setSampleRate(float fs);
    /** The envelope's amount by velocity stands at its value: for a voice that starts from silence. A
        sounding voice's new value glides there, as the cutoff knob's moves do. */
    void settle();
    /** A host's restart: no pressure, a neutral velocity, and the offset it gives standing, as built. */
    void startAfresh();

    /** -1 while any amount is active (every sub-block), 1 once after a change, 0 when done. */
    int getUpdateCount() const { return updateCount; }

    /** Hands the filter its offset and per-sample depth when due; call once per sub-block of n samples. */
    void applyIfDue(Filter& filter, const Sources& sources, int n);

    float getKeyTrackAmount() const { return keyTrackAmount; }
    float getLfoModAmount() const { return lfoModAmount; }
    float getEnvModAmount() const { return envModAmount; }
    float getCutoffPressureOffset() const { return cutoffPressureOffset; }

private:
    void update();

    float keyTrack = 0.0f, keyTrackSwitch = 0.0f;
    float lfoDepth = 0.0f, lfoSource = 0.0f;
    float envDepth = 0.0f, envSource = 0.0f;
    float cutoffPressureAmount = 0.0f;
    float lfoPressureAmount = 0.0f;
    float modulationInput = 0.0f;
    float envVelocityAmount = 0.0f;
    float envVelocity = 1.0f;
    // The envelope's share by velocity ((velocity - 1) x amount x 2.5), on its way to the law's value.
    dsp::ExpGlide envVelocityOffset;

    float keyTrackAmount = 0.0f;
    float lfoModAmount = 0.0f;
    float envModAmount = 0.0f;
    float cutoffPressureOffset = 0.0f;
    int updateCount = 1;
};
