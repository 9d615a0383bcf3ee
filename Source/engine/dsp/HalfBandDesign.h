#pragma once

#include <vector>

namespace dsp
{

/** Coefficients of a polyphase half-band IIR (two parallel chains of first-order allpass
    sections in z^-2) with the given stopband attenuation in dB and transition width as a
    fraction of the filter's running rate. The passband ends at (1 - 2 w) / 4 and the
    stopband begins at (1 + 2 w) / 4 of that rate. The coefficients come out in rising
    order; the even ones belong to one chain, the odd ones to the other. Allocates: call
    it at construction, never on the audio thread. */
std::vector<double> designHalfBandCoefficients(double attenuationDb, double transitionWidth);

} // namespace dsp
