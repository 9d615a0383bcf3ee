#include "OscSyncWavetableSub.h"

#include "FixedPoint.h"
#include "WavetableData.h"

#include <algorithm>
#include <cmath>

namespace dsp
{

OscSyncWavetableSub::OscSyncWavetableSub()
    : residualTable(StepResidualTable::get().taps)
{
    setSlavePitchWord(0);
}

void OscSyncWavetableSub::setSlavePitchWord(int word)
{
    const auto factors = slave.setPitchWord(word);
    const int k = factors.octavesBelowNyquist;
    slaveIncrement = k >= 32 ? 0u : (factors.mantissa >> k);
}

void OscSyncWavetableSub::setMasterPitch(int word, std::uint64_t masterIncrement)
{
    masterPitchWord = word;

    // Samples x 2^32 per cycle of 2^44 phase units: 2^76 / increment. Taking it from the
    // increment itself, rather than from a second approximation of 2^x, keeps the countdown in
    // step with the master's real wraps. Capped (about 2^23 samples a cycle, far below any
    // audible rate) so that the countdown arithmetic stays inside 64 bits.
    constexpr double twoTo76 = 75557863725914323419136.0;
    constexpr std::int64_t longestPeriod = std::int64_t(1) << 55;
    std::int64_t period = longestPeriod;
    if (masterIncrement > 0)
    {
        const double p = twoTo76 / static_cast<double>(masterIncrement);
        if (p < static_cast<double>(longestPeriod))
            period = static_cast<std::int64_t>(std::llround(p));
    }

    // What is left of the current cycle keeps its share of the cycle at the new period. A
    // restart that is already due stays due.
    if (countdown > 0 && masterPeriod > 0 && period != masterPeriod)
        countdown = static_cast<std::int64_t>(static_cast<double>(countdown) * static_cast<double>(period) /
                                              static_cast<double>(masterPeriod));
    masterPeriod = period;
}

void OscSyncWavetableSub::startAfresh()
{
    slave.setCyclePosition(0);
    countdown = 0;
    std::fill(std::begin(sawRing), std::end(sawRing), 0);
    std::fill(std::begin(pulseRing), std::end(pulseRing), 0);
    ringPosition = 0;
}

void OscSyncWavetableSub::realign(std::uint32_t masterPosition)
{
    const auto left = static_cast<std::uint64_t>((1u << 20) - (masterPosition >> 12));
    const auto period = static_cast<std::uint64_t>(masterPeriod) >> 12;
    countdown = static_cast<std::int64_t>((left * period) >> 8);
}

void OscSyncWavetableSub::restart()
{
    // The master wrapped g = -countdown / 2^32 of a sample ago; m is the slave's phase change
    // since then (negative, cycles x 2^32).
    const std::int64_t m = fixed::shiftRight(
        fixed::shiftRight(countdown, 12) * static_cast<std::int64_t>(slaveIncrement >> 12), 8);

    const auto atWrap = static_cast<std::uint32_t>(slave.getCyclePosition() + static_cast<std::uint64_t>(m));
    const std::int32_t oldSaw = slave.sawAt(atWrap);
    const std::int32_t oldPulse = slave.pulseAt(atWrap);

    slave.setCyclePosition(static_cast<std::uint32_t>(static_cast<std::uint64_t>(-m)));
    const std::int32_t newSaw = slave.sawAt(0);
    const std::int32_t newPulse = slave.pulseAt(0);

    // Spread the band-limited step around the instant: tap 8 is the present sample, which the
    // 8-sample output delay makes it possible to correct the samples before it.
    const auto fraction = static_cast<std::uint32_t>(static_cast<std::uint64_t>(-countdown));
    const std::int16_t* row = residualTable + (fraction >> 24) * StepResidualTable::numTaps;
    const std::int32_t sawStep = newSaw - oldSaw;
    const std::int32_t pulseStep = newPulse - oldPulse;
    for (int t = 0; t < StepResidualTable::numTaps; ++t)
    {
        const int index = (ringPosition + t - delay) & (ringSize - 1);
        sawRing[index] += fixed::shiftRight(sawStep * static_cast<std::int32_t>(row[t]), 14);
        pulseRing[index] += fixed::shiftRight(pulseStep * static_cast<std::int32_t>(row[t]), 14);
    }

    countdown += masterPeriod;
}

void OscSyncWavetableSub::renderSample(std::int16_t& saw, std::int16_t& pulse)
{
    if (countdown <= 0)
        restart();
    addSlaveSampleAndEmit(saw, pulse);
}

void OscSyncWavetableSub::render(const Int16Bus& sawOut, const Int16Bus& pulseOut, int start, int n)
{
    int j = start;
    const int end = start + n;
    while (j < end)
    {
        if (countdown <= 0)
            restart();
        // Samples before the next wrap: the countdown stays positive at each of their starts.
        const std::int64_t untilWrap = countdown > 0 ? (countdown + (oneSample - 1)) >> 32 : 1;
        const int run = static_cast<int>(std::min<std::int64_t>(untilWrap, end - j));
        for (int r = 0; r < run; ++r, ++j)
        {
            std::int16_t saw, pulse;
            addSlaveSampleAndEmit(saw, pulse);
            sawOut.set(j, saw);
            pulseOut.set(j, pulse);
        }
    }
}

} // namespace dsp
