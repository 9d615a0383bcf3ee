/*
 * Runs one interchangeable LFO shape, built in storage inside the object, and passes its output
 * through an optional sample-and-hold and an optional smoother. Setters keep the coefficients of
 * both stages in step with rate and period, and advance moves everything on by a number of
 * samples. The settings are stored here as well as in the shape, so a newly built shape can be
 * given them again. A shape must be alive whenever a setter or getValue runs.
 */
#include "LfoOscillator.h"

#include "dsp/FastMath.h"
#include "dsp/LfoOscBasicShapes.h"
#include "dsp/LfoOscChaosin.h"
#include "dsp/LfoOscNPhase.h"
#include "dsp/LfoOscNoiseBrown.h"
#include "dsp/LfoOscNoiseRed.h"
#include "dsp/LfoOscNoiseWhite.h"

#include <cmath>
#include <new>

namespace
{

template <typename Shape> dsp::LfoOscInterface* placeIn(unsigned char* storage)
{
    // Placement new takes no heap memory. The object has to be ended by an explicit destructor
    // call, which destroyShape makes.
    return new (storage) Shape();
}

template <typename... Shapes> constexpr bool allFit(std::size_t size, std::size_t alignment)
{
    return ((sizeof(Shapes) <= size && alignof(Shapes) <= alignment) && ...);
}

} // namespace

// Settings 5 and 6 reuse the saw and half-cosine shapes with a factor of -1. Setting 0 and unknown
// numbers give the sine.
LfoShapeMapping getLfoShapeMapping(int setting)
{
    switch (setting)
    {
    case 1:
        return {LfoOscillator::triangle, 1.0f};
    case 2:
        return {LfoOscillator::square, 1.0f};
    case 3:
        return {LfoOscillator::saw, 1.0f};
    case 4:
        return {LfoOscillator::halfCosine, 1.0f};
    case 5:
        return {LfoOscillator::saw, -1.0f};
    case 6:
        return {LfoOscillator::halfCosine, -1.0f};
    case 7:
        return {LfoOscillator::chaosSine, 1.0f};
    case 8:
        return {LfoOscillator::brownNoise, 1.0f};
    case 9:
        return {LfoOscillator::redNoise, 1.0f};
    default:
        return {LfoOscillator::sine, 1.0f};
    }
}

LfoOscillator::LfoOscillator()
{
    // The shape comes first because the two update helpers read its value when they switch their
    // stage on.
    placeShape(sine);
    shapeType = sine;
    shape->setSampleRate(44100.0f);
    updateLfoSampleAndHoldIncrement();
    updateLfoSmoothingCoefficient();
    shape->setPeriod(period);
    for (int i = 0; i < 2; ++i)
        shape->setParameter(i, shapeParameters[i]);
    shape->setPhase(0.0);
    sampleAndHoldPhase = 0.0;
    heldValue = shape->getValue();
}

LfoOscillator::~LfoOscillator()
{
    // A shapeType of -1 means that no shape is alive in the storage.
    if (shapeType >= 0)
        destroyShape();
}

// Expects the storage to hold no live shape: it overwrites whatever is there. The assertion stops
// the build if a listed shape outgrows the storage.
void LfoOscillator::placeShape(int type)
{
    static_assert(
        allFit<dsp::LfoOscSin, dsp::LfoOscTriangle, dsp::LfoOscSquare, dsp::LfoOscSaw, dsp::LfoOscHalfCos,
               dsp::LfoOscNoiseWhite, dsp::LfoOscNoiseBrown, dsp::LfoOscNoiseRed, dsp::LfoOscNPhase,
               dsp::LfoOscChaosin>(storageSize, storageAlignment),
        "every shape must fit the oscillator's in-place storage");
    switch (type)
    {
    case triangle:
        shape = placeIn<dsp::LfoOscTriangle>(storage);
        break;
    case square:
        shape = placeIn<dsp::LfoOscSquare>(storage);
        break;
    case saw:
        shape = placeIn<dsp::LfoOscSaw>(storage);
        break;
    case halfCosine:
        shape = placeIn<dsp::LfoOscHalfCos>(storage);
        break;
    case whiteNoise:
        shape = placeIn<dsp::LfoOscNoiseWhite>(storage);
        break;
    case brownNoise:
        shape = placeIn<dsp::LfoOscNoiseBrown>(storage);
        break;
    case redNoise:
        shape = placeIn<dsp::LfoOscNoiseRed>(storage);
        break;
    case nPhase:
        shape = placeIn<dsp::LfoOscNPhase>(storage);
        break;
    case chaosSine:
        shape = placeIn<dsp::LfoOscChaosin>(storage);
        break;
    default:
        shape = placeIn<dsp::LfoOscSin>(storage);
        break;
    }
}

void LfoOscillator::destroyShape()
{
    shape->~LfoOscInterface();
    shape = nullptr;
}

void LfoOscillator::setShape(int type)
{
    if (type < 0 || type >= numShapeTypes)
        type = sine;
    // Choosing the current shape again must not rebuild it, which would restart its internal
    // state. A real change carries the phase across.
    if (type == shapeType)
        return;
    rebuildShape(type, shape->getPhase());
}

void LfoOscillator::rebuildShape(int type, double phase)
{
    destroyShape();
    // Marks the storage as empty while the new shape is built, so the destructor cannot destroy
    // the old one twice.
    shapeType = -1;
    placeShape(type);
    shapeType = type;
    shape->setSampleRate(sampleRate);
    // Sends the stored period and parameters to the new shape; the sample rate is not part of
    // refresh and is set just before.
    refresh();
    shape->setPhase(phase);
    sampleAndHoldPhase = phase;
    heldValue = shape->getValue();
}

