#pragma once

#include "engine/GeneratorStage.h"
#include "engine/SelectorAmount.h"
#include "engine/TK_Value.h"
#include "engine/XModParameter.h"
#include "engine/XModdedProcessor.h"
#include "parameters/StaticParameter.h"

#include <array>

class VintageMod;

/**
    The first stage of a voice: its oscillators VCO1 and VCO2, the sub-oscillator and the noise, with the
    host parameters that tune and shape them.

    The stage turns coarse and fine tuning (with their XMod modulation) and the voice's analogue variation
    into integer pitch words (65536 per octave, 5461 per semitone of tuning), scales the pulse-width and FM
    depths into the units the voice applies per control sub-block, and renders the seven generator signals
    into the voice's bus block at twice the voice's rate.

    The voice drives it on the audio thread, per control sub-block of n samples at its own rate:
        setNotePitch / setVco2NotePitch       keyboard pitch words (glide, bend and octave included)
        processQueuedParameters (n)           parameter changes and XMod modulation (time scale 2)
        setVco1Modulation, setVco2LfoModulation, setVco2EnvModulation, setPwmOffset
                                              while getFmUpdateCount / getFmEnvUpdateCount are not 0,
                                              each use followed by fmUpdateApplied / fmEnvUpdateApplied
        applyPendingPulseWidths, renderBlock (2n)
    or, while VCO2 is frequency-modulated at audio rate, resetSamplePosition and 2n times
    (renderOscillators, setVco2LfoModulation).

    setSampleRate takes twice the voice's rate; the XMod handles run at that rate.
*/
class TK_GeneratorStage : public XModdedProcessor, public TK_Value<float>::Listener
{
public:
    /** sampleRate: the voice's rate at construction; the voice then sets twice its rate. */
    TK_GeneratorStage(juce::AudioProcessorValueTreeState& tree, MacroManager& macroManager, float sampleRate,
                      qelt::TimeUnit& timeUnit, VintageMod& vintage);
    ~TK_GeneratorStage() override;

    /** Twice the voice's rate: the oscillators', the noise colours' and every handle's rate. */
    void setSampleRate(float rate) override;

    /** Oscillator buses 2 to 7 (16-bit) and the noise bus 8 of the voice's block. */
    void setSignalBuses(SignalBuses* buses) override;

    /** The voice's analogue variation changed: all three tunings are recomputed, and switching it off
        re-aligns the sync. */
    void valueChanged(TK_Value<float>& value) override;

    //==============================================================================
    // Keyboard pitch

    /** VCO1's and the sub-oscillator's keyboard pitch word. */
    void setNotePitch(int word);
    /** VCO2's keyboard pitch word. */
    void setVco2NotePitch(int word);
    int getNotePitch() const noexcept { return vco[0].noteWord; }

    //==============================================================================
    // Modulation, once per control sub-block

    /** VCO1's FM from the LFO source value and the envelope source value. */
    void setVco1Modulation(float lfo, float env);
    /** VCO2's LFO FM; once per sub-block, or once per sample for audio-rate modulation. */
    void setVco2LfoModulation(float x);
    void setVco2EnvModulation(float x);

    /** The voice's pulse-width offset of oscillator k (0 VCO1, 1 VCO2): its PWM source value times
        getPwmDepth (k). */
    void setPwmOffset(int k, float offset);
    float getPwmDepth(int k) const noexcept { return vco[index(k)].pwmDepth; }
    /** The selectors' present values (0 or 1). */
    int getPwmSource(int k) { return selectorValue(vco[index(k)].pwm.selector); }
    int getFmLfoShape(int k) { return selectorValue(vco[index(k)].fmLfo.selector); }
    int getFmEnvSource(int k) { return selectorValue(vco[index(k)].fmEnv.selector); }

    /** How many more sub-blocks oscillator k's FM must be applied (VCO2: its LFO FM): 1 for one last
        application that writes the zero, 0 for none, negative for every sub-block. */
    int getFmUpdateCount(int k) const noexcept { return vco[index(k)].fmUpdateCount; }
    /** The same for VCO2's envelope FM. */
    int getFmEnvUpdateCount() const noexcept { return vco[1].fmEnvUpdateCount; }
    /** The voice applied the FM counted by getFmUpdateCount (k) / getFmEnvUpdateCount. */
    void fmUpdateApplied(int k) noexcept { countDown(vco[index(k)].fmUpdateCount); }
    void fmEnvUpdateApplied() noexcept { countDown(vco[1].fmEnvUpdateCount); }

