#pragma once

#include "engine/SampleHoldStage.h"
#include "engine/SelectorAmount.h"
#include "engine/XModParameter.h"
#include "engine/XModdedProcessor.h"
#include "parameters/StaticParameter.h"

/**
    A voice's sample-and-hold with its host parameters: two selectable inputs with levels ("SHSource1",
    "SHLevel1", "SHSource2", "SHLevel2"), the output lag ("SHOutputLag") and the trigger source
    ("SHTriggerSource", which the voice reads).

    The voice drives it on the audio thread, per control sub-block of n samples at its own rate:
        processQueuedParameters (n)
        after the generator rendered 2n samples: process (2n, trigger)
        or, while it forms bus 9 sample by sample: resetWriteIndex, 2n times mixSample, then lagStep (2n,
        trigger)
        getOutput: the held and lagged value, a modulation source of the voice.

    setSampleRate takes the voice's own rate (the lag is measured against it). The mix runs at twice that
    rate, and so do the XMod handles: they count the doubled samples (time scale 2) and get the doubled rate,
    so their modulation runs at the tempo and times it is set to.
*/
class TK_SampleHoldStage : public XModdedProcessor
{
public:
    /** sampleRate: the voice's rate. */
    TK_SampleHoldStage(juce::AudioProcessorValueTreeState& tree, float sampleRate, qelt::TimeUnit& timeUnit,
                       MacroManager& macroManager);
    ~TK_SampleHoldStage() override = default;

    /** The voice's rate; the handles get twice that rate. */
    void setSampleRate(float rate) override;

    /** Buses 2, 3, 5, 8 and 9 of the voice's block; the inputs stay those the parameters choose. */
    void setSignalBuses(SignalBuses* buses) override;

    /** Mixes m samples (at twice the voice's rate) into bus 9, holds its first sample when triggered and
        moves the output towards the held value; returns the output. */
    float process(int m, bool trigger) { return signal.process(m, trigger); }
    /** The same when bus 9 was already formed by mixSample. */
    float lagStep(int m, bool trigger) { return signal.lagStep(m, trigger); }
    void mixSample() { signal.mixSample(); }
    unsigned getOscillatorBusesRead() const noexcept { return signal.getOscillatorBusesRead(); }
    void resetWriteIndex() { signal.resetWriteIndex(); }

    float getOutput() const { return signal.getOutput(); }
    /** "SHTriggerSource": 0 the keyboard, 1 the LFO. */
    int getTriggerSource();

    /** Clears bus 9 and the held and output values. */
    void reset() { signal.reset(); }
    /** A host's restart: nothing held, modulators as built. */
    void startAfresh()
    {
        signal.reset();
        signal.resetWriteIndex();
        startModulatorsAfresh();
    }

    SampleHoldStage& getSignal() noexcept { return signal; }

private:
    void forwardRateToHandles();

    SampleHoldStage signal;
    SelectorAmount input1;
    SelectorAmount input2;
    XModParameter outputLag;
    StaticParameter triggerSource;

    JUCE_DECLARE_NON_COPYABLE(TK_SampleHoldStage)
};
