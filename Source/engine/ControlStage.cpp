/*
 * Turns gate requests and LFO settings into two envelope signals and an LFO phase. Most setters
 * leave a flag for the next control step, which applies changed triggers and the rate, then the
 * gates, and then looks for a half-period boundary that may open or close the envelopes following
 * the LFO. Rendering comes after the step: it writes the envelopes and moves the phase on. The
 * dormant methods do the phase work alone, for a stage whose envelopes are idle.
 */
#include "ControlStage.h"

#include "VoiceBusLayout.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.141592653589793;
constexpr double twoPi = 6.283185307179586;
// A synchronised rate counts cycles per two beats: rate x bpm x (2 pi / 120) radians/s.
constexpr double radiansPerBeatCycle = 0.05235987755982988;
// A sub-block bound long enough to never matter, for a stopped LFO.
constexpr int noBoundary = 1 << 30;
} // namespace

ControlStage::ControlStage()
{
    ar.setAttack(10.0f);
    ar.setDecay(0.001f);
    ar.setSustainLevel(1.0f);
    ar.setRelease(10.0f);
    adsr.setAttack(10.0f);
    adsr.setDecay(10.0f);
    adsr.setSustainLevel(0.5f);
    adsr.setRelease(10.0f);
}

void ControlStage::setSampleRate(float fs)
{
    sampleRate = fs;
    adsr.setSampleRate(fs);
    ar.setSampleRate(fs);
    updateLfoIncrement();
}

void ControlStage::setSignalBuses(float* block)
{
    adsrOut = voicebus::bus(block, voicebus::adsr);
    arOut = voicebus::bus(block, voicebus::ar);
}

void ControlStage::setTempo(float newBpm)
{
    bpm = newBpm;
    // The sample rate is 0 until setSampleRate is called; until then the increment is left to a
    // later control step.
    if (sampleRate > 0.0f)
        updateLfoIncrement();
    else
        rateDirty = true;
}

void ControlStage::setSync(bool on)
{
    sync = on;
    rateDirty = true;
}

void ControlStage::setRate(float hz)
{
    rate = hz;
    rateDirty = true;
}

void ControlStage::setArLfoTrigger(bool on)
{
    arLfoTrigger = on;
    arTriggerDirty = true;
}

void ControlStage::setAutoRepeat(bool on)
{
    autoRepeat = on;
    adsrTriggerDirty = true;
}

void ControlStage::setAdsrLfoTrigger(bool on)
{
    adsrLfoTrigger = on;
    adsrTriggerDirty = true;
}

void ControlStage::updateLfoIncrement()
{
    // At 120 bpm a synchronised rate of 1 gives 120 x 0.05236 = 6.283 radians/s: one cycle per
    // second, which is two beats.
    const double omega =
        static_cast<double>(rate) * (sync ? static_cast<double>(bpm) * radiansPerBeatCycle : twoPi);
    if (!(omega > 0.0) || !(sampleRate > 0.0f))
    {
        // A stopped LFO never reaches a boundary.
        increment = 0.0f;
        samplesPerRadian = static_cast<float>(noBoundary);
        return;
    }
    increment = static_cast<float>(omega / sampleRate);
    samplesPerRadian = static_cast<float>(sampleRate / omega);
}

void ControlStage::requestGateOn()
{
    gateOnPending = true;
    gateOnLast = true;
}

void ControlStage::requestGateOff()
{
    gateOffPending = true;
    gateOnLast = false;
}

void ControlStage::handleGateOn()
{
    if (!gateOnPending)
        return;
    gateOnPending = false;
    if (retrigger)
    {
        phase = 0.0;
        // Makes findBoundary report a cycle start in this same step, which opens the envelopes
        // that follow the LFO.
        pulse = true;
    }
    if (!adsrLfoTrigger)
    {
        adsr.gateOn();
        adsrFollowsLfo = false;
    }
    else
    {
        // With auto-repeat the LFO alone opens the envelope.
        if (!autoRepeat)
            adsr.gateOn();
        adsrFollowsLfo = true;
    }
    ar.gateOn();
    arFollowsLfo = arLfoTrigger;
}

