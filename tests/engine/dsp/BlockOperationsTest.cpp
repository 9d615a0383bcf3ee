/*
 * Checks the block gain, ramp, crossfade, split and mix functions on short buffers against values
 * worked out by hand. A ramp over n samples uses the gain first + (last - first) * i / n, so the
 * last gain is not applied within the block. Most inputs and gains are binary fractions, which
 * lets the tests compare for exact equality.
 */
#include "engine/dsp/BlockOperations.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

TEST(BlockOperations, RampedGainStartsAtTheFirstGainAndReachesTheLastOnTheNextBlock)
{
    std::vector<float> ones(4, 1.0f);
    std::vector<float> out(4, 0.0f);
    dsp::addBlockWithRamp(out.data(), ones.data(), 4, 0.0f, 1.0f);
    EXPECT_EQ(out, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f}));

    // Consecutive blocks join without a step: the next block starts where this one aimed.
    std::vector<float> signal(8, 2.0f);
    // The gains are 1, 0.875, 0.75, 0.625 and then 0.5, 0.375, 0.25, 0.125. Had the first block
    // already applied 0.5, that gain would occur twice at the joint.
    dsp::scaleBlockWithRamp(signal.data(), 4, 1.0f, 0.5f);
    dsp::scaleBlockWithRamp(signal.data() + 4, 4, 0.5f, 0.0f);
    EXPECT_EQ(signal, (std::vector<float>{2.0f, 1.75f, 1.5f, 1.25f, 1.0f, 0.75f, 0.5f, 0.25f}));
}

TEST(BlockOperations, ConstantAndRampedFormsAgreeWhenTheGainsAreEqual)
{
    std::vector<float> in{0.5f, -1.0f, 0.25f, 2.0f, -0.125f};
    const int n = static_cast<int>(in.size());

    // Both start at 1 rather than 0, so a function that overwrote instead of adding would be
    // noticed.
    std::vector<float> a(in.size(), 1.0f), b(in.size(), 1.0f);
    dsp::addBlockWithGain(a.data(), in.data(), n, 0.3f);
    dsp::addBlockWithRamp(b.data(), in.data(), n, 0.3f, 0.3f);
    EXPECT_EQ(a, b);

    // The sums left in both buffers are not cleared first, because a copy must replace them
    // completely.
    dsp::copyBlockWithGain(a.data(), in.data(), n, -2.0f);
    dsp::copyBlockWithRamp(b.data(), in.data(), n, -2.0f, -2.0f);
    EXPECT_EQ(a, b);
    for (size_t i = 0; i < in.size(); ++i)
        EXPECT_EQ(a[i], -2.0f * in[i]);
}

TEST(BlockOperations, InPlaceUseGivesTheSameResult)
{
    std::vector<float> in{1.0f, 2.0f, 3.0f, 4.0f};
    std::vector<float> separate(4);
    // The gains 1, 1.5, 2 and 2.5 give 1, 3, 6 and 10. Used in place, a sample must be read before
    // its slot is written.
    dsp::copyBlockWithRamp(separate.data(), in.data(), 4, 1.0f, 3.0f);
    std::vector<float> inPlace = in;
    dsp::copyBlockWithRamp(inPlace.data(), inPlace.data(), 4, 1.0f, 3.0f);
    EXPECT_EQ(separate, inPlace);
    EXPECT_EQ(separate, (std::vector<float>{1.0f, 3.0f, 6.0f, 10.0f}));
}

TEST(BlockOperations, FillClearCopyAdd)
{
    std::vector<float> out(3);
    dsp::fillBlock(out.data(), 3, 0.5f);
    EXPECT_EQ(out, (std::vector<float>{0.5f, 0.5f, 0.5f}));
    std::vector<float> in{1.0f, 2.0f, 3.0f};
    // The buffer carries over from step to step: the 0.5 from the fill is part of the sums
    // expected here.
    dsp::addBlock(out.data(), in.data(), 3);
    EXPECT_EQ(out, (std::vector<float>{1.5f, 2.5f, 3.5f}));
    dsp::copyBlock(out.data(), in.data(), 3);
    EXPECT_EQ(out, in);
    dsp::scaleBlock(out.data(), 3, 2.0f);
    EXPECT_EQ(out, (std::vector<float>{2.0f, 4.0f, 6.0f}));
    dsp::clearBlock(out.data(), 3);
    EXPECT_EQ(out, (std::vector<float>{0.0f, 0.0f, 0.0f}));
}

TEST(BlockOperations, CrossfadeMovesFromTheFirstBlockToTheSecond)
{
    std::vector<float> a(4, 1.0f), b(4, -1.0f), out(4);
    // The weight of the second block runs 0, 0.25, 0.5, 0.75, so the third sample is 0.5 - 0.5 =
    // 0.
    dsp::crossfadeBlocks(out.data(), a.data(), b.data(), 4, 0.0f, 1.0f);
    EXPECT_EQ(out, (std::vector<float>{1.0f, 0.5f, 0.0f, -0.5f}));
    // A constant position of 1 leaves nothing of the first block, even though that block is also
    // the output.
    dsp::crossfadeBlocks(a.data(), a.data(), b.data(), 4, 1.0f, 1.0f);
    EXPECT_EQ(a, b);
}

TEST(BlockOperations, SplitSendsOneInputToTwoOutputs)
{
    std::vector<float> in{1.0f, 1.0f, 1.0f, 1.0f}, left(4), right(4);
    dsp::splitBlockWithGains(left.data(), right.data(), in.data(), 4, 0.5f, 2.0f);
    EXPECT_EQ(left, (std::vector<float>(4, 0.5f)));
    EXPECT_EQ(right, (std::vector<float>(4, 2.0f)));

    // The gains run in opposite directions, so left and right add up to the input at each sample.
    dsp::splitBlockWithRamps(left.data(), right.data(), in.data(), 4, 0.0f, 1.0f, 1.0f, 0.0f);
    EXPECT_EQ(left, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f}));
    EXPECT_EQ(right, (std::vector<float>{1.0f, 0.75f, 0.5f, 0.25f}));
}

TEST(BlockOperations, TwoByTwoMixMovesItsMatrix)
{
    std::vector<float> left{1.0f, 1.0f, 1.0f, 1.0f};
    std::vector<float> right{2.0f, 2.0f, 2.0f, 2.0f};
    // From straight through to swapped channels.
    const dsp::MixMatrix2x2 straight{1.0f, 0.0f, 0.0f, 1.0f};
    const dsp::MixMatrix2x2 swapped{0.0f, 1.0f, 1.0f, 0.0f};
    // Outputs overwrite the inputs, so both channels of a sample must be read before either is
    // written. At the second sample right is 0.25 x 1 + 0.75 x 2 = 1.75; using the new left value
    // of 1.25 would give 1.8125.
    dsp::mixBlocks2x2WithRamp(left.data(), right.data(), left.data(), right.data(), 4, straight, swapped);
    EXPECT_EQ(left, (std::vector<float>{1.0f, 1.25f, 1.5f, 1.75f}));
    EXPECT_EQ(right, (std::vector<float>{2.0f, 1.75f, 1.5f, 1.25f}));
}

} // namespace
