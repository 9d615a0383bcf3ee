/*
 * Moves an envelope through a chain of exponential segments, each starting from the level the last
 * one left. The setters rebuild a segment and restart it from its own present value, so a change
 * takes effect under way; render plays the current segment and hands over when its sample count
 * runs out. `segment` and `current` change together, and `current` is null when idle.
 */
#include "ControlEnvelope.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int nextSegment[5] = {ControlEnvelope::attack, ControlEnvelope::decay, ControlEnvelope::sustain,
                                ControlEnvelope::release, ControlEnvelope::idle};

// Per-sample coefficient that shrinks a distance by `ratio` over `seconds`; a time of 0 (or
// less, or NaN) gives 0, which ends the segment at once.
float coefficientFor(float ratio, float seconds, float sampleRate)
{
    const float samples = (seconds > 0.0f ? seconds : 0.0f) * sampleRate;
    return std::exp(std::log(ratio) / samples);
}
} // namespace

ControlEnvelope::ControlEnvelope()
{
    setSampleRate(44100.0f);
}

void ControlEnvelope::setAttackSegment()
{
    attackSegment.goal = 1.0f;
    attackSegment.threshold = attackRatio - 1.0f;
    // The distance to the aim of 1.5 shrinks from 1.5 at level 0 to 0.5 at level 1, a ratio of
    // 1/3.
    attackSegment.coefficient = coefficientFor((attackRatio - 1.0f) / attackRatio, attackTime, sampleRate);
    attackSegment.restart(attackSegment.value());
    attackSegment.computeLength();
    skipFinishedSegments();
}

void ControlEnvelope::setDecaySegment()
{
    decaySegment.goal = sustainLevel;
    decaySegment.threshold = 0.01f;
    decaySegment.coefficient = coefficientFor(0.01f, decayTime, sampleRate);
    decaySegment.restart(decaySegment.value());
    // Counted from the time instead of the threshold, so a change during the decay runs for the
    // full new time: 0.05 s at 44100 Hz is 2205 samples.
    decaySegment.samplesLeft = static_cast<int>(std::floor(decayTime * sampleRate + 0.5f));
    skipFinishedSegments();
}

void ControlEnvelope::skipFinishedSegments()
{
    // A loop, since the next segment may be over at once too, such as a decay of 0 s.
    while (current != nullptr && current->samplesLeft <= 0)
    {
        segment = nextSegment[segment];
        current = segmentTable[segment];
        if (current == nullptr)
            break;
        current->restart(level);
        current->computeLength();
    }
}

void ControlEnvelope::enter(int newSegment)
{
    segment = newSegment;
    current = segmentTable[segment];
    current->restart(level);
    current->computeLength();
    skipFinishedSegments();
}

void ControlEnvelope::gateOn()
{
    enter(attack);
}

void ControlEnvelope::gateOff()
{
    if (segment == idle || segment == release)
        return;
    enter(release);
}

void ControlEnvelope::render(float* out, int n)
{
    int i = 0;
    while (segment != idle)
    {
        // A segment can end inside the block: with n = 64 and 20 samples of attack left, the
        // attack fills 20 and what follows fills 44.
        const int k = std::max(0, std::min(current->samplesLeft, n - i));
        current->render(out + i, k);
        // Taken before the hand-over, because the next segment restarts from `level`.
        level = current->value();
        skipFinishedSegments();
        i += k;
        if (i >= n)
            return;
    }
    level = 0.0f;
    std::fill(out + i, out + n, 0.0f);
}

void ControlEnvelope::setAttack(float seconds)
{
    attackTime = seconds;
    setAttackSegment();
}

void ControlEnvelope::setDecay(float seconds)
{
    decayTime = seconds;
    setDecaySegment();
}

void ControlEnvelope::setSustainLevel(float x)
{
    sustainLevel = x;
    if (segment == sustain)
    {
        sustainSegment.restart(x);
        sustainSegment.computeLength();
        // The sustain only holds, so the decay segment makes the move and hands back to the
        // sustain when it ends.
        segment = decay;
        current = &decaySegment;
        // Aim the decay at the new level before restarting it from the present one:
        // restarted towards the old level, where the sustain sits, it would end at once and
        // the new level would never be reached.
        decaySegment.goal = x;
        decaySegment.restart(level);
    }
    setDecaySegment();
}

void ControlEnvelope::setRelease(float seconds)
{
    releaseTime = seconds;
    // Aiming at -0.01 makes the length depend on the level: from 1 the release takes about the set
    // time, from 0.5 about 85 % of it (ln 51 / ln 100).
    releaseSegment.threshold = 0.01f;
    releaseSegment.goal = 0.0f;
    releaseSegment.coefficient = coefficientFor(0.01f, releaseTime, sampleRate);
    releaseSegment.restart(releaseSegment.value());
    releaseSegment.computeLength();
    skipFinishedSegments();
}

void ControlEnvelope::setSampleRate(float fs)
{
    sampleRate = fs;
    setAttackSegment();
    setDecaySegment();
    sustainSegment.threshold = 0.01f;
    sustainSegment.goal = 0.0f;
    sustainSegment.coefficient = 1.0f;
    sustainSegment.restart(sustainSegment.value());
    sustainSegment.computeLength();
    skipFinishedSegments();
    setSustainLevel(sustainLevel);
    setRelease(releaseTime);
}

void ControlEnvelope::clear()
{
    level = 0.0f;
    segment = idle;
    current = nullptr;
}
