#pragma once

#include "ParameterRig.h"
#include "parameters/AudioThread.h"
#include "parameters/MacroParameter.h"
#include "parameters/RampedParameter.h"

#include <array>
#include <memory>
#include <vector>

namespace test
{
/**
    Voices as the engine builds them for macros: each voice is a processing object with handles on "macro1"
    and "macro2" and ramped handles on the targets "level", "cutoff" and "semis", all registered with the
   macro manager. With 16 voices every target is a per-voice parameter; with one voice it is a global one.
*/
class MacroScene
{
public:
    static constexpr int numTargets = 3;
    static inline const juce::StringArray targetIDs{"level", "cutoff", "semis"};

    struct Voice
    {
        std::unique_ptr<TestOwner> owner;
        std::unique_ptr<MacroParameter> macro;
        std::unique_ptr<MacroParameter> secondMacro;
        std::array<RampedParameter, numTargets> targets;
        std::array<float, numTargets> delivered{};
    };

    MacroScene(ParameterRig& rigToUse, int numVoices)
        : rig(rigToUse)
    {
        for (int v = 0; v < numVoices; ++v)
        {
            auto voice = std::make_unique<Voice>();
            voice->owner = rig.makeOwner();
            auto* owner = voice->owner.get();
            auto* raw = voice.get();
            for (int t = 0; t < numTargets; ++t)
            {
                auto& handle = raw->targets[static_cast<size_t>(t)];
                owner->initialiseParameter(
                    handle, [raw, t](float x) { raw->delivered[static_cast<size_t>(t)] = x; }, targetIDs[t]);
                rig.macros->registerParameter(&handle);
            }
            voice->macro = std::make_unique<MacroParameter>(*rig.macros, v, *rig.tree);
            auto* macro = voice->macro.get();
            owner->initialiseParameter(
                *macro, [macro](float x) { macro->setMacroValue(x); }, "macro1");
            voice->secondMacro = std::make_unique<MacroParameter>(*rig.macros, v, *rig.tree);
            auto* second = voice->secondMacro.get();
            owner->initialiseParameter(
                *second, [second](float x) { second->setMacroValue(x); }, "macro2");
            voices.push_back(std::move(voice));
        }
        settle();
    }

    /** Runs enough queue passes and updates on every voice, as the audio thread, for all ramps to end. */
    void settle(int passes = 24)
    {
        const AudioThread::Scope audio;
        for (int i = 0; i < passes; ++i)
            for (auto& voice : voices)
            {
                voice->owner->processQueuedParameters(32);
                voice->owner->updateParameters(32);
            }
    }

    /** The last value the target's callback received, in the target's own units. */
    float delivered(const juce::String& id, int voice = 0) const
    {
        return voices[static_cast<size_t>(voice)]->delivered[static_cast<size_t>(targetIDs.indexOf(id))];
    }

    /** The same, normalised with the target's range. */
    float deliveredNormalised(const juce::String& id, int voice = 0)
    {
        return rig.param(id).getNormalisableRange().convertTo0to1(delivered(id, voice));
    }

    RampedParameter& target(const juce::String& id, int voice = 0)
    {
        return voices[static_cast<size_t>(voice)]->targets[static_cast<size_t>(targetIDs.indexOf(id))];
    }

    ParameterRig& rig;
    std::vector<std::unique_ptr<Voice>> voices;
};
} // namespace test
