/*
 * Runs up to two channels through a predelay and then a feedback network each, with one LFO and
 * one decay gain shared by both. A block is processed in place: the predelay writes to the output,
 * which the network then reads and overwrites. advanceSilent moves the same state on without
 * audio, while tailSeconds and getReachSamples estimate from the same constants how long sound
 * lingers and how far back the lines read. The modulation depth glides between calls, except on
 * the first call after prepare or startAfresh, which takes it at once.
 */
#include "ReverbCore.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace dsp
{

namespace
{
constexpr float channelOffsetSeconds = 0.0005f;
// Times sqrt(8) this gives a loop gain of about 0.99 at full decay; from about 0.3536 upwards the
// loop would no longer die away.
constexpr float maximumGain = 0.35f;
constexpr float depthSeconds = 0.001f;
// The modulation's depth crosses its whole range in no less than this: taken at once, a new depth moved
// every line's read position by up to a millisecond in one sample, a step in a ringing tail.
constexpr float depthGlideSeconds = 0.05f;
} // namespace

ReverbCore::ReverbCore()
{
    prepare(44100.0f);
}

void ReverbCore::prepare(float sampleRate)
{
    for (auto& network : networks)
        network.prepare(sampleRate);
    for (auto& predelay : predelays)
        predelay.prepare(sampleRate);
    lfo.setSampleRate(sampleRate);
    lfoSampleRate = sampleRate;
    depthStep = 1.0f / std::max(1.0f, depthGlideSeconds * sampleRate);
    depthStarted = false;
}

void ReverbCore::clear()
{
    for (auto& network : networks)
        network.clear();
    for (auto& predelay : predelays)
        predelay.clear();
}

// Unlike clear, this also restarts the LFO and lets the next depth be taken without a glide.
void ReverbCore::startAfresh()
{
    clear();
    lfo.resetPhase();
    depthStarted = false;
}

double ReverbCore::tailSeconds(float size, float decay, float predelaySeconds, double attenuationDb)
{
    const double open = 1.0 - std::clamp(static_cast<double>(decay), 0.0, 1.0);
    const double gain = static_cast<double>(maximumGain) * (1.0 - open * open * open);
    // The mixing matrix is an unnormalised 8 x 8 Hadamard: sqrt(8) times an orthogonal one.
    const double loopGain = gain * std::sqrt(static_cast<double>(ReverbNetwork::numLines));
    if (loopGain <= 0.0)
        return std::max(0.0, static_cast<double>(predelaySeconds));
    if (loopGain >= 1.0)
        return std::numeric_limits<double>::infinity();
    // The longest path counts: the later channel's offset and the full modulation depth are added
    // to the line.
    const double longestLine =
        ReverbNetwork::longestLineSeconds(size) + static_cast<double>(channelOffsetSeconds + depthSeconds);
    const double passes = attenuationDb / (-20.0 * std::log10(loopGain));
    return std::max(0.0, static_cast<double>(predelaySeconds)) + longestLine * (passes + 1.0);
}

void ReverbCore::advanceSilent(int numChannels, int n, const Settings& settings)
{
    if (n > capacity || n <= 0)
        return;
    const int channels = std::min(std::max(numChannels, 1), 2);
    for (int ch = 0; ch < channels; ++ch)
        predelays[static_cast<std::size_t>(ch)].advanceSilent(n, settings.predelaySeconds);
    lfo.advance(n, settings.modulationHz);
    // Silence is read wherever the lines are: the depth is taken at once.
    depth = settings.modulationDepth;
    depthStarted = true;
    for (int ch = 0; ch < channels; ++ch)
        networks[static_cast<std::size_t>(ch)].advanceSilent(settings.size, n);
}

bool ReverbCore::isSettledAt(int numChannels, const Settings& settings) const noexcept
{
    const auto channels = static_cast<std::size_t>(std::min(std::max(numChannels, 1), 2));
    for (std::size_t ch = 0; ch < channels; ++ch)
        if (!predelays[ch].isSettledAt(settings.predelaySeconds) || !networks[ch].isSettledAt(settings.size))
            return false;
    return true;
}

// Takes the larger of the present and the requested delay and size, since a glide still under way
// may be reading further back than the settings ask.
int ReverbCore::getReachSamples(const Settings& settings) const
{
    const float rate = lfoSampleRate;
    float predelay = std::max(0.0f, settings.predelaySeconds) * rate;
    float size = std::max(0.0f, settings.size);
    for (std::size_t ch = 0; ch < 2; ++ch)
    {
        predelay = std::max(predelay, predelays[ch].getDelaySamples());
        size = std::max(size, networks[ch].getCurrentSize());
    }
    const double lines = ReverbNetwork::longestLineSeconds(size) + channelOffsetSeconds + depthSeconds;
    // The lines' cubic interpolation reads two samples beyond the delay, the predelay's linear one one.
    return static_cast<int>(std::ceil(static_cast<double>(predelay) + lines * static_cast<double>(rate))) + 4;
}

float ReverbCore::getLoudestLineOutput() const noexcept
{
    return std::max(networks[0].getLoudestLineOutput(), networks[1].getLoudestLineOutput());
}

void ReverbCore::process(const float* const* inputs, float* const* outputs, int numChannels, int n,
                         const Settings& settings)
{
    if (n > capacity || n <= 0)
        return;
    const int channels = std::min(std::max(numChannels, 1), 2);

    for (int ch = 0; ch < channels; ++ch)
        predelays[static_cast<std::size_t>(ch)].process(inputs[ch], outputs[ch], n, settings.predelaySeconds);

    // The same cubic curve as in tailSeconds; the two must change together or the reported tail no
    // longer fits the sound.
    const float open = 1.0f - settings.decay;
    const float gain = maximumGain * (1.0f - open * open * open);
    std::fill_n(gains.data(), n, gain);

    lfo.render(modulation.data(), n, settings.modulationHz);
    const float target = settings.modulationDepth;
    if (!depthStarted || depth == target)
    {
        depth = target;
        depthStarted = true;
        const float scale = depth * depthSeconds;
        for (int i = 0; i < n; ++i)
            modulation[static_cast<std::size_t>(i)] *= scale;
    }
    else
    {
        // Towards the new depth across the call, no faster than the glide allows.
        const float reachable = depthStep * static_cast<float>(n);
        // At 44100 Hz depthStep is 1/2205, so a 441-sample call moves the depth by at most 0.2,
        // and a change from 0 to 1 spreads over five calls.
        const float end = std::abs(target - depth) <= reachable
                              ? target
                              : depth + (target > depth ? reachable : -reachable);
        const float step = (end - depth) / static_cast<float>(n);
        for (int i = 0; i < n; ++i)
            modulation[static_cast<std::size_t>(i)] *=
                (depth + step * static_cast<float>(i + 1)) * depthSeconds;
        depth = end;
    }

    // Opposite offsets set the two channels 1 ms apart although they share gains and modulation; a
    // single channel gets the negative offset alone.
    networks[0].process(outputs[0], settings.size, gains.data(), modulation.data(), settings.damping,
                        -channelOffsetSeconds, n);
    if (channels == 2)
        networks[1].process(outputs[1], settings.size, gains.data(), modulation.data(), settings.damping,
                            channelOffsetSeconds, n);
}

} // namespace dsp
