#pragma once

#include "PredelayLine.h"
#include "ReverbLfo.h"
#include "ReverbNetwork.h"
#include "parameters/ZeroedPages.h"

#include <array>
#include <vector>

namespace dsp
{

/**
    The reverb's signal path for one or two channels: predelay, then a feedback network per channel, the
    two networks' delays set slightly apart (by 0.5 ms either way) and sharing one modulation and one decay.

    Sized in prepare (audio stopped); process runs on the audio thread and handles at most `capacity`
    samples per call.
*/
class ReverbCore
{
public:
    static constexpr int capacity = 16384;

    ReverbCore();

    void prepare(float sampleRate);

    /** Clears the networks and the predelays; the modulation runs on. */
    void clear();
    /** Clears, and the modulation starts again from phase 0: as built. */
    void startAfresh();

    struct Settings
    {
        float predelaySeconds = 0.0f;
        float size = 0.0f;
        float decay = 0.0f;
        float modulationHz = 1.0f;
        float modulationDepth = 0.0f;
        float damping = 0.0f;
    };

    /** Seconds after its input ends until the reverb has fallen by attenuationDb, for a size (0..2), decay
        (0..1) and predelay: the slowest line's loss per pass, so an upper bound. Infinite when the loop
        does not lose. */
    static double tailSeconds(float size, float decay, float predelaySeconds, double attenuationDb);

    /** process for n samples of silence, in a reverb that gives silence wherever it reads, when the
        output is not wanted: the modulation, the size and the predelay move on and silence is written. */
    void advanceSilent(int numChannels, int n, const Settings& settings);

    /** Whether advanceSilent at these settings would move no glide (the predelays' and the size's on
        their targets): then its calls over n samples leave the reverb as one call of n does. */
    bool isSettledAt(int numChannels, const Settings& settings) const noexcept;

    /** How far back, in samples, the reverb reads at these settings from where it stands now (glides
        included): what it has taken in longer ago than that can no longer be heard. */
    int getReachSamples(const Settings& settings) const;

    /** The loudest of the lines' outputs at the end of the last call. */
    float getLoudestLineOutput() const noexcept;

    /** inputs -> outputs (one or two channels, n <= capacity; nothing happens for a longer n). */
    void process(const float* const* inputs, float* const* outputs, int numChannels, int n,
                 const Settings& settings);

private:
    std::array<ReverbNetwork, 2> networks;
    ReverbLfo lfo;
    std::array<PredelayLine, 2> predelays;
    // Work areas written from the front, n values a call: zero pages beyond the longest call so far.
    ZeroedPages<float> gains{capacity};
    ZeroedPages<float> modulation{capacity};
    float lfoSampleRate = 44100.0f;
    // The modulation's depth (0..1) where the last call ended, gliding to the settings' one; a new or
    // restarted core takes the first depth it is given.
    float depth = 0.0f;
    float depthStep = 1.0f;
    bool depthStarted = false;
};

} // namespace dsp
