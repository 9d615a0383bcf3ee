#include "XLfo.h"

#include "dsp/FastMath.h"

#include <cmath>

XLfo::XLfo(ModulatorOwner& ownerToUse)
    : Modulator(ownerToUse)
{
    threshold = 0.001f;
}

void XLfo::setSampleRate(float rate)
{
    applyWaitingSettings();
    sampleRate = rate;
    oscillator.setSampleRate(rate);
    fade.sampleRate = rate;
    updateFadeMultiplier();
}

void XLfo::advance(float numSamples)
{
    if (!active)
        return;
    const int n = static_cast<int>(numSamples);
    if (fade.level < 1.0)
    {
        fade.level *= dsp::powBySquaring(fade.multiplier, n);
        if (fade.level > 1.0)
            fade.level = 1.0;
    }
    oscillator.advance(n);
}

void XLfo::reset()
{
    applyWaitingSettings();
    oscillator.resetShape();
    restartFade();
}

void XLfo::resendParameterValues()
{
    setRate(rateInBeats);
    setFadeIn(fadeInBeats);
}

void XLfo::startAfresh()
{
    oscillator.startAfresh();
    fade.level = 1.0;
    running = false;
}

void XLfo::noteOn()
{
    // Neither the phase restart nor the fade's restart reads what waits (see setRate): a note leaves it
    // waiting.
    if (!freeRunning)
        oscillator.setPhase(resyncPhase);
    restartFade();
    running = true;
}

void XLfo::setRate(float beats)
{
    rateInBeats = beats;
    // Off, the LFO never reads its period, and a patch load ramps the rates of all of them, voice by voice:
    // a change waits until the LFO is switched on or another oscillator setting needs it. Each period setter
    // only overwrites what it derives from the period, so the last of a run of changes leaves the same state
    // as all of them in turn; the tempo cannot differ at the hand-over either, as every tempo change converts
    // the rate again at once.
    if (!active)
    {
        rateWaiting = true;
        return;
    }
    oscillator.setPeriod(beatsToSeconds(beats));
}

void XLfo::applyWaitingSettings()
{
    if (rateWaiting)
    {
        rateWaiting = false;
        oscillator.setPeriod(beatsToSeconds(rateInBeats));
    }
    if (fadeWaiting)
    {
        fadeWaiting = false;
        updateFadeMultiplier();
    }
}

void XLfo::setDepth(float depth)
{
    if (std::fabs(depth) > threshold)
        applyWaitingSettings();
    if (amount <= threshold && depth > threshold)
        oscillator.setPhase(0.0);
    amount = depth;
    updateActivity(std::fabs(depth) > threshold);
}

void XLfo::setShape(int setting)
{
    applyWaitingSettings();
    const LfoShapeMapping mapping = getLfoShapeMapping(setting);
    outputScale = mapping.polarity;
    oscillator.setShape(mapping.shapeType);
}

void XLfo::setSampleAndHold(float periods)
{
    applyWaitingSettings();
    oscillator.setSampleAndHoldLength(periods);
}

void XLfo::setSmoothing(float periods)
{
    applyWaitingSettings();
    oscillator.setSmoothingLength(periods);
}

void XLfo::setResync(float value)
{
    freeRunning = value >= static_cast<float>(resyncLimitPercent) / 100.0f;
    if (!freeRunning)
        resyncPhase = value;
}

void XLfo::setFadeIn(float beats)
{
    fadeInBeats = beats;
    fade.fadeTime = beatsToSeconds(beats);
    // Off, the LFO reads the fade's multiplier only once it is on again, and its exponential is the costly
    // part of a patch load's fade-in ramps: it waits as the rate does. A fade too short to matter sets the
    // level at once, as it always has; the note-on's restart reads only the time.
    if (!active && !fadeIsShorterThanOneSample())
    {
        fadeWaiting = true;
        return;
    }
    fadeWaiting = false;
    updateFadeMultiplier();
}

bool XLfo::fadeIsShorterThanOneSample() const
{
    return fade.fadeTime * fade.sampleRate < 1.0f;
}

void XLfo::updateFadeMultiplier()
{
    if (fadeIsShorterThanOneSample())
    {
        fade.multiplier = 1.0;
        // Without a fade the level could never reach full depth from where it stands.
        fade.level = 1.0;
        return;
    }
    const float samples = fade.fadeTime * fade.sampleRate;
    fade.multiplier =
        std::exp(-static_cast<double>(std::log(fade.startLevel)) / static_cast<double>(samples));
}

void XLfo::restartFade()
{
    fade.level = fadeIsShorterThanOneSample() ? 1.0 : static_cast<double>(fade.startLevel);
}
