#pragma once

#include "FFTReal.h"

#include <memory>
#include <vector>

namespace dsp
{

struct WavetableData;

/** Builds the lower wavetable levels from the full-band one: one forward FFT of the top
    level, then, octave by octave, the harmonics that would fold over are removed and the rest
    is transformed back. Runs once per process while the tables are built. */
class WavetableMipMapper
{
public:
    WavetableMipMapper();

    /** Fills every level below the highest from the highest one (guard samples excluded). */
    void build(WavetableData& data);

private:
    std::shared_ptr<FFTReal> fft;
    std::vector<float> timeBuffer, real, imaginary;
};

} // namespace dsp
