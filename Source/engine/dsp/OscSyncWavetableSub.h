#pragma once

#include "OscWavetableSub.h"

#include <cstdint>

namespace dsp
{

/** Oscillator B with hard sync: the slave oscillator restarts at the exact sub-sample
    instant at which the master (oscillator A) wraps. The restart's step is smoothed by a
    band-limited step residual (StepResidualTable) added around the instant, which is why the
    outputs come through a short ring and lag the slave by 8 samples.

    The master is not read while rendering: a countdown to its next wrap runs on the master's
    period and is re-aligned with the master's phase on request (`realign`). The period comes
    from the master's own phase increment, and a new period rescales the countdown's remaining
    part of the cycle, so the restarts stay on the master's wraps through long notes and pitch
    modulation instead of drifting away from them. */
class OscSyncWavetableSub
{
public:
    static constexpr int ringSize = 128;
    static constexpr int delay = 8;

    OscSyncWavetableSub();
    virtual ~OscSyncWavetableSub() = default;

    OscWavetableSub& getSlave() { return slave; }
    const OscWavetableSub& getSlave() const { return slave; }

    void setLimitWord(int word) { slave.setLimitWord(word); }

    /** Sets the slave's pitch (clamped below Nyquist) and its step in cycles. */
    void setSlavePitchWord(int word);

    /** Takes the master's clamped pitch word and its phase increment (table samples x 2^32 per
        sample, 4096 table samples a cycle) and derives its period. */
    void setMasterPitch(int word, std::uint64_t masterIncrement);

    /** Aligns the countdown with the master's cycle position (x 2^32). */
    void realign(std::uint32_t masterPosition);

    /** One hard-synced sample of both outputs. */
    void renderSample(std::int16_t& saw, std::int16_t& pulse);

    /** n hard-synced samples from index start; the same samples as n calls of renderSample,
        with the slave rendered in runs between the master's wraps. */
    void render(const Int16Bus& sawOut, const Int16Bus& pulseOut, int start, int n);

    /** The slave at the start of its cycle, no master wrap counted and nothing in the rings: as built. */
    void startAfresh();

    /** The residual rows used at a restart (StepResidualTable layout). */
    void setResidualTable(const std::int16_t* rows) { residualTable = rows; }

    std::int64_t getCountdown() const { return countdown; }
    std::int64_t getMasterPeriod() const { return masterPeriod; }
    std::uint32_t getSlaveIncrement() const { return slaveIncrement; }

private:
    void restart();

    void addSlaveSampleAndEmit(std::int16_t& saw, std::int16_t& pulse)
    {
        std::int16_t s, p;
        slave.renderSample(s, p);
        sawRing[ringPosition] += s;
        pulseRing[ringPosition] += p;

        const int out = (ringPosition - delay) & (ringSize - 1);
        saw = fixed::toInt16(sawRing[out]);
        pulse = fixed::toInt16(pulseRing[out]);
        // Far enough behind that no residual reaches it any more; cleared for its next turn.
        const int stale = (ringPosition - ringSize / 2) & (ringSize - 1);
        sawRing[stale] = 0;
        pulseRing[stale] = 0;
        ringPosition = (ringPosition + 1) & (ringSize - 1);
        countdown -= oneSample;
    }

    static constexpr std::int64_t oneSample = std::int64_t(1) << 32;

    int masterPitchWord = 0;
    std::int64_t countdown = 0;
    std::int64_t masterPeriod = 0;
    OscWavetableSub slave;
    std::uint32_t slaveIncrement = 0;
    const std::int16_t* residualTable = nullptr;
    // Wider than the 16-bit outputs, so sums of residuals never wrap before the output clamp.
    std::int32_t sawRing[ringSize] = {};
    std::int32_t pulseRing[ringSize] = {};
    int ringPosition = 0;
};

} // namespace dsp
