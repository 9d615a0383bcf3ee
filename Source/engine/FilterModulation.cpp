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
    envVelocity = std::isfinite(v) ? std::clamp(v, 0.0f, 2.0f) : 1.0f;
    update();
}

void FilterModulation::update()
{
    keyTrackAmount = keyTrack * (keyTrackSwitch == 0.0f ? semitoneScale : pitchWordToOctaves);
    lfoModAmount =
        (lfoDepth + lfoPressureAmount * modulationInput) * (lfoSource != 0.0f ? 4.0f : semitoneScale);
    cutoffPressureOffset = cutoffPressureAmount * 7.5f;
    const float envVelocityOffset = (envVelocity - 1.0f) * envVelocityAmount * 2.5f;
    const float e = envDepth + envVelocityOffset;
    envModAmount = e * 7.5f;
    const bool active =
        keyTrackAmount != 0.0f || lfoModAmount != 0.0f || e != 0.0f || cutoffPressureOffset != 0.0f;
    updateCount = active ? -1 : 1;
}

void FilterModulation::applyIfDue(Filter& filter, const Sources& s)
{
    if (updateCount == 0)
        return;
    const float l = lfoSource != 0.0f ? s.sampleHoldOutput : s.lfoCosine;
    const float e = envSource != 0.0f ? s.adsrLast : s.arLast;
    float offset = e * envModAmount + l * lfoModAmount + cutoffPressureOffset * s.pressure;
    if (keyTrackSwitch != 0.0f)
    {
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
