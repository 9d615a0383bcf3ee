#pragma once

namespace dsp
{

/** One exponential approach with a known end.

    The value is offset + distance; every sample distance is multiplied by coefficient.
    The segment aims one threshold beyond its goal and counts the samples until it crosses
    the goal, so a reader that only looks once per sub-block can still tell exactly when it
    ends. Plain value type, audio thread only. */
struct ExpSegment
{
    static constexpr int endless = 2147483647;

    float distance = 1.0f;
    float threshold = 0.00390625f;
    float goal = 0.0f;
    float coefficient = 0.99609375f;
    float offset = 0.0f;
    int samplesLeft = 0;

    ExpSegment() { computeLength(); }

    /** Starts a new approach from `from` towards the goal; samplesLeft is left as it is. */
    void restart(float from);

    /** Counts the samples until the value crosses the goal. */
    void computeLength();

    /** Moves n samples on without producing output; lands exactly on the goal at the end. */
    void advance(int n);

    /** Writes n successive values; after the end the last value is held (no snap). */
    void render(float* out, int n);

    float value() const { return offset + distance; }

    void configure(float newGoal, float newCoefficient, float newThreshold, float from);
    void configureFromCurrent(float newGoal, float newCoefficient, float newThreshold);
    void configureWithLength(float newGoal, float newCoefficient, float newThreshold, float from,
                             int lengthInSamples);
};

} // namespace dsp
