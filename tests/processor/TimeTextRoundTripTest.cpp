#include "ParameterLayoutTestHost.h"
#include "parameters/ModulatorParameters.h"
#include "parameters/TempoSyncTables.h"
#include "parameters/TimeTextRoundTrip.h"

#include <gtest/gtest.h>

#include <cmath>

// Every time parameter of the instrument reads back the texts it shows, in beats and in milliseconds mode, at
// several tempos.
namespace
{
struct TimeTextsOfTheLayout : ::testing::Test
{
    test::ParameterLayoutHost host;

    // The delay texts follow "DontTrackHostTempo" and the readers the time unit: the processor switches both.
    void selectMode(int mode)
    {
        host.timeUnit.setMode(mode);
        host.timeDisplaySwitch = mode == qelt::TimeUnit::millisecondsMode ? 1.0f : 0.0f;
    }

    double secondsToBeats(double seconds) const { return host.timeUnit.secondsToBeats(seconds); }

    void expectReadBack(const juce::String& id, const std::function<double(float, int)>& maxError, int steps,
                        std::vector<int> modes = {1, 2})
    {
        test::expectTimeTextsReadBack(
            host.parameter(id), modes, [this](int mode) { selectMode(mode); }, maxError, steps);
    }

    // A beat text names the length: a fraction where one is the length, otherwise five digits of it.
    static double fractionError(float beats) { return 1.1e-4 * beats + 1.0e-9; }
};

const double tempos[] = {120.0, 97.0, 175.0};
} // namespace

TEST_F(TimeTextsOfTheLayout, PerformanceLfoRate)
{
    // In beats the length itself; in seconds six characters, two decimals above 100 s.
    const auto maxError = [this](float beats, int mode)
    {
        if (mode == qelt::TimeUnit::beatsMode)
            return fractionError(beats);

        return secondsToBeats(1.2e-4 + 1.0e-4 * host.timeUnit.beatsToSeconds(beats));
    };

    for (auto bpm : tempos)
    {
        host.timeUnit.setBpm(bpm);
        expectReadBack("PPCLfoRate", maxError, 500);
    }
}

TEST_F(TimeTextsOfTheLayout, DelayTimes)
{
    // In beats the text names the length itself, a division or not; in seconds it is rounded to 0.1 ms.
    const auto maxError = [this](float beats, int mode)
    {
        if (mode == qelt::TimeUnit::beatsMode)
            return fractionError(beats);

        return secondsToBeats(1.0e-4);
    };

    for (auto bpm : tempos)
    {
        host.timeUnit.setBpm(bpm);
        expectReadBack("DelayTimeL", maxError, 500);
        expectReadBack("DelayTimeR", maxError, 500);
    }
}

TEST_F(TimeTextsOfTheLayout, EnvelopeTimesInSeconds)
{
    // Plain numbers of seconds, whatever the display mode.
    for (auto* id : {"ARAttack", "ARRelease", "ADSRAttack", "ADSRDecay", "ADSRRelease"})
        expectReadBack(id, [](float seconds, int) { return 1.0e-6 * std::max(1.0f, seconds); }, 200, {2});
}

TEST_F(TimeTextsOfTheLayout, EveryXModTimeSetting)
{
    const auto maxError = [this](float beats, int mode)
    {
        if (mode == qelt::TimeUnit::beatsMode)
            return fractionError(beats);

        return secondsToBeats(1.2e-4 + 2.0e-5 * host.timeUnit.beatsToSeconds(beats));
    };

    int checked = 0;

    for (auto bpm : tempos)
    {
        host.timeUnit.setBpm(bpm);

        for (auto* p : host.processor.getParameters())
        {
            auto* setting = dynamic_cast<ModulatorParameterBase*>(p);

            if (setting == nullptr)
                continue;

            const auto id = dynamic_cast<juce::RangedAudioParameter*>(p)->getParameterID();

            for (auto* suffix : {"LfoRate", "LfoFadeIn", "EnvAttack", "EnvDecay", "EnvSusTime", "EnvRelease"})
            {
                if (id.endsWith(suffix))
                {
                    expectReadBack(id, maxError, 40);
                    ++checked;
                }
            }
        }
    }

    EXPECT_EQ(checked, 3 * 69 * 6);
}
