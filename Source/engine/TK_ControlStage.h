#pragma once

#include "ControlStage.h"
#include "XModdedProcessor.h"
#include "parameters/MacroParameter.h"
#include "parameters/StaticParameter.h"

#include <array>
#include <functional>

/** Two modulatable envelope times of one envelope (attack and release) with the switch that chooses what
    triggers that envelope. Both times follow the exponential rule with depth ratio 4. */
struct XModParameterPairBlock
{
    explicit XModParameterPairBlock(qelt::TimeUnit& timeUnit)
        : attack(timeUnit, 4, 1, XModParameterType::Exponential)
        , release(timeUnit, 4, 1, XModParameterType::Exponential)
    {
    }

    XModParameter attack;
    XModParameter release;
    StaticParameter triggerSource;
};

/**
    A voice's control stage: binds the envelope, LFO and macro parameters of the voice and drives its
    ControlStage (the ADSR and AR envelopes on buses 11 and 12 and the voice LFO) with them.

    The voice drives it per control sub-block of len samples, in this order:
        auto& control = stage.getControl();
        control.controlClockSubBlockLength(keyHeld);       // gate requests, LFO boundary, LFO outputs
        len = min(limit, control.getSubBlockLength(), ...);
        stage.processQueuedParameters(len);                // parameter values and their XMod modulation
        control.renderEnvelopes(len);                      // buses 11 and 12 from index 0, LFO phase on
    and with the notes: control.requestGateOn() / requestGateOff() at key changes, noteOnAllModulators /
    noteOffAllModulators for the XMod modulators, control.clear() when the voice clears its state.

    All of it runs on the audio thread. The trigger and LFO switches deliver at once when the host changes
    them inside the audio callback; they only store flags that the next control step reads.
*/
class TK_ControlStage : public XModdedProcessor
{
public:
    static constexpr int numMacros = 4;

    TK_ControlStage(juce::AudioProcessorValueTreeState& tree, int voiceIndex, float sampleRate,
                    qelt::TimeUnit& timeUnit, MacroManager& macroManager,
                    TKJuce_UniversalPatchManager* patchManager = nullptr);
    ~TK_ControlStage() override;

    /** The envelopes, the LFO and every bound handle (so XMod modulators keep their times in seconds). */
    void setSampleRate(float newSampleRate) override;
    void setSignalBuses(SignalBuses* buses) override;

    /** Converts the modulators' beat times again and moves a synchronised LFO to the new tempo. */
    void tempoChanged(float bpm) override;

    /** Called when a trigger setting ("ADSREnvTriggerSource", "ADSRAutoRepeat", "AREnvTriggerSource")
        changes, with its new value; the voice decides from them whether it runs without a key. */
    void setFreeRunningCallback(std::function<void(float)> callback);
    /** Called at a tempo change before the LFO takes the new rate: a voice that has let its LFO's steps
        wait takes them at the old rate first. */
    void setBeforeTempoChangeCallback(std::function<void()> callback);

    /** Aftertouch 0..1 on the LFO rate: adds min(0.2 x 100^pressure, 20) x amount Hz at once. */
    void setLfoRatePressure(float pressure);
    void setLfoRatePressureAmount(float amount);

    /** The voice's aftertouch and velocity feeds into macro n (0..3). Velocity arrives as the voice receives
        it, 0..2. */
    void setMacroAftertouchAmount(int n, float amount);
    void setMacroAftertouchValue(int n, float value);
    void setMacroVelocityAmount(int n, float amount);
    void setMacroVelocityValue(int n, float velocity);

    ControlStage& getControl() noexcept { return dsp; }
    const ControlStage& getControl() const noexcept { return dsp; }
    MacroParameter& getMacro(int n) { return macros[static_cast<size_t>(n)]; }

    /** A host's restart: the envelopes and the LFO, the modulators and the macros' note values as built. */
    void startAfresh();

private:
    void bindParameters();
    void applyLfoRate(float hertz);
    void triggerSettingChanged(float value);

    ControlStage dsp;
    XModParameterPairBlock arPair;
    XModParameterPairBlock adsrPair;
    XModParameter adsrDecay;
    XModParameter adsrSustain;
    StaticParameter adsrAutoRepeat;
    std::array<MacroParameter, numMacros> macros;
    XModParameter lfoFreq;
    float pressure = 0.0f;
    float lfoPressureOffset = 0.0f;
    float lfoPressureAmount = 0.0f;
    StaticParameter lfoRetrigger;
    StaticParameter lfoSync;
    std::function<void(float)> freeRunningCallback;
    std::function<void()> beforeTempoChange;

    std::array<float, numMacros> macroAftertouchAmounts{};
    std::array<float, numMacros> macroVelocityAmounts{};
};
