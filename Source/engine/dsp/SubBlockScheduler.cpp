/*
 * After start, callers alternate work over getNextStep samples with advanceStep until isDone; each
 * step is cut at the nearest counter wrap or the end of the run.
 */
#include "SubBlockScheduler.h"

namespace dsp
{

void SubBlockScheduler::start(int samplesRemaining, int counter0, int counter1)
{
    counters[0] = counter0;
    counters[1] = counter1;
    numCounters = 2;
    remaining = samplesRemaining;
    computeNextStep();
}

void SubBlockScheduler::advanceStep()
{
    remaining -= nextStep;
    for (int i = 0; i < numCounters; ++i)
    {
        counters[i] += nextStep;
        if (counters[i] >= period)
            counters[i] = 0;
    }
    computeNextStep();
}

void SubBlockScheduler::computeNextStep()
{
    // With period 64, counters 10 and 50 and 100 samples left, the step is 14, then 40.
    int step = remaining;
    for (int i = 0; i < numCounters; ++i)
    {
        // A counter at or past its period wraps in a step of length 0.
        const int untilWrap = counters[i] >= period ? 0 : period - counters[i];
        if (untilWrap < step)
            step = untilWrap;
    }
    nextStep = step;
}

} // namespace dsp
