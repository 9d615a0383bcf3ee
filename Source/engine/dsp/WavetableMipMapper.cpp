#include "WavetableMipMapper.h"

#include "WavetableData.h"

namespace dsp
{

WavetableMipMapper::WavetableMipMapper()
    : fft(FFTReal::shared(WavetableData::log2TableSize))
    , timeBuffer(static_cast<std::size_t>(WavetableData::tableSize))
    , real(static_cast<std::size_t>(WavetableData::tableSize / 2 + 1))
    , imaginary(static_cast<std::size_t>(WavetableData::tableSize / 2 + 1))
{
}

void WavetableMipMapper::build(WavetableData& data)
{
    constexpr int n = WavetableData::tableSize;
    const std::int16_t* top = data.samples + data.levelStart[WavetableData::highestLevel];
    for (int i = 0; i < n; ++i)
        timeBuffer[static_cast<std::size_t>(i)] = static_cast<float>(top[i]);

    fft->forward(timeBuffer.data(), real.data(), imaginary.data());
    const float scale = static_cast<float>(1.0 / n);
    for (std::size_t h = 0; h < real.size(); ++h)
    {
        real[h] *= scale;
        imaginary[h] *= scale;
    }

    // Step t leaves harmonics up to K/2 - 1 whole and keeps only the cosine of harmonic K/2,
    // the Nyquist term of a table of K samples: the content of a cycle played K/2 times
    // slower than the table's own Nyquist rate. The removals accumulate.
    for (int t = 1; t <= WavetableData::highestLevel; ++t)
    {
        const int k = (n / 2) >> (t - 1);
        for (int h = k / 2 + 1; h <= k - 1; ++h)
        {
            real[static_cast<std::size_t>(h)] = 0.0f;
            imaginary[static_cast<std::size_t>(h)] = 0.0f;
        }
        real[static_cast<std::size_t>(k)] = 0.0f;
        imaginary[static_cast<std::size_t>(k / 2)] = 0.0f;

        fft->inverse(real.data(), imaginary.data(), timeBuffer.data());

        std::int16_t* level = data.samples + data.levelStart[WavetableData::highestLevel - t];
        for (int i = 0; i < n; ++i)
            level[i] = static_cast<std::int16_t>(static_cast<int>(timeBuffer[static_cast<std::size_t>(i)]));
    }
}

} // namespace dsp
