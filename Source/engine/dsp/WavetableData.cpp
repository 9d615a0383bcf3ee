/*
 * Computes two 16-bit lookup tables, the sawtooth levels and the hard-sync step residuals, each
 * inside the first call of its get. The sawtooth build runs in a fixed order: the geometry gives
 * the offsets that the later steps read, the raw ramp fills the top level, the mapper derives the
 * lower levels from it, and the guards are copied last from finished cycles.
 */
#include "WavetableData.h"

#include "WavetableMipMapper.h"

#include <cmath>
#include <mutex>
#include <vector>

namespace dsp
{

namespace
{

void fillGeometry(WavetableData& data)
{
    // The highest level sits first in the array, level 0 last.
    for (int l = 0; l < WavetableData::numLevels; ++l)
    {
        // Skips the level's own leading guard: level 12 starts at 1, level 11 at 4100 and level 0
        // at 49189.
        data.levelStart[l] =
            WavetableData::guardBefore + (WavetableData::highestLevel - l) * WavetableData::levelStride;
        data.levelSize[l] = WavetableData::tableSize;
        data.levelLog2Size[l] = WavetableData::log2TableSize;
    }
}

void fillRawSawtooth(WavetableData& data)
{
    constexpr int n = WavetableData::tableSize;
    std::int16_t* top = data.samples + data.levelStart[WavetableData::highestLevel];
    // A rising ramp from -1 to just under +1; the reset sits 1/64 of a cycle before the
    // table's end.
    for (int i = 0; i < n; ++i)
    {
        // Values climb by 8 per sample, from -16384 to 16376, which leaves half of the 16-bit
        // range as headroom.
        const float value = (static_cast<float>(i) * (2.0f / static_cast<float>(n)) - 1.0f) * 16384.0f;
        // Rotates the ramp by 64 samples: i = 64 lands at index 0 and i = 0 at 4032, where the
        // jump sits. Adding n keeps the remainder from going negative.
        top[(i - 64 + n) % n] = static_cast<std::int16_t>(static_cast<int>(value));
    }
}

void fillGuards(WavetableData& data)
{
    for (int l = 0; l < WavetableData::numLevels; ++l)
    {
        std::int16_t* level = data.samples + data.levelStart[l];
        const int size = data.levelSize[l];
        level[-1] = level[size - 1];
        level[size] = level[0];
        level[size + 1] = level[1];
    }
}

void buildWavetables(WavetableData& data)
{
    fillGeometry(data);
    fillRawSawtooth(data);
    WavetableMipMapper mapper;
    mapper.build(data);
    fillGuards(data);
}

void buildStepResiduals(StepResidualTable& table)
{
    constexpr int rows = StepResidualTable::numRows;
    constexpr int taps = StepResidualTable::numTaps;
    constexpr int points = rows * taps;
    constexpr double pi = 3.141592653589793;

    // S[i]: the integral of sinc from -taps/2 samples up to (i - points/2) / rows samples, as a
    // Riemann sum with 2^16 steps per sample.
    std::vector<double> integral(static_cast<std::size_t>(points));
    double sum = 0.0;
    for (int i = 0; i < points; ++i)
    {
        for (int j = 0; j < rows; ++j)
        {
            // k counts 1/65536 samples from -8 samples on; each i covers 256 of them, 1/256 of a
            // sample.
            const int k = -(taps / 2) * 65536 + rows * i + j;
            const double x = static_cast<double>(static_cast<float>(k) * (1.0f / 65536.0f));
            // sinc is 1 in the limit at 0, where the quotient would be 0/0.
            sum += x == 0.0 ? 1.0 : std::sin(pi * x) / (pi * x);
            if (j == 0)
                integral[static_cast<std::size_t>(i)] = sum * (1.0 / 65536.0);
        }
    }

    // Subtracting the middle value makes the step cross zero there, to match an ideal step from
    // -0.5 to 0.5.
    const double centre = integral[static_cast<std::size_t>(points / 2)];
    for (int i = 0; i < points; ++i)
    {
        const double idealStep = i >= points / 2 ? 0.5 : -0.5;
        const double residual = integral[static_cast<std::size_t>(i)] - centre - idealStep;
        const double window = (std::cos((i - points / 2) * pi / (points / 2)) + 1.0) * 0.5;
        // Neighbouring taps of a row lie one whole sample apart: i = 2048 goes to row 0, tap 8, as
        // -0.5 x 16384 = -8192, and i = 2049 to row 1, tap 8.
        const int row = i % rows;
        const int tap = i / rows;
        table.taps[row * taps + tap] =
            static_cast<std::int16_t>(static_cast<int>(window * residual * 16384.0));
    }
}

} // namespace

const WavetableData& WavetableData::get()
{
    static WavetableData data;
    static std::once_flag built;
    // Threads that arrive during the build wait here until it is complete, so none reads a
    // half-filled table.
    std::call_once(built, [] { buildWavetables(data); });
    return data;
}

const StepResidualTable& StepResidualTable::get()
{
    static StepResidualTable table;
    static std::once_flag built;
    std::call_once(built, [] { buildStepResiduals(table); });
    return table;
}

} // namespace dsp
