#pragma once

#include <array>

namespace dsp
{

/** The reverb's modulation: a table-lookup sine with linear interpolation whose phase runs on forever (a
    reset of the reverb leaves it where it is). Audio thread, apart from setSampleRate. */
class ReverbLfo
{
public:
    static constexpr int tableSize = 2048;

    ReverbLfo();

    void setSampleRate(float sampleRate) noexcept { incrementScale = 1.0f / sampleRate; }

    /** n samples of the sine at rateHz into out. */
    void render(float* out, int n, float rateHz);
    /** The phase of n samples of render, without the sine. */
    void advance(int n, float rateHz);

    float getPhase() const noexcept { return phase; }
    /** Back at phase 0, as built. */
    void resetPhase() noexcept { phase = 0.0f; }

private:
    float phase = 0.0f;
    float incrementScale = 1.0f / 44100.0f;
    // One guard entry past the period, so a phase that rounds up to 1 still finds its neighbour.
    std::array<float, tableSize + 2> table{};
    float tableScale = 325.79016f;
};

} // namespace dsp
