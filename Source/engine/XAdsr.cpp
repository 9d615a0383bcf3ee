/*
 * Runs a linear envelope as a level, a per-sample step and a count of samples left in the segment.
 * Note-on and note-off set these three, advance() consumes them, and advanceEnvelopeSegment()
 * loads the next segment when the count runs out. Times are kept in beats as well as seconds, so
 * that they can be converted again.
 */
#include "XAdsr.h"

#include <algorithm>
#include <cmath>

XAdsr::XAdsr(ModulatorOwner& ownerToUse)
    : Modulator(ownerToUse)
{
    threshold = 0.01f;
}

void XAdsr::setSampleRate(float rate)
{
    sampleRate = rate;
    envelope.sampleRate = rate;
}

void XAdsr::advance(float numSamples)
{
    // While inactive the envelope stands still, keeping its level and remaining count.
    if (!active)
        return;
    int n = static_cast<int>(numSamples);
    // At least one step even for an empty sub-block, so a pass always moves the envelope.
    if (n < 1)
        n = 1;
    // Segment by segment: each run takes the per-sample additions in the same order, without the end test
    // between them.
    while (n > 0)
    {
        const int run = envelope.remaining > 1 ? std::min(n, envelope.remaining) : 1;
        double level = envelope.level;
        const double step = envelope.step;
        if (step == 0.0)
            level += step; // adding zero again changes nothing
        else
            for (int i = 0; i < run; ++i)
                level += step;
        envelope.level = level;
        envelope.remaining -= run;
        n -= run;
        if (envelope.remaining <= 0)
            advanceEnvelopeSegment();
    }
}

void XAdsr::reset()
{
    becomeIdle();
}

// Converts the stored beats to seconds again; the sustain level is no time and needs no
// conversion.
void XAdsr::resendParameterValues()
{
    setAttack(attackInBeats);
    setDecay(decayInBeats);
    setSustainTime(sustainTimeInBeats);
    setRelease(releaseInBeats);
}

void XAdsr::noteOn(float noteVelocity)
{
    envelope.segment = attack;
    const int count = samplesOf(envelope.attack);
    envelope.remaining = count;
    // Spreads the distance still missing over the whole attack: from level 0.5 over 100 samples
    // the step is 0.005.
    envelope.step = (1.0 - envelope.level) / count;
    velocity = noteVelocity;
    running = true;
}

void XAdsr::startAfresh()
{
    becomeIdle();
    velocity = 0.0f;
    running = false;
}

void XAdsr::noteOff()
{
    if (envelope.segment == attack || envelope.segment == decay || envelope.segment == sustain)
    {
        // Posing as a finished sustain makes the segment change choose release, or idle if the
        // level is already near 0.
        envelope.segment = sustain;
        advanceEnvelopeSegment();
    }
}

void XAdsr::restartAttackFromZero()
{
    if (envelope.segment == attack)
    {
        envelope.level = 0.0;
        // With 40 samples left the step becomes 1/40, so the level still reaches 1 when the count
        // ends.
        envelope.step = 1.0 / envelope.remaining;
    }
    else if (envelope.segment == idle)
    {
        envelope.level = 0.0;
    }
}

void XAdsr::setAttack(float beats)
{
    attackInBeats = beats;
    envelope.attack = beatsToSeconds(beats);
}

void XAdsr::setDecay(float beats)
{
    decayInBeats = beats;
    envelope.decay = beatsToSeconds(beats);
}

void XAdsr::setSustainTime(float beats)
{
    sustainTimeInBeats = beats;
    envelope.sustainTime = beatsToSeconds(beats);
}

void XAdsr::setSustainLevel(float level)
{
    envelope.sustainLevel = level;
}

void XAdsr::setRelease(float beats)
{
    releaseInBeats = beats;
    envelope.release = beatsToSeconds(beats);
}

void XAdsr::setAmount(float newAmount)
{
    amount = newAmount;
    // Same limit as in getValue(), so the envelope is stepped exactly when its output can count.
    updateActivity(std::fabs(static_cast<double>(newAmount)) > 0.01);
}

void XAdsr::setVelocitySensitivity(float sensitivity)
{
    velocitySensitivity = sensitivity;
}

int XAdsr::samplesOf(float seconds) const
{
    const float samples = seconds * envelope.sampleRate;
    // Extreme times at very slow tempos would overflow the count.
    if (!(samples < 2147483520.0f))
        return endless;
    const int count = static_cast<int>(samples);
    // At least 1, because callers divide by the count.
    return count < 1 ? 1 : count;
}

void XAdsr::becomeIdle()
{
    envelope.segment = idle;
    envelope.level = 0.0;
    envelope.step = 0.0;
    envelope.remaining = endless;
}

void XAdsr::advanceEnvelopeSegment()
{
    switch (envelope.segment)
    {
    case attack:
    {
        envelope.segment = decay;
        // Set exactly, dropping the rounding error that the repeated additions left.
        envelope.level = 1.0;
        const int count = samplesOf(envelope.decay);
        envelope.remaining = count;
        envelope.step = (static_cast<double>(envelope.sustainLevel) - 1.0) / count;
        break;
    }
    case decay:
    {
        envelope.segment = sustain;
        envelope.level = envelope.sustainLevel;
        const int count = samplesOf(envelope.sustainTime);
        envelope.remaining = count;
        // The limit is compared in seconds. A held level still counts down and goes into release
        // if its samples run out.
        envelope.step = envelope.sustainTime >= holdingSustainTime
                            ? 0.0
                            : -static_cast<double>(envelope.sustainLevel) / count;
        break;
    }
    case sustain:
    {
        // A slope that ran its full length ends within rounding of 0, so there is nothing left to
        // release.
        if (std::fabs(envelope.level) < 1e-9)
        {
            becomeIdle();
            break;
        }
        envelope.segment = release;
        const int count = samplesOf(envelope.release);
        envelope.remaining = count;
        envelope.step = -envelope.level / count;
        break;
    }
    case release:
        becomeIdle();
        break;
    default:
        // Idle time is counted down too; refilling the count keeps the envelope idle.
        envelope.remaining = endless;
        break;
    }
}
