#pragma once

namespace dsp
{

/** Operations on float blocks of n >= 1 samples; output and input may be the same array.

    A gain "moving from g0 to g1" uses g0 on the first sample and grows by (g1 - g0) / n
    after each sample, so the last sample uses g0 + (n - 1)(g1 - g0) / n and g1 itself is
    reached at the start of the next block. The forms that take a pair of gains use the
    constant-gain loop when both gains are equal. */

void fillBlock(float* out, int n, float value);
void clearBlock(float* out, int n);
void copyBlock(float* out, const float* in, int n);

/** out += in */
void addBlock(float* out, const float* in, int n);
/** out += gain x in */
void addBlockWithGain(float* out, const float* in, int n, float gain);
/** out += g x in, g moving from startGain to endGain */
void addBlockWithRamp(float* out, const float* in, int n, float startGain, float endGain);

/** out = gain x in */
void copyBlockWithGain(float* out, const float* in, int n, float gain);
/** out = g x in, g moving from startGain to endGain */
void copyBlockWithRamp(float* out, const float* in, int n, float startGain, float endGain);

/** out = gain x out */
void scaleBlock(float* out, int n, float gain);
/** out = g x out, g moving from startGain to endGain */
void scaleBlockWithRamp(float* out, int n, float startGain, float endGain);

/** out = (b - a) x x + a, x moving from startMix to endMix (0 gives a, 1 gives b) */
void crossfadeBlocks(float* out, const float* a, const float* b, int n, float startMix, float endMix);

/** outA = in x gainA, outB = in x gainB */
void splitBlockWithGains(float* outA, float* outB, const float* in, int n, float gainA, float gainB);
/** The same with both gains moving (gainA0 to gainA1, gainB0 to gainB1). */
void splitBlockWithRamps(float* outA, float* outB, const float* in, int n, float gainA0, float gainB0,
                         float gainA1, float gainB1);

/** A two-by-two mixing matrix: left = a x inL + c x inR, right = d x inR + b x inL. */
struct MixMatrix2x2
{
    float a = 1.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 1.0f;
};

/** Mixes a stereo pair through a matrix moving from `from` to `to`. */
void mixBlocks2x2WithRamp(float* outL, float* outR, const float* inL, const float* inR, int n,
                          const MixMatrix2x2& from, const MixMatrix2x2& to);

/** Writes n zeros into a ring of `size` samples from `index` on, wrapping; returns the index after them
    (a stretch longer than the ring clears it and moves the index round it). */
int clearRing(float* ring, int size, int index, int n);

/** Where a glide from `start` towards `target` stands after n samples when, as the reverb's glides do, it
    takes the whole call, but at most maxStep per sample. */
float glideAfter(float start, float target, float maxStep, int n);

/** The largest magnitude in the block (0 for none; a NaN counts as larger than anything). */
float peakOfBlock(const float* in, int n);

} // namespace dsp
