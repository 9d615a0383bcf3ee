/*
 * Turns the modulation parameters into scaled amounts, then combines them with the voice's source
 * values into one cutoff offset in octaves and a per-sample depth. The parameter setters store a
 * value and call update(), which derives the amounts and sets updateCount. applyIfDue() uses that
 * count to decide whether the filter needs new values, and it also advances the glide that carries
 * the velocity share of the envelope amount.
 */
#include "FilterModulation.h"

#include "Filter.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float semitoneScale = 19.0f / 12.0f;
constexpr float pitchWordToOctaves = 1.0f / 65536.0f;
} // namespace

void FilterModulation::setKeyTrackAmount(float v)
{
    keyTrack = v;
    update();
}

void FilterModulation::setKeyTrackSwitch(float v)
{
    keyTrackSwitch = v;
    update();
}

void FilterModulation::setLfoDepth(float v)
{
    lfoDepth = v;
    update();
}

void FilterModulation::setLfoSource(float v)
{
    lfoSource = v;
    update();
}

void FilterModulation::setEnvDepth(float v)
{
    envDepth = v;
    update();
}

void FilterModulation::setEnvSource(float v)
{
    envSource = v;
    update();
}

void FilterModulation::setCutoffPressureAmount(float x)
{
    cutoffPressureAmount = x;
    update();
}

void FilterModulation::setLfoPressureAmount(float x)
{
    lfoPressureAmount = x;
    update();
}

void FilterModulation::setModulationInput(float v)
{
    modulationInput = v;
    update();
}

void FilterModulation::setEnvVelocityAmount(float x)
{
    envVelocityAmount = x;
    update();
}

void FilterModulation::setEnvVelocity(float v)
{
    // std::clamp would let NaN through, so non-finite input is caught first and becomes the
    // neutral 1, which gives a zero offset.
    envVelocity = std::isfinite(v) ? std::clamp(v, 0.0f, 2.0f) : 1.0f;
    update();
}

FilterModulation::FilterModulation()
{
    envVelocityOffset.setTime(0.05f);
    envVelocityOffset.setEpsilon(0.01f);
    envVelocityOffset.setImmediate(0.0f);
}

void FilterModulation::setSampleRate(float fs)
{
    envVelocityOffset.setSampleRate(fs);
}

void FilterModulation::settle()
{
    envVelocityOffset.jumpToTarget();
    // Must follow the jump, because envModAmount and updateCount are derived from where the glide
    // stands.
    update();
}

void FilterModulation::startAfresh()
{
    modulationInput = 0.0f;
    envVelocity = 1.0f;
    envVelocityOffset.setImmediate(0.0f);
    update();
    envVelocityOffset.jumpToTarget();
}

void FilterModulation::update()
{
    keyTrackAmount = keyTrack * (keyTrackSwitch == 0.0f ? semitoneScale : pitchWordToOctaves);
    // With depth 0.5, pressure amount 0.5, input 1 and a nonzero source switch, this gives (0.5 +
    // 0.5) x 4 = 4 octaves.
    lfoModAmount =
        (lfoDepth + lfoPressureAmount * modulationInput) * (lfoSource != 0.0f ? 4.0f : semitoneScale);
    cutoffPressureOffset = cutoffPressureAmount * 7.5f;
    const float offset = (envVelocity - 1.0f) * envVelocityAmount * 2.5f;
    // Every setter passes through here, so an unchanged target must not restart a glide under way.
    if (offset != envVelocityOffset.getTarget())
        envVelocityOffset.setTarget(offset);
    const float e = envDepth + envVelocityOffset.getValue();
    envModAmount = e * 7.5f;
    // A gliding amount goes on reaching the filter until it stands.
    const bool active = keyTrackAmount != 0.0f || lfoModAmount != 0.0f || e != 0.0f ||
                        cutoffPressureOffset != 0.0f || envVelocityOffset.isGliding();
    // -1 is never counted down. 1 grants a final pass, so amounts that have just become zero still
    // reach the filter.
    updateCount = active ? -1 : 1;
}

void FilterModulation::applyIfDue(Filter& filter, const Sources& s, int n)
{
    if (updateCount == 0)
        return;
    if (envVelocityOffset.isGliding())
    {
        envVelocityOffset.advance(n);
        envModAmount = (envDepth + envVelocityOffset.getValue()) * 7.5f;
        // Once the glide stands, activity is judged again; if nothing else is active, this pass
        // becomes the last.
        if (!envVelocityOffset.isGliding())
            update();
    }
    const float l = lfoSource != 0.0f ? s.sampleHoldOutput : s.lfoCosine;
    const float e = envSource != 0.0f ? s.adsrLast : s.arLast;
    float offset = e * envModAmount + l * lfoModAmount + cutoffPressureOffset * s.pressure;
    if (keyTrackSwitch != 0.0f)
    {
        // A word 65536 above the centre, with keyTrack at 1, adds one octave.
        offset += (s.vco1PitchWord - keyTrackCentre) * keyTrackAmount;
        filter.setModulationDepth(0.0f);
    }
    else
    {
        // The sample-and-hold mix moves the cutoff per sample; its depth is the amount.
        filter.setModulationDepth(keyTrackAmount);
    }
    filter.setModulationOffset(offset);
    filter.markForUpdate();
    if (updateCount > 0)
        --updateCount;
}
