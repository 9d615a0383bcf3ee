#pragma once

#include "dsp/LfoOscInterface.h"

#include <cstddef>

/** What an "LfoShape" setting selects: the oscillator's shape type and the sign the owner
    applies to its output (a falling ramp is the rising one turned over). */
struct LfoShapeMapping
{
    int shapeType = 0;
    float polarity = 1.0f;
};

/** Translates an "LfoShape" setting 0..9; anything else gives the sine. */
LfoShapeMapping getLfoShapeMapping(int setting);

/** The control-rate LFO: one of ten shapes held in place (no heap), with a sample-and-hold
    and an output smoother on top. Switching the shape keeps the phase and every setting and
    restarts the random state. Shape types: 0 sine, 1 triangle, 2 square, 3 rising saw,
    4 half cosine, 5 white noise, 6 brown noise, 7 red noise, 8 N-phase sine, 9 chaos sine.

    Runs on the audio thread once per control sub-block; not copyable. */
class LfoOscillator
{
public:
    enum ShapeType
    {
        sine = 0,
        triangle,
        square,
        saw,
        halfCosine,
        whiteNoise,
        brownNoise,
        redNoise,
        nPhase,
        chaosSine,
        numShapeTypes
    };

    LfoOscillator();
    ~LfoOscillator();
    LfoOscillator(const LfoOscillator&) = delete;
    LfoOscillator& operator=(const LfoOscillator&) = delete;

    void setShape(int type);
    int getShapeType() const { return shapeType; }

    void setSampleRate(float rate);
    /** Length of one cycle in seconds (tempo-synced owners pass beats x 60 / tempo). */
    void setPeriod(float seconds);
    void setShapeParameter(int index, float value);
    /** Sample-and-hold interval in LFO periods; 0 (or up to 1e-6) switches it off. */
    void setSampleAndHoldLength(float periods);
    /** Smoothing time in LFO periods; 0 switches it off. */
    void setSmoothingLength(float periods);

    /** Hands the shape the present period and parameters again. */
    void refresh();
    /** Sets the shape's phase and the sample-and-hold clock, and takes a new held value. */
    void setPhase(double phase);
    double getPhase() const { return shape->getPhase(); }
    /** Restarts the shape's random state and sets its phase to 0. */
    void resetShape();
    /** The phase, random state, sample-and-hold and smoothing as a new oscillator of the same shape and
        settings has them. */
    void startAfresh();

    /** Smoothed value when smoothing is on, else the held value when sample-and-hold is on,
        else the shape's own value. */
    float getValue() const;
    /** Moves n samples on, splitting the step at the last sample-and-hold tick inside it. */
    void advance(int numSamples);

    float getSampleRate() const { return sampleRate; }
    float getPeriod() const { return period; }
    bool isSampleAndHoldOn() const { return sampleAndHoldOn; }
    bool isSmoothingOn() const { return smoothingOn; }
    /** The shape's own value, before sample-and-hold and smoothing. */
    float getShapeValue() const { return shape->getValue(); }

private:
    void placeShape(int type);
    /** The shape object of that type built again in place, with the settings and at the phase given. */
    void rebuildShape(int type, double phase);
    void destroyShape();
    void advanceOnce(int numSamples);
    void updateLfoSmoothingCoefficient();
    void updateLfoSampleAndHoldIncrement();

    static constexpr std::size_t storageSize = 128;
    static constexpr std::size_t storageAlignment = 16;
    alignas(storageAlignment) unsigned char storage[storageSize];
    dsp::LfoOscInterface* shape = nullptr;

    float sampleRate = 44100.0f;
    float period = 1.0f;
    float shapeParameters[2] = {0.0f, 0.0f};
    float sampleAndHoldLength = 0.0f;
    float smoothingLength = 0.0f;
    int shapeType = -1;
    double sampleAndHoldPhase = 0.0;
    double sampleAndHoldIncrement = 0.0;
    float heldValue = 0.0f;
    float smoothedValue = 0.0f;
    float smoothingCoefficient = 0.0f;
    bool sampleAndHoldOn = false;
    bool smoothingOn = false;
};