void ControlStage::handleGateOff()
{
    if (!gateOffPending)
        return;
    gateOffPending = false;
    if (!autoRepeat)
    {
        adsr.gateOff();
        adsrFollowsLfo = false;
    }
    if (!arLfoTrigger)
    {
        arFollowsLfo = false;
        ar.gateOff();
    }
}

void ControlStage::controlClockSubBlockLength(bool keyHeld)
{
    pulse = false;

    if (adsrTriggerDirty)
    {
        // Auto-repeat stands in for a held key: only when both are missing does a changed trigger
        // setting release the envelope.
        const bool gate = autoRepeat || keyHeld;
        if (adsrLfoTrigger && gate)
        {
            adsrFollowsLfo = true;
        }
        else
        {
            adsrFollowsLfo = false;
            if (!gate)
                adsr.gateOff();
        }
        adsrTriggerDirty = false;
    }

    if (arTriggerDirty)
    {
        arFollowsLfo = arLfoTrigger;
        if (!arLfoTrigger && !keyHeld)
            ar.gateOff();
        arTriggerDirty = false;
    }

    if (rateDirty)
    {
        updateLfoIncrement();
        rateDirty = false;
    }

    // The later request is handled second and so decides: off then on ends in an attack, on then
    // off leaves the envelopes closing.
    if (gateOnLast)
    {
        handleGateOff();
        handleGateOn();
    }
    else
    {
        handleGateOn();
        handleGateOff();
    }

    if (findBoundary())
    {
        if (pulse)
        {
            if (adsrFollowsLfo)
                adsr.gateOn();
            if (arFollowsLfo)
                ar.gateOn();
        }
        else
        {
            if (adsrFollowsLfo)
                adsr.gateOff();
            if (arFollowsLfo)
                ar.gateOff();
        }
    }

    updateOutputs();
}

bool ControlStage::findBoundary()
{
    // With `<=`, a phase of exactly pi has distance 0 and meets its boundary; with `<` that half
    // period would be passed over.
    const double target = phase <= pi ? pi : twoPi;
    const double x =
        std::min((target - phase) * static_cast<double>(samplesPerRadian), static_cast<double>(noBoundary));
    // In the default rounding mode m >> 1 is the whole part of x: 10.7 gives lrint(20.9) = 21 and
    // so 10 samples. m is below 2 just when less than one sample is left.
    const long m = std::lrint(2.0 * x - 0.5);
    samplesToBoundary = static_cast<int>(m >> 1);
    if (!pulse && m >= 2)
        return false;
    // Without a retrigger, less than a sample is left here: a phase just under 2 pi starts a
    // cycle, one at or just under pi ends the first half.
    const bool high = phase < 0.5 * pi || phase > 1.5 * pi;
    pulse = pulse || high;
    return true;
}

void ControlStage::updateOutputs()
{
    setOutputsFor(phase);
}

void ControlStage::setOutputsFor(double lfoPhase)
{
    // Kept apart from `phase`, which rendering moves on, so that a cosine read late still belongs
    // to the control step.
    outputPhase = lfoPhase;
    cosPending = true;
    squareOut = lfoPhase < pi ? 1.0f : 0.0f;
}

bool ControlStage::isDormant() const noexcept
{
    // An idle envelope that follows the LFO is not dormant: the next cycle start would open it.
    return !adsrTriggerDirty && !arTriggerDirty && !rateDirty && !gateOnPending && !gateOffPending &&
           !adsrFollowsLfo && !arFollowsLfo && adsr.isIdle() && ar.isIdle();
}

void ControlStage::stepDormant()
{
    pulse = false;
    findBoundary();
}

void ControlStage::advanceDormant(int n)
{
    adsr.settleIdle();
    ar.settleIdle();
    adsrActive = arActive = false;
    advancePhase(n);
}

bool ControlStage::isBoundaryBeyond(int samples) const noexcept
{
    // The step and the samples per radian are two roundings of one ratio, and the boundary is rounded to
    // whole samples: a margin of a few samples covers both over any length the voices render.
    constexpr double margin = 4.0;
    const double target = phase <= pi ? pi : twoPi;
    const double x =
        std::min((target - phase) * static_cast<double>(samplesPerRadian), static_cast<double>(noBoundary));
    return x >= static_cast<double>(samples) + margin;
}

