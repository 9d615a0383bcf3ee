#pragma once

#include "IirArithmetic.h"
#include "parameters/Parameter.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace dsp
{

/**
    A pair of shelving filters around a saturator: the pre shelf boosts a band before it, the post shelf
    cuts it again afterwards, so the band is driven harder without changing the overall tone much.

    The filters are JUCE's second-order IIR arithmetic with the states kept here (see IirArithmetic.h).
    Gains (dB) and corners (Hz) glide over 0.1 ms; while one moves, the coefficients are recomputed at every
    sample into storage made once at construction, so retuning never allocates. Both channels share one
    set of coefficients per side; the smoothers advance while channel 0 is processed, so channel 1 of the
    same block runs with the coefficients channel 0 ended on.

    Audio thread, apart from construction and prepare.
*/
class EmphasisShelf
{
public:
    enum class Kind
    {
        lowShelf,
        highShelf
    };

    static constexpr int numChannels = 2;
    static constexpr float rampSeconds = 0.0001f;

    explicit EmphasisShelf(Kind kind);

    /** Clears the filters, lands every glide on its target and recomputes the coefficients. */
    void prepare(float sampleRate);
    /** Empties the filters' memory; coefficients and glides stay. */
    void clearState();

    /** Pre corner f, post corner f + 200 Hz. */
    void setFrequencies(float hz);
    void setPreFrequency(float hz);
    void setPostFrequency(float hz);
    /** The boost before the saturator, in dB. */
    void setPreGain(float dB);
    /** The cut after it, in dB (applied as -dB). */
    void setPostGain(float dB);

    void processPre(float* samples, int channel, int count);
    void processPost(float* samples, int channel, int count);

    /** True while neither side glides: the coefficients stay as they are for the whole next block. */
    bool isSteady() const noexcept { return !isMoving(pre) && !isMoving(post); }

    /**
        One side for both channels side by side, sample by sample (see iir::PairFilter); only while the
        shelf is steady, when both channels' blocks run with the same coefficients throughout. store() ends
        the block.
    */
    class Pair : public iir::PairFilter<2>
    {
    public:
        Pair(EmphasisShelf& shelf, bool postSide) noexcept;
    };

    Kind getKind() const noexcept { return kind; }
    float getSampleRate() const noexcept { return sampleRate; }

private:
    struct Side
    {
        LinearValueSmoother gain;
        LinearValueSmoother frequency;
        juce::dsp::IIR::Coefficients<float>::Ptr coefficients;
        std::array<std::array<float, 2>, numChannels> states{};
    };

    static void setTarget(LinearValueSmoother& smoother, float value);
    static bool isMoving(const Side& side);
    void prepareSide(Side& side, float gainSign);
    void updateCoefficients(Side& side, float gainSign);
    void process(Side& side, float gainSign, float* samples, int channel, int count);

    const Kind kind;
    float sampleRate = 48000.0f;
    float q = 0.70710677f;
    Side pre;
    Side post;
};

} // namespace dsp