    /** Pitch words per unit of LFO and of envelope source of oscillator k. */
    float getFmLfoDepthWord(int k) const noexcept { return vco[index(k)].fmLfoDepthWord; }
    float getFmEnvDepthWord(int k) const noexcept { return vco[index(k)].fmEnvDepthWord; }

    //==============================================================================
    // Performance sources routed here by the voice's modulation mappers

    /** VCO2's tuning gains 36 x m x amount semitones. */
    void setVco2PitchInput(float m);
    void setVco2PitchInputAmount(float amount);
    /** Oscillator k's LFO FM depth gains m x amount. */
    void setFmLfoInput(int k, float m);
    void setFmLfoInputAmount(int k, float amount);

    /** The performance LFO as a pitch word, added to every oscillator that follows the keyboard. */
    void setPpcLfo(float valueOctaves, int pitchWord) { signal.setPpcLfo(valueOctaves, pitchWord); }

    //==============================================================================
    // Rendering and upkeep (at twice the voice's rate)

    void applyPendingPulseWidths() { signal.applyPendingPulseWidths(); }
    void renderBlock(int n, unsigned busesRead = GeneratorStage::allOutputBuses)
    {
        signal.renderBlock(n, busesRead);
    }
    void renderOscillators() { signal.renderOscillators(); }
    void resetSamplePosition() { signal.resetSamplePosition(); }
    /** The voice's note-on: the sync countdown re-aligns with VCO1 before the next render. */
    void requestSyncRealign() { signal.requestSyncRealign(); }
    /** Clears the oscillator and noise buses and the noise colours' histories. */
    void clear() { signal.clear(); }
    /** A host's restart: oscillators, noise and modulators as built, no aftertouch applied. */
    void startAfresh();

    GeneratorStage& getSignal() noexcept { return signal; }
    const GeneratorStage& getSignal() const noexcept { return signal; }

private:
    /** One oscillator's handles and the values derived from them. */
    struct VcoParameters
    {
        explicit VcoParameters(qelt::TimeUnit& timeUnit);

        XModParameter coarse;
        XModParameter fine;
        IndexedSelectorAmount fmLfo;
        IndexedSelectorAmount fmEnv;
        XModParameter pulseWidth;
        IndexedSelectorAmount pwm;
        float pwmDepth = 0.0f;
        float fmLfoDepthWord = 16384.0f;
        float fmEnvDepthWord = 51882.668f;
        float pitchInputAmount = 0.0f;
        float fmLfoInputAmount = 0.0f;
        float fmLfoInputOffset = 0.0f;
        int fmUpdateCount = -1;
        int fmEnvUpdateCount = -1;
        int noteWord = 0;
    };

    /** Oscillator k (0 VCO1, anything else VCO2) as an array slot and as the signal's oscillator number. */
    static constexpr std::size_t index(int k) noexcept { return k == 0 ? 0 : 1; }
    static constexpr int oscillator(int k) noexcept { return k == 0 ? 0 : 1; }
    /** A positive count runs down to 0; a negative one means every sub-block and stays. */
    static void countDown(int& count) noexcept
    {
        if (count > 0)
            --count;
    }
    static int selectorValue(StaticParameter& selector);

    void bindParameters();
    void updateVcoPitch(int k);
    void updateSubPitch();
    void updatePwmDepth(int k, float depth);
    void updateVco1FmDepths();
    void updateVco2FmDepths();
    void updateFmDepths(int k);
    void setReferenceA4(float hz);

    GeneratorStage signal;
    std::array<VcoParameters, 2> vco;
    XModParameter subCoarse;
    XModParameter subFine;
    StaticParameter sync;
    StaticParameter lfoMode;
    StaticParameter noiseType;
    VintageMod& vintage;
    StaticParameter a440;

    JUCE_DECLARE_NON_COPYABLE(TK_GeneratorStage)
};
