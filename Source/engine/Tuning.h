#pragma once

/** Voicing constants the processor owns and copies into every voice at preparation: the
    exponent of the pitch glides' epsilon and the gains and output mix of the two-pole
    filter type. */
class Tuning
{
public:
    virtual ~Tuning() = default;

    double glideEpsilonExponent = 2.0;
    double svfOutputGainDb = -1.85;
    double svfInputGainDb = -5.5;
    double svfLowPassMix = 1.0;
    double svfBandPassMix = 0.0;
    double svfHighPassMix = 0.0;
};
