#pragma once

#include "Modulator.h"

#include <cmath>

/** The envelope of a modulatable parameter: linear attack to 1, decay to the slope-start
    level, a slope from there to 0 over the sustain time (not a plateau), and a release from
    wherever note-off finds it. Stepped per sample, read once per sub-block. Times are given
    in beats and follow the tempo.

    The setters below are what the seven "Env..." settings deliver: "EnvAttack" setAttack,
    "EnvDecay" setDecay, "EnvSusTime" setSustainTime, "EnvSusLvl" setSustainLevel,
    "EnvRelease" setRelease, "EnvAmp" setAmount, "EnvVelo" setVelocitySensitivity. A new
    time or level acts from the next segment on; a segment under way keeps its slope. */
class XAdsr : public Modulator
{
public:
    enum Segment
    {
        idle = 0,
        attack = 1,
        decay = 2,
        sustain = 3,
        release = 4
    };

    /** A sustain time at least this long holds the level instead of sloping. */
    static constexpr float holdingSustainTime = 1998.0f;

    explicit XAdsr(ModulatorOwner& owner);

    float getValue() const override;
    void setSampleRate(float rate) override;
    void advance(float numSamples) override;
    void reset() override;
    void resendParameterValues() override;

    /** Starts the attack from the present level; velocity 1 leaves the output unscaled. */
    void noteOn(float velocity);
    /** Starts the release from the present level, unless idle or already releasing. */
    void noteOff();
    /** As built, with the present settings: idle at 0, no velocity, not running. */
    void startAfresh();
    /** For a jump of the owner to its target: an attack under way restarts from 0 and
        still ends on time; an idle envelope is set to level 0. */
    void restartAttackFromZero();

    void setAttack(float beats);
    void setDecay(float beats);
    void setSustainTime(float beats);
    void setSustainLevel(float level);
    void setRelease(float beats);
    /** Envelope amount -1..1; at or below 0.01 in magnitude the envelope is inactive. */
    void setAmount(float newAmount);
    /** -1..1: 0 ignores velocity, 1 scales by it, -1 by 2 - velocity. */
    void setVelocitySensitivity(float sensitivity);

    int getSegment() const { return envelope.segment; }
    bool isIdle() const { return envelope.segment == idle; }
    double getLevel() const { return envelope.level; }
    int getSamplesLeftInSegment() const { return envelope.remaining; }

private:
    struct Envelope
    {
        float sampleRate = 44100.0f;
        float attack = 0.01f;
        float decay = 0.1f;
        float sustainLevel = 0.85f;
        float sustainTime = 4.0f;
        float release = 0.25f;
        double level = 0.0;
        double step = 0.0;
        int remaining = 2147483647;
        int segment = idle;
    };

    static constexpr int endless = 2147483647;

    int samplesOf(float seconds) const;
    void advanceEnvelopeSegment();
    void becomeIdle();

    Envelope envelope;
    float velocity = 0.0f;
    float velocitySensitivity = 0.0f;

    float attackInBeats = 0.02f;
    float decayInBeats = 0.2f;
    float sustainTimeInBeats = 8.0f;
    float releaseInBeats = 0.5f;
};

// Inline: every evaluation of a modulatable parameter reads it, mostly to find the envelope off.
inline float XAdsr::getValue() const
{
    if (std::fabs(static_cast<double>(amount)) <= 0.01)
        return 0.0f;
    return amount * (static_cast<float>(envelope.level) * ((velocity - 1.0f) * velocitySensitivity + 1.0f));
}
