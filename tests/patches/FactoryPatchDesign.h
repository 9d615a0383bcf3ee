#pragma once

#include "parameters/MacroManager.h"
#include "parameters/ParameterIDs.h"
#include "patches/PatchIdentifiers.h"
#include "patches/PatchTrees.h"
#include "processor/ParameterLayoutTestHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <utility>
#include <vector>

namespace test
{
/** The factory patch that every new instance starts with. */
inline const juce::String factoryDefaultPatchName{"Zorvan 3 Vovidavur"};

/** The sound of the factory default patch: the values (in each parameter's own units) that differ from the
    parameters' defaults. A warm, playable two-oscillator sound. The levels leave headroom for eight voices:
    a single note peaks around -12 dB, a four-note chord struck at full velocity near 0 dB before the output
    stage's trim. */
inline std::vector<std::pair<juce::String, float>> factoryDefaultPatchValues()
{
    using namespace ParamIDs;
    // clang-format off
    return {
        // Eight voices, each with its own slight analogue drift.
        {KeyboardMode, 3.0f}, {Polyphony, 8.0f}, {Vintage, 0.3f},
        // Two sawtooth oscillators a few cents either side of the key, a square sub-oscillator below them.
        {VCO1Shape, 1.0f}, {VCO1FreqFine, -0.04f}, {VCO1Amp, 0.13f},
        {VCO2Shape, 1.0f}, {VCO2FreqFine, 0.04f}, {VCO2Amp, 0.115f},
        {SubOscShape, 0.0f}, {SubOscAmp, 0.045f},
        // The four-pole filter, a little resonance, opened by the ADSR and by the velocity, half key tracking.
        {FilterType, 0.0f}, {VCFFreq, 900.0f}, {VCFResonance, 0.22f},
        {VCFEnvModSource, 1.0f}, {VCFEnvModDepth, 0.25f}, {VCFVelocity, 0.15f},
        {KeyboardTrackSwitch, 1.0f}, {KbrdTrack, 0.5f},
        // The ADSR on the amplifier: a quick attack that settles, a soft release.
        {VCAModSource, 1.0f}, {VCAModAmount, 1.0f}, {VCAVelocity, 0.12f},
        {ADSRAttack, 0.008f}, {ADSRDecay, 1.2f}, {ADSRSustain, 0.55f}, {ADSRRelease, 0.45f},
        {ARAttack, 0.005f}, {ARRelease, 0.3f},
        {LFOFreq, 4.5f},
        // Low keys a little to the left, high keys to the right.
        {PanSpread, 0.25f},
        // A soft dotted echo and a small room.
        {DelayTimeL, 0.75f}, {DelayTimeR, 0.5f}, {DelayFeedback, 0.25f}, {DelayAmount, 0.16f},
        {ReverbSize, 1.1f}, {ReverbDecay, 0.45f}, {ReverbDamping, 0.3f}, {ReverbMix, 0.16f},
    };
    // clang-format on
}

/** The factory default patch as the patch writer takes it: metadata, every parameter of the instrument
    (the design's values, every other parameter at its default) and the macros' state. */
inline juce::ValueTree factoryDefaultPatch()
{
    ParameterLayoutHost host;
    for (const auto& [id, value] : factoryDefaultPatchValues())
    {
        auto& parameter = host.parameter(id);
        parameter.setValueNotifyingHost(parameter.convertTo0to1(value));
    }

    auto patch = PatchTrees::createEmptyPatchTree();
    auto metadata = patch.getChildWithName(PatchIds::metadata);
    metadata.setProperty(PatchIds::name, factoryDefaultPatchName, nullptr);
    metadata.setProperty(PatchIds::author, "Tarvik", nullptr);
    metadata.setProperty(PatchIds::collection, "Factory", nullptr);
    metadata.setProperty(PatchIds::category, "Keys", nullptr);
    metadata.setProperty(PatchIds::types, "Poly,", nullptr);
    metadata.setProperty(PatchIds::timbres, "Warm,", nullptr);
    metadata.setProperty(PatchIds::notes,
                         "Two detuned sawtooth oscillators through the four-pole filter: the "
                         "sound every new instance starts with.",
                         nullptr);

    patch.getChildWithName(PatchIds::parameter_data)
        .copyPropertiesAndChildrenFrom(PatchTrees::getParameterData(*host.tree), nullptr);

    const MacroManager macros(*host.tree);
    const auto macroData = patch.getChildWithName(PatchIds::macro_data);
    patch.removeChild(macroData, nullptr);
    patch.appendChild(macros.getMacroState(), nullptr);
    return patch;
}
} // namespace test
