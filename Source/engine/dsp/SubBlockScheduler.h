#pragma once

namespace dsp
{

/** Splits a run of samples into steps that end wherever one of up to 16 free-running
    counters reaches its period, so that periodic work (a control tick per counter) can be
    done between steps. Audio thread only. */
class SubBlockScheduler
{
public:
    static constexpr int maxCounters = 16;

    void setPeriod(int newPeriod) { period = newPeriod; }
    int getPeriod() const { return period; }

    /** Sets the first two counters (and makes them the only ones) and the samples to run. */
    void start(int samplesRemaining, int counter0, int counter1);

    /** Runs the present step: every counter moves by it, wrapping to 0 at the period. */
    void advanceStep();

    int getNextStep() const { return nextStep; }
    int getRemaining() const { return remaining; }
    int getCounter(int index) const { return counters[index]; }
    bool isDone() const { return remaining <= 0; }

private:
    void computeNextStep();

    int period = 1;
    int counters[maxCounters] = {};
    int numCounters = 0;
    int remaining = 0;
    int nextStep = 0;
};

} // namespace dsp
