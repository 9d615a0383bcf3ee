#pragma once

#include "dsp/ExpSegment.h"

/** An exponential ADSR envelope rendered sample by sample: the attack aims at 1.5 and ends
    when it reaches 1 (so it lasts the attack time), the decay approaches the sustain level
    and ends when it crosses it, the sustain holds, and the release falls towards -0.01 and
    ends when it crosses 0. Every segment starts from the level where the previous one
    stopped, so a retrigger rises from the present level instead of dropping to 0. One
    multiply and one add per sample; audio thread only. */
class ControlEnvelope
{
public:
    // There is no sustain time: the sustain holds until the gate closes.
    enum Segment
    {
        idle = 0,
        attack = 1,
        decay = 2,
        sustain = 3,
        release = 4
    };

    ControlEnvelope();
    ControlEnvelope(const ControlEnvelope&) = delete;
    ControlEnvelope& operator=(const ControlEnvelope&) = delete;

    /** Starts the attack from the present level (a level within 0.05 of 1 skips it). */
    void gateOn();
    /** Starts the release from the present level, unless idle or releasing already. */
    void gateOff();

    /** Writes n samples; an idle envelope writes zeros. */
    void render(float* out, int n);

    /** Times in seconds. A segment under way continues from its present value at the new
        speed. */
    void setAttack(float seconds);
    void setDecay(float seconds);
    /** A new level during the sustain is reached by a decay-shaped move from the present
        level lasting the decay time. */
    void setSustainLevel(float level);
    void setRelease(float seconds);
    void setSampleRate(float fs);

    /** Idle at level 0. */
    void clear();

    int getSegment() const { return segment; }
    float getLevel() const { return level; }
    bool isIdle() const { return segment == idle; }
    /** What a render does to an idle envelope besides writing zeros: its level rests at 0. */
    void settleIdle() noexcept
    {
        if (segment == idle)
            level = 0.0f;
    }

private:
    void setAttackSegment();
    void setDecaySegment();
    void skipFinishedSegments();
    void enter(int newSegment);

    float sampleRate = 44100.0f;
    float attackTime = 0.005f;
    float attackRatio = 1.5f;
    float decayTime = 0.05f;
    float sustainLevel = 0.75f;
    float releaseTime = 0.1f;
    float level = 0.0f;
    int segment = idle;
    dsp::ExpSegment* current = nullptr;
    dsp::ExpSegment attackSegment, decaySegment, sustainSegment, releaseSegment;
    dsp::ExpSegment* segmentTable[5] = {nullptr, &attackSegment, &decaySegment, &sustainSegment,
                                        &releaseSegment};
};