void LfoOscillator::setSampleRate(float rate)
{
    sampleRate = rate;
    shape->setSampleRate(rate);
    updateLfoSampleAndHoldIncrement();
    updateLfoSmoothingCoefficient();
}

void LfoOscillator::setPeriod(float seconds)
{
    period = seconds;
    shape->setPeriod(seconds);
    // Smoothing and hold lengths are counted in LFO periods, so both coefficients depend on the
    // period.
    updateLfoSmoothingCoefficient();
    updateLfoSampleAndHoldIncrement();
}

void LfoOscillator::setShapeParameter(int index, float value)
{
    if (index < 0 || index > 1)
        return;
    shapeParameters[index] = value;
    shape->setParameter(index, value);
}

void LfoOscillator::setSampleAndHoldLength(float periods)
{
    sampleAndHoldLength = periods;
    updateLfoSampleAndHoldIncrement();
}

void LfoOscillator::setSmoothingLength(float periods)
{
    smoothingLength = periods;
    updateLfoSmoothingCoefficient();
}

void LfoOscillator::refresh()
{
    shape->setPeriod(period);
    updateLfoSmoothingCoefficient();
    updateLfoSampleAndHoldIncrement();
    for (int i = 0; i < 2; ++i)
        shape->setParameter(i, shapeParameters[i]);
}

void LfoOscillator::setPhase(double phase)
{
    shape->setPhase(phase);
    // The hold restarts in step with the shape and samples it at once; the smoothed value is left
    // to glide there.
    sampleAndHoldPhase = phase;
    heldValue = shape->getValue();
}

// Restarts the shape alone: the hold's phase, the held value and the smoothed value carry on.
void LfoOscillator::resetShape()
{
    shape->reset();
    shape->setPhase(0.0);
}

void LfoOscillator::startAfresh()
{
    // A shape built anew: its random state is the one it is built with.
    rebuildShape(shapeType, 0.0);
    smoothedValue = 0.0f;
}

float LfoOscillator::getValue() const
{
    // Smoothing is tested first because its target is already the held value when both stages are
    // on.
    if (smoothingOn)
        return smoothedValue;
    if (sampleAndHoldOn)
        return heldValue;
    return shape->getValue();
}

void LfoOscillator::advance(int numSamples)
{
    if (sampleAndHoldOn)
    {
        // The block is split at its last hold tick so that the shape is sampled there and not at
        // the block's end. With increment 0.25, phase 0.5 and 8 samples the sum is 2.5, so the
        // last tick is 2; it falls after (2 - 0.5) / 0.25 = 6 samples, leaving 2. Earlier ticks in
        // the block are passed over.
        const int lastTick = dsp::floorToInt(numSamples * sampleAndHoldIncrement + sampleAndHoldPhase);
        if (lastTick >= 1)
        {
            int upToTick =
                static_cast<int>(std::ceil((lastTick - sampleAndHoldPhase) / sampleAndHoldIncrement));
            // Rounding in the division could otherwise carry the tick past the end of the block.
            if (upToTick > numSamples)
                upToTick = numSamples;
            advanceOnce(upToTick);
            if (numSamples - upToTick > 0)
                advanceOnce(numSamples - upToTick);
            return;
        }
    }
    advanceOnce(numSamples);
}

void LfoOscillator::advanceOnce(int numSamples)
{
    shape->advance(numSamples);
    if (smoothingOn)
    {
        const float target = sampleAndHoldOn ? heldValue : shape->getValue();
        // Raising the coefficient to the sample count gives the same result as that many single
        // steps towards a fixed target. A coefficient of 0.5 over 2 samples leaves 0.25 of the
        // distance. The target is the value held before this stretch's tick, since the hold is
        // updated afterwards.
        const float decay = dsp::powBySquaring(smoothingCoefficient, numSamples);
        smoothedValue += (1.0f - decay) * (target - smoothedValue);
    }
    if (sampleAndHoldOn)
    {
        sampleAndHoldPhase += sampleAndHoldIncrement * numSamples;
        if (sampleAndHoldPhase >= 1.0)
        {
            sampleAndHoldPhase -= std::floor(sampleAndHoldPhase);
            heldValue = shape->getValue();
        }
    }
}

void LfoOscillator::updateLfoSmoothingCoefficient()
{
    if (smoothingLength <= 0.0f)
    {
        smoothingCoefficient = 0.0f;
        smoothingOn = false;
        return;
    }
    // Switching on starts from the present output, so the value does not jump.
    if (!smoothingOn)
        smoothedValue = sampleAndHoldOn ? heldValue : shape->getValue();
    // After smoothingLength periods about 2^-5.75 of a step remains, so some 98 percent is
    // covered. The 0.1 keeps the divisor above zero for tiny lengths.
    smoothingCoefficient = dsp::fastPow2(-5.75f / (smoothingLength * period * sampleRate + 0.1f));
    smoothingOn = true;
}

void LfoOscillator::updateLfoSampleAndHoldIncrement()
{
    // Tiny lengths count as off, which also keeps the division below away from a zero length.
    if (sampleAndHoldLength <= 1.0e-6f)
    {
        sampleAndHoldIncrement = 0.0;
        sampleAndHoldOn = false;
        return;
    }
    if (!sampleAndHoldOn)
        heldValue = shape->getValue();
    // The fraction of a hold interval per sample: length 0.5, period 1 s and rate 44100 give 1 /
    // 22050, a tick every 22050 samples.
    sampleAndHoldIncrement =
        1.0 / (static_cast<double>(sampleAndHoldLength) * static_cast<double>(period) * sampleRate);
    sampleAndHoldOn = true;
}
