/*
 * Checks the LFO's period, phase, fade-in and callbacks through its output, with a fake owner that
 * supplies the tempo and counts requests. Low sample rates and simple shapes make the output
 * readable: a rising saw shows the phase, and a slow square that stays at +1 shows the fade level
 * alone. Depth switches the LFO on or off and a note sets it running; several tests depend on the
 * order of these two calls. The last group plays the same script on two switched-off LFOs and then
 * compares them sample block by sample block.
 */
#include "FakeModulatorOwner.h"
#include "engine/XLfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace
{

/** Period in samples of the LFO's output from its rising zero crossings, read once per
    sub-block of 32 samples. */
double measuredPeriodSamples(XLfo& lfo, int totalSamples)
{
    const int subBlock = 32;
    std::vector<double> crossings;
    float previous = lfo.getValue();
    for (int t = subBlock; t <= totalSamples; t += subBlock)
    {
        lfo.advance(static_cast<float>(subBlock));
        const float v = lfo.getValue();
        // A straight line between the two readings places the crossing inside the block: from -0.1
        // to 0.3 it lies a quarter of the way, 8 samples in. The condition also ensures that v -
        // previous is above zero.
        if (previous < 0.0f && v >= 0.0f)
            crossings.push_back(t - subBlock + subBlock * (-previous / (v - previous)));
        previous = v;
    }
    // One crossing gives no period; the 0 returned then fails the callers' comparisons, which
    // expect thousands of samples.
    if (crossings.size() < 2)
        return 0.0;
    // The spacing is averaged over the whole run, so an error in placing the first or last
    // crossing is shared among all the periods.
    return (crossings.back() - crossings.front()) / static_cast<double>(crossings.size() - 1);
}

struct TempoCase
{
    double bpm;
    float beats;
    // The sample rate in Hz, not the LFO's own rate, which is given in beats.
    float rate;
};

class XLfoRate : public ::testing::TestWithParam<TempoCase>
{
};

TEST_P(XLfoRate, OneCycleLastsTheRateInBeatsAtTheTempo)
{
    const TempoCase c = GetParam();
    test::FakeModulatorOwner owner;
    owner.bpm = c.bpm;
    XLfo lfo(owner);
    lfo.setSampleRate(c.rate);
    lfo.setRate(c.beats);
    lfo.setDepth(1.0f);
    // One beat at 120 bpm and 48000 Hz gives 1 * 60 / 120 * 48000 = 24000 samples; the tolerance
    // is then 2.4 samples.
    const double expected = c.beats * 60.0 / c.bpm * c.rate;
    EXPECT_NEAR(measuredPeriodSamples(lfo, static_cast<int>(expected * 10.5)), expected, expected * 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Tempos, XLfoRate,
                         ::testing::Values(TempoCase{120.0, 1.0f, 48000.0f}, TempoCase{90.0, 0.5f, 44100.0f},
                                           TempoCase{140.0, 4.0f, 96000.0f},
                                           TempoCase{60.0, 0.25f, 48000.0f}));

TEST(XLfo, TempoChangeTakesEffectWhenTheSettingsAreResent)
{
    test::FakeModulatorOwner owner;
    XLfo lfo(owner);
    lfo.setSampleRate(48000.0f);
    lfo.setRate(1.0f);
    lfo.setDepth(1.0f);
    // Changed after setRate, which worked with 120 bpm, so the resend below has to bring the
    // period from 24000 to 48000 samples.
    owner.bpm = 60.0;
    lfo.resendParameterValues();
    EXPECT_NEAR(measuredPeriodSamples(lfo, 48000 * 11), 48000.0, 5.0);
}

TEST(XLfo, DepthAboveTheThresholdActivatesAndRestartsThePhase)
{
    test::FakeModulatorOwner owner;
    XLfo lfo(owner);
    // With 1000 samples to a cycle, 300 samples move the phase by 0.3 and take the saw from -1 to
    // 2 * 0.3 - 1 = -0.4.
    lfo.setSampleRate(1000.0f);
    lfo.setRate(2.0f); // one second at 120 bpm
    lfo.setShape(3);   // rising saw: the value tells the phase

    lfo.setDepth(0.001f);
    EXPECT_FALSE(lfo.isActive());
    lfo.advance(300.0f);
    EXPECT_EQ(lfo.getValue(), 0.0f);

    lfo.setDepth(1.0f);
    EXPECT_TRUE(lfo.isActive());
    EXPECT_EQ(owner.updateRequests, 0); // not running yet: nothing to evaluate
    // The 300 samples advanced while off left no trace; had the phase moved, this would read -0.4.
    EXPECT_FLOAT_EQ(lfo.getValue(), -1.0f);
    lfo.advance(300.0f);
    EXPECT_FLOAT_EQ(lfo.getValue(), -0.4f);

    // Sets the LFO running, so that the next activation has to ask the owner for an update, unlike
    // the one above.
    lfo.noteOn();
    lfo.setDepth(0.0f);
    EXPECT_EQ(owner.deactivations, 1);
    lfo.advance(300.0f); // frozen while inactive
    // Just above the 0.001 that left the LFO off at the start, so the two depths enclose the
    // threshold.
    lfo.setDepth(0.0011f);
    EXPECT_EQ(owner.updateRequests, 1);
    EXPECT_FLOAT_EQ(lfo.getValue(), -0.0011f); // phase 0 again, scaled by the depth
}

TEST(XLfo, DepthChangeAboveTheThresholdKeepsThePhase)
{
    test::FakeModulatorOwner owner;
    XLfo lfo(owner);
    lfo.setSampleRate(1000.0f);
    lfo.setRate(2.0f);
    lfo.setShape(3);
    lfo.setDepth(1.0f);
    lfo.advance(250.0f);
    lfo.setDepth(0.5f);
    // At phase 0.25 the saw is at -0.5, halved by the depth. A restarted phase would give -0.5
    // instead.
    EXPECT_FLOAT_EQ(lfo.getValue(), -0.25f);
    EXPECT_EQ(owner.deactivations, 0);
}

TEST(XLfo, ResyncRestartsThePhaseAtEveryNoteUnlessFreeRunning)
{
    test::FakeModulatorOwner owner;
    XLfo lfo(owner);
    lfo.setSampleRate(1000.0f);
    lfo.setRate(2.0f);
    lfo.setDepth(1.0f);

    lfo.setResync(0.5f);
    // Moves the phase away from its start, so the note has something to reset.
    lfo.advance(123.0f);
    lfo.noteOn();
    EXPECT_NEAR(lfo.getOscillator().getPhase(), 0.5, 1e-6);
    EXPECT_TRUE(lfo.isRunning());

    lfo.setResync(0.98f);
    EXPECT_FALSE(lfo.isFreeRunning());
    lfo.setResync(0.99f);
    EXPECT_TRUE(lfo.isFreeRunning());
    lfo.advance(123.0f);
    const double before = lfo.getOscillator().getPhase();
    lfo.noteOn();
    // Compared exactly, because a note on a free-running LFO must not touch the phase at all.
    EXPECT_EQ(lfo.getOscillator().getPhase(), before);
}

TEST(XLfo, ShapeSettingSelectsShapeAndPolarity)
{
    test::FakeModulatorOwner owner;
    XLfo lfo(owner);
    lfo.setSampleRate(1000.0f);
    lfo.setRate(2.0f);
    lfo.setDepth(1.0f);
    lfo.setShape(5); // falling ramp
    float previous = lfo.getValue();
    EXPECT_FLOAT_EQ(previous, 1.0f);
    // 27 steps of 37 make 999 samples, one short of the cycle's 1000, so the ramp falls throughout
    // and never wraps.
    for (int i = 0; i < 999; i += 37)
    {
        lfo.advance(37.0f);
        EXPECT_LT(lfo.getValue(), previous);
        previous = lfo.getValue();
    }
    lfo.setShape(7);
    EXPECT_EQ(lfo.getOscillator().getShapeType(), LfoOscillator::chaosSine);
    // Leaving the falling ramp must also leave a scale of +1, or the new shape would come out
    // inverted or resized.
    EXPECT_EQ(lfo.getOutputScale(), 1.0f);
}

struct FadeCase
{
    float rate;
    bool setWhileOff; // rate and fade-in given before the depth switches the LFO on
};

class XLfoFadeIn : public ::testing::TestWithParam<FadeCase>
{
};

TEST_P(XLfoFadeIn, OneBeatFadeLastsExactlyOneBeatOfSamples)
{
    const float rate = GetParam().rate;
    test::FakeModulatorOwner owner; // 120 bpm: one beat is half a second
    XLfo lfo(owner);
    lfo.setSampleRate(rate);
    lfo.setShape(2); // square: +1 for the first half of its cycle
    if (GetParam().setWhileOff)
    {
        // Eight beats are a cycle of four seconds, so the square stays at +1 for two seconds, well
        // beyond the half-second fade, and the output equals the fade level.
        lfo.setRate(8.0f);
        lfo.setFadeIn(1.0f);
        lfo.setDepth(1.0f);
    }
    else
    {
        lfo.setRate(8.0f);
        lfo.setDepth(1.0f);
        lfo.setFadeIn(1.0f);
    }
    lfo.noteOn();

    const int beat = static_cast<int>(rate / 2.0f);
    // The fade climbs from -60 dB to 0 dB: at 48000 Hz that is 60 / 24000 = 0.0025 dB per sample.
    const double dbPerSample = 60.0 / beat;
    EXPECT_NEAR(20.0 * std::log10(lfo.getValue()), -60.0, 1e-4);

    int done = 0;
    // Stops at the last whole block before the middle: 11968 samples at 48000 Hz, where the level
    // is -60 + 11968 * 0.0025 = -30.08 dB.
    while (done + 32 < beat / 2)
    {
        lfo.advance(32.0f);
        done += 32;
    }
    EXPECT_NEAR(20.0 * std::log10(lfo.getValue()), -60.0 + done * dbPerSample, 1e-3); // linear in dB

    lfo.advance(static_cast<float>(beat - 1 - done));
    const float oneSampleShort = lfo.getValue();
    // The limit lies half a sample's rise below full level, so a fade that ends even one sample
    // early fails here.
    EXPECT_LT(oneSampleShort, 1.0f - 0.5 * (1.0 - std::pow(10.0, -dbPerSample / 20.0)));
    lfo.advance(1.0f);
    EXPECT_NEAR(lfo.getValue(), 1.0f, 1e-6f);
    lfo.advance(32.0f);
    // Exact this time: once the fade is over, no rounding residue may remain in the output.
    EXPECT_EQ(lfo.getValue(), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Rates, XLfoFadeIn,
                         ::testing::Values(FadeCase{44100.0f, false}, FadeCase{48000.0f, false},
                                           FadeCase{96000.0f, false}, FadeCase{48000.0f, true},
                                           FadeCase{96000.0f, true}));

TEST(XLfo, FadeShorterThanOneSampleMeansNoFade)
{
    test::FakeModulatorOwner owner;
    XLfo lfo(owner);
    lfo.setSampleRate(48000.0f);
    lfo.setShape(2);
    lfo.setDepth(1.0f);
    lfo.setFadeIn(1.0f / 48000.0f); // a third of a sample at 120 bpm
    lfo.noteOn();
    // Read before any advance; a fade that had begun would show 0.001 here.
    EXPECT_EQ(lfo.getValue(), 1.0f);
}

TEST(XLfo, FadeSwitchedOffDuringAFadeGivesFullDepthAtOnce)
{
    test::FakeModulatorOwner owner;
    XLfo lfo(owner);
    lfo.setSampleRate(48000.0f);
    lfo.setShape(2);
    lfo.setRate(8.0f);
    lfo.setDepth(1.0f);
    lfo.setFadeIn(4.0f);
    lfo.noteOn();
    // 4800 of the fade's 96000 samples raise it by 3 dB, to -57 dB or about 0.0014.
    lfo.advance(4800.0f);
    EXPECT_LT(lfo.getValue(), 0.1f);
    lfo.setFadeIn(0.0f);
    EXPECT_EQ(lfo.getValue(), 1.0f);
}

TEST(XLfo, FadeTimeChangeActsOnAFadeUnderWay)
{
    test::FakeModulatorOwner owner;
    XLfo lfo(owner);
    lfo.setSampleRate(48000.0f);
    lfo.setShape(2);
    lfo.setRate(8.0f);
    lfo.setDepth(1.0f);
    lfo.setFadeIn(2.0f); // 48000 samples from -60 dB
    lfo.noteOn();
    lfo.advance(24000.0f); // halfway: -30 dB
    EXPECT_NEAR(20.0 * std::log10(lfo.getValue()), -30.0, 0.01);
    // The level reached is kept and the slope changes: the missing 30 dB at 0.0025 dB per sample
    // take 12000 samples. The 36000 samples in total stay within the square's positive half of
    // 96000.
    lfo.setFadeIn(1.0f); // now 60 dB per 24000 samples: 12000 more to go
    lfo.advance(11999.0f);
    EXPECT_LT(lfo.getValue(), 0.9999f);
    lfo.advance(1.0f);
    EXPECT_NEAR(lfo.getValue(), 1.0f, 1e-6f);
}

TEST(XLfo, NotifyOwnerAndStopRunning)
{
    test::FakeModulatorOwner owner;
    XLfo lfo(owner);
    lfo.notifyOwner();
    EXPECT_TRUE(lfo.isRunning());
    EXPECT_EQ(owner.updateRequests, 0); // inactive: nothing to evaluate
    // The LFO is already running from notifyOwner, so activating it brings the first request.
    lfo.setDepth(0.5f);
    EXPECT_EQ(owner.updateRequests, 1);
    lfo.notifyOwner();
    EXPECT_EQ(owner.updateRequests, 2);
    EXPECT_TRUE(lfo.needsProcessing());

    lfo.stopRunning();
    EXPECT_FALSE(lfo.isRunning());
    // Depth is still 0.5 here; processing needs the LFO to be both active and running, and the
    // note below restores the latter.
    EXPECT_FALSE(lfo.needsProcessing());
    lfo.noteOn();
    EXPECT_TRUE(lfo.needsProcessing());
}

// While an LFO is off, rate and fade-in changes wait for their next use. Each script below runs on two LFOs
// that are off; the twin follows every rate and fade-in with a setting of the oscillator that changes nothing
// (the same sample-and-hold length), so it hands each over at once, as before the wait. After the script both
// are switched on and must move and sound alike, sample for sample.
struct OffLfoScript
{
    const char* name;
    int shape;
    // r: next rate, f: next fade-in, s: shape switch, n: note-on, x: reset, h: sample-and-hold, t: tempo
    std::vector<char> steps;
};

// GoogleTest calls this to print a parameter, so that a failure shows the script's name rather
// than its raw bytes.
void PrintTo(const OffLfoScript& script, std::ostream* out)
{
    *out << script.name;
}

class XLfoOffRates : public ::testing::TestWithParam<OffLfoScript>
{
};

TEST_P(XLfoOffRates, AWaitingRateEndsAsEveryRateTakenAtOnce)
{
    const auto& script = GetParam();
    test::FakeModulatorOwner owner;
    // Both share one owner and therefore see the same tempo at each step.
    XLfo waiting(owner), eager(owner);
    const float rates[] = {0.25f, 3.0f, 0.5f, 1.5f, 0.125f};
    // 0 is a fade shorter than a sample: it sets the level at once.
    const float fades[] = {0.5f, 0.0f, 2.0f, 0.0f, 1.0f};
    int nextRate = 0;
    int nextFade = 0;
    // Tracks the hold length in force, so the twin's extra call repeats the present setting. A
    // fixed 0 would undo an earlier h step on the twin alone.
    float holdLength = 0.0f;
    int shape = script.shape;
    for (auto* lfo : {&waiting, &eager})
    {
        lfo->setSampleRate(48000.0f);
        lfo->setShape(shape);
    }
    for (const char step : script.steps)
    {
        const float rate = rates[nextRate % 5];
        const float fadeIn = fades[nextFade % 5];
        for (auto* lfo : {&waiting, &eager})
        {
            switch (step)
            {
            case 'r':
                lfo->setRate(rate);
                if (lfo == &eager)
                    lfo->setSampleAndHold(holdLength);
                break;
            case 'f':
                lfo->setFadeIn(fadeIn);
                if (lfo == &eager)
                    lfo->setSampleAndHold(holdLength);
                break;
            case 's':
                lfo->setShape(shape == 7 ? 8 : 7);
                break;
            case 'n':
                lfo->noteOn();
                break;
            case 'x':
                lfo->reset();
                break;
            case 'h':
                lfo->setSampleAndHold(0.25f);
                break;
            case 't':
                lfo->resendParameterValues();
                break;
            default:
                break;
            }
        }
        // The indices, shape, hold length and tempo move on after both LFOs have taken the step.
        // Doing this inside the loop above would hand the second LFO different values.
        if (step == 'r')
            ++nextRate;
        if (step == 'f')
            ++nextFade;
        if (step == 's')
            shape = shape == 7 ? 8 : 7;
        if (step == 'h')
            holdLength = 0.25f;
        if (step == 't')
            owner.bpm = owner.bpm == 120.0 ? 97.0 : 120.0;
    }

    for (auto* lfo : {&waiting, &eager})
        lfo->setDepth(0.7f);
    // Exact comparisons: the last waiting rate must give the very same period as taking every rate
    // in turn, not merely a close one.
    EXPECT_EQ(waiting.getOscillator().getPeriod(), eager.getOscillator().getPeriod());
    EXPECT_EQ(waiting.getFadeLevel(), eager.getFadeLevel());
    float loudest = 0.0f;
    for (int block = 0; block < 400; ++block)
    {
        // Steps of 37 samples, 400 times, follow both outputs for 14800 samples.
        waiting.advance(37.0f);
        eager.advance(37.0f);
        ASSERT_EQ(waiting.getValue(), eager.getValue()) << "block " << block;
        loudest = std::max(loudest, std::fabs(eager.getValue()));
    }
    // Guards against an empty success, since two silent LFOs would also agree.
    EXPECT_GT(loudest, 0.1f);
}

// The lambda turns each script's name into its test name, so names must be unique and free of
// spaces and punctuation. Among the fade scripts, the first takes 0.5, 0 and 2 beats in turn, so a
// zero fade in the middle has to leave the same level as on the twin.
INSTANTIATE_TEST_SUITE_P(
    Scripts, XLfoOffRates,
    ::testing::Values(OffLfoScript{"SineRatesOnly", 0, {'r', 'r', 'r', 'r'}},
                      OffLfoScript{"ChaosRatesAroundANoteAndAReset", 7, {'r', 'r', 'n', 'r', 'x', 'r', 'r'}},
                      OffLfoScript{"ShapeSwitchesBetweenRates", 7, {'r', 's', 'r', 'r', 's', 'r'}},
                      OffLfoScript{"BrownNoiseWithHoldAndTempo", 8, {'r', 'h', 'r', 't', 'r', 'r', 't'}},
                      OffLfoScript{"SawTempoOnly", 3, {'t', 'r', 't', 'r'}},
                      OffLfoScript{"FadesLongShortLong", 0, {'f', 'f', 'f', 'r'}},
                      OffLfoScript{"FadesAroundNotes", 0, {'f', 'n', 'f', 'f', 'n', 'f', 'f'}},
                      OffLfoScript{"FadeLongThenShortThenNote", 0, {'f', 'f', 'n', 'f'}}),
    [](const ::testing::TestParamInfo<OffLfoScript>& script) { return std::string(script.param.name); });

} // namespace
