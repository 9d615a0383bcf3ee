#pragma once

#include "LfoOscillator.h"
#include "Modulator.h"

/** The LFO of a modulatable parameter: an LfoOscillator scaled by its depth and by an
    exponential fade-in, tempo-synced (rate and fade-in are given in beats).

    The setters below are what the seven "Lfo..." settings deliver: "LfoRate" setRate,
    "LfoDepth" setDepth, "LfoShape" setShape, "LfoSnH" setSampleAndHold, "LfoSmooth"
    setSmoothing, "LfoResync" setResync, "LfoFadeIn" setFadeIn. */
class XLfo : public Modulator
{
public:
    static constexpr float fadeStartLevel = 0.001f;

    explicit XLfo(ModulatorOwner& owner);

    float getValue() const override;
    void setSampleRate(float rate) override;
    void advance(float numSamples) override;
    void reset() override;
    void resendParameterValues() override;

    /** Resynchronises the phase (unless free-running), restarts the fade-in and marks the
        LFO running. */
    void noteOn();

    /** As built, with the present settings: phase 0, no fade under way, not running. */
    void startAfresh();

    /** Length of one LFO cycle in beats. While the LFO is off (depth at or below the threshold) the
        oscillator takes it only when the LFO is switched on, reset or another of the oscillator's settings
        changes; a note-on's phase restart does not read it. */
    void setRate(float beats);
    /** Depth 0..1; crossing the threshold upwards restarts the phase at 0. */
    void setDepth(float depth);
    /** An "LfoShape" setting 0..9. */
    void setShape(int setting);
    void setSampleAndHold(float periods);
    void setSmoothing(float periods);
    /** 0.99 and above: free-running; below: the phase every note-on restarts at. */
    void setResync(float value);
    /** Fade-in time in beats; a change acts at once on a fade under way. While the LFO is off, the fade's
        rate of rise is worked out only when it is switched on (see setRate). */
    void setFadeIn(float beats);

    /** The oscillator; while the LFO is off, its period may not yet have taken the last rate (see
        setRate). */
    const LfoOscillator& getOscillator() const { return oscillator; }
    double getFadeLevel() const { return fade.level; }
    bool isFreeRunning() const { return freeRunning; }
    float getResyncPhase() const { return resyncPhase; }
    float getOutputScale() const { return outputScale; }

private:
    struct Fade
    {
        float sampleRate = 44100.0f;
        float fadeTime = 0.0f;
        float startLevel = fadeStartLevel;
        double level = 1.0;
        double multiplier = 1.0;
    };

    /** Hands on a rate and a fade-in time that waited while the LFO was off. */
    void applyWaitingSettings();
    void updateFadeMultiplier();
    void restartFade();
    bool fadeIsShorterThanOneSample() const;

    // Next to the activity flag: a rate or fade change to an LFO that is off touches one line or two.
    float rateInBeats = 1.0f;
    float fadeInBeats = 0.0f;
    bool rateWaiting = false;
    bool fadeWaiting = false;

    LfoOscillator oscillator;
    Fade fade;
    float outputScale = 1.0f;
    float resyncPhase = 0.0f;
    int resyncLimitPercent = 99;
    bool freeRunning = false;
};

// Inline: every evaluation of a modulatable parameter reads it, mostly to find the LFO off.
inline float XLfo::getValue() const
{
    if (!(amount > 0.0f && active))
        return 0.0f;
    const float shaped = oscillator.getValue() * outputScale;
    return amount * static_cast<float>(shaped * fade.level);
}
