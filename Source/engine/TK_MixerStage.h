#pragma once

#include "FilterModulation.h"
#include "MixerStage.h"
#include "SelectorAmount.h"
#include "Tuning.h"
#include "XModdedProcessor.h"
#include "parameters/StaticParameter.h"

#include <functional>

/**
    A voice's mixer stage: binds the mixer, filter and amplifier parameters of the voice and drives its
    MixerStage (source mix, low-pass filter, high-pass, VCA and the VCA's velocity factor) with them, and
    keeps the filter's modulation amounts.

    The voice drives it per control sub-block of len samples at position pos of its output:
        stage.processQueuedParameters(len);                // after the control stage's
        if (stage.getFilterUpdateCount() != 0)
            stage.applyFilterModulation(sources, len);     // LFO, envelopes, key, pressure -> cutoff
        ... generator and sample-and-hold fill buses 2 to 9 ...
        stage.process(pos, len);                           // bus 14 at pos
    and noteOnAllModulators(key, velocity) with velocity as the voice receives it, 0..2 with 1 neutral;
    reset() when it clears its state, getMixerStage().getFilter().settle() when it snaps its parameters, and
    settleNoteValues() when a note starts it from rest.
    Audio thread only, apart from construction, setSampleRate, setSignalBuses and setTuning (audio stopped).
*/
class TK_MixerStage : public XModdedProcessor
{
public:
    TK_MixerStage(juce::AudioProcessorValueTreeState& tree, float sampleRate, qelt::TimeUnit& timeUnit,
                  MacroManager& macroManager, TKJuce_UniversalPatchManager* patchManager = nullptr);
    ~TK_MixerStage() override;

    void setSampleRate(float newSampleRate) override;
    /** Binds the buses and returns the source and VCA selections to VCO1 pulse, VCO2 sawtooth, sub A,
        noise and the AR envelope until their parameters next deliver. */
    void setSignalBuses(SignalBuses* buses) override;
    /** Aftertouch on the filter's LFO depth (scaled by the LFO pressure amount). */
    void setModulationInput(float value) override;
    /** velocity: 0..2, 1 neutral; moves the cutoff by (velocity - 1) x "VCFVelocity" x 3 octaves and scales
        the output by (velocity^2 - 1) x "VCAVelocity" + 1. A velocity outside 0..2 is held to it, one that is
        not a number counts as 1, for the filter, the VCA and the XMod envelopes alike. */
    void noteOnAllModulators(int noteNumber, float velocity) override;

    /** n base-rate samples into bus 14 at start. */
    void process(int start, int n);
    void reset();
    void setTuning(const Tuning& tuning);

    /** Non-zero while the filter needs a new modulation offset: -1 every sub-block, 1 once. */
    int getFilterUpdateCount() const { return modulation.getUpdateCount(); }
    /** Combines the amounts with the sources of this sub-block of n samples and hands the result to the
        filter. */
    void applyFilterModulation(const FilterModulation::Sources& sources, int n);
    /** What a new note's values move (the filter's velocity offset, the envelope's amount by velocity, the
        high-pass corner) stands at once where a sounding voice's would glide: for a voice that starts from
        rest. */
    void settleNoteValues();
    /** A host's restart: signal, modulation and modulators as built, the velocity neutral. */
    void startAfresh();

    // The voice's velocity and pressure mappings.
    void setCutoffPressureAmount(float amount);
    void setLfoPressureAmount(float amount);
    void setEnvVelocityAmount(float amount);
    void setEnvVelocity(float velocity);

    /** Called with the new value when "VCAModSource" changes; never called while empty. */
    void setVcaModSourceCallback(std::function<void(float)> callback);

    MixerStage& getMixerStage() noexcept { return mixer; }
    const MixerStage& getMixerStage() const noexcept { return mixer; }
    const FilterModulation& getFilterModulation() const noexcept { return modulation; }
    /** The "VCAGain" handle, whose modulators keep a voice alive while they move it. */
    const XModParameter& getVcaGainParameter() const noexcept { return vcaGain; }

private:
    void bindParameters();

    MixerStage mixer;
    XModParameter cutoff;
    XModParameter resonance;
    StaticParameter filterType;
    XModParameter hpfCutoff;
    SelectorAmount vco1;
    SelectorAmount vco2;
    SelectorAmount sub;
    SelectorAmount noise;
    IndexedSelectorAmount vcaMod;
    XModParameter vcaGain;
    IndexedSelectorAmount keyTrack;
    IndexedSelectorAmount lfoMod;
    IndexedSelectorAmount envMod;
    float velocity = 1.0f;
    XModParameter vcfVelocity;
    XModParameter vcaVelocity;
    FilterModulation modulation;
    std::function<void(float)> onVcaModSourceChanged;
};