double ControlStage::advanceDormantSteps(int total, int length)
{
    adsr.settleIdle();
    ar.settleIdle();
    adsrActive = arActive = false;
    double lastStepPhase = phase;
    // Adds step by step, so the phase rounds just as separate calls would round it. A total of 100
    // in steps of 64 makes steps of 64 and 36 and returns the phase after the first. `length` must
    // be above 0, or `pos` never moves.
    for (int pos = 0; pos < total;)
    {
        const int len = std::min(length, total - pos);
        lastStepPhase = phase;
        pos += len;
        if (pos >= total)
        {
            // The last step leaves the boundary it found behind, as stepDormant does.
            pulse = false;
            findBoundary();
        }
        advancePhase(len);
    }
    return lastStepPhase;
}

void ControlStage::advancePhaseBy(std::uint64_t samples) noexcept
{
    // The count is split so that both products are exact (the increment is a float, 24 significant bits):
    // the high part is reduced exactly by fmod, and only the final sum rounds, once.
    constexpr std::uint64_t lowMask = (std::uint64_t{1} << 20) - 1;
    const auto step = static_cast<double>(increment);
    // For counts below 2^49 the high part has at most 29 significant bits, which with the
    // increment's 24 just fit the 53 of a double.
    const double high = std::fmod(static_cast<double>(samples & ~lowMask) * step, twoPi);
    const double low = static_cast<double>(samples & lowMask) * step;
    phase = std::fmod(phase + high + low, twoPi);
}

int ControlStage::getSubBlockLength() const
{
    if (samplesToBoundary != 0)
        return samplesToBoundary;
    if (!(rate > 0.0f))
        return noBoundary;
    // Limited before the cast, since a very slow rate gives more samples than an int holds: 44100
    // / 0.00001 is 4.41e9.
    return static_cast<int>(
        std::min(std::floor(static_cast<double>(sampleRate) / rate + 0.5), static_cast<double>(noBoundary)));
}

void ControlStage::renderEnvelopes(int n)
{
    // Read before rendering as well, because a release that ends inside this sub-block leaves the
    // envelope idle although its bus still holds samples of it.
    adsrActive = adsr.getSegment() != ControlEnvelope::idle;
    adsr.render(adsrOut, n);
    adsrActive = adsrActive || adsr.getSegment() != ControlEnvelope::idle;

    arActive = ar.getSegment() != ControlEnvelope::idle;
    ar.render(arOut, n);
    arActive = arActive || ar.getSegment() != ControlEnvelope::idle;

    advancePhase(n);
}

void ControlStage::advancePhase(int n)
{
    phase += n * static_cast<double>(increment);
    if (phase >= 2.0 * twoPi)
        phase = std::fmod(phase, twoPi);
    while (phase >= twoPi)
        phase -= twoPi;
}

void ControlStage::closeEnvelopes()
{
    adsr.clear();
    ar.clear();
}

void ControlStage::startAfresh()
{
    clear();
    phase = 0.0;
    outputPhase = 0.0;
    cosOut = 0.0f;
    cosPending = false;
    squareOut = 0.0f;
    samplesToBoundary = 0;
    pulse = false;
    adsrFollowsLfo = arFollowsLfo = false;
    adsrTriggerDirty = arTriggerDirty = rateDirty = true;
    gateOnPending = gateOffPending = gateOnLast = false;
    // Both count as active until the next render sets them, as they do after construction.
    arActive = adsrActive = true;
}

void ControlStage::clear()
{
    closeEnvelopes();
    if (adsrOut != nullptr)
        std::fill(adsrOut, adsrOut + 4096, 0.0f);
    if (arOut != nullptr)
        std::fill(arOut, arOut + 4096, 0.0f);
}

float ControlStage::lfoPressureOffset(float pressure, float amount)
{
    // Pressure 0 gives 0.2, 0.5 gives 2 and 1 gives 20, where the cap holds any higher pressure;
    // an amount of 0.5 halves these. A pressure of 0 therefore still adds 0.2 x amount.
    const double offset = std::min(0.2 * std::exp(pressure * std::log(100.0)), 20.0) * amount;
    return static_cast<float>(offset);
}
