#include "SwitchCrossfade.h"

#include <algorithm>
#include <cmath>

namespace dsp
{

SwitchCrossfade::SwitchCrossfade()
{
    updateRampTime();
}

void SwitchCrossfade::setTarget(bool on)
{
    ramp.setTarget(on ? 1.0f : 0.0f);
}

void SwitchCrossfade::advance(int n)
{
    previous = static_cast<float>(ramp.current);
    ramp.advance(n);
}

int SwitchCrossfade::samplesToTarget() const
{
    if (ramp.step == 0.0)
        return 0;
    return static_cast<int>(std::ceil(std::fabs(ramp.target - ramp.current) / ramp.step));
}

void SwitchCrossfade::jumpToTarget()
{
    ramp.jumpToTarget();
    previous = ramp.target;
}

void SwitchCrossfade::setFadeTime(double seconds)
{
    fadeTime = seconds;
    updateRampTime();
}

void SwitchCrossfade::setSampleRate(double rate)
{
    sampleRate = rate;
    updateRampTime();
}

void SwitchCrossfade::updateRampTime()
{
    // The ramp runs at the real sample rate with a ramp time fixed in seconds, so the
    // switch lasts equally long at every rate. (Deriving the ramp time from the sample
    // rate instead would make the fade shorter in time as the rate rises.)
    const float r = static_cast<float>(1.0 / std::max(referenceRate * fadeTime, 1.0));
    ramp.setSampleRate(static_cast<float>(sampleRate));
    if (r == 0.0f)
    {
        ramp.jumpToTarget();
        ramp.rampTime = r;
    }
    else
    {
        ramp.setRampTime(r);
    }
}

} // namespace dsp
