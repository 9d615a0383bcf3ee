#pragma once

#include "RampedQueueableParameter.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

class MacroManager;
class TK_MacroProcessorParameter;

/**
    A voice's handle on one macro. When the macro moves (or the voice's aftertouch or velocity feed into it),
    it writes value x amount as the macro offset of every mapped target handle and makes the target take its
    own value plus that offset at once.

    The mapping tree lives on the message thread. This handle turns it into a list of resolved targets there
    (each target's handle looked up in the macro manager's registry: the voice's own handle for a per-voice
    parameter, the single handle otherwise; targets without a handle are skipped, a target listed twice is
    kept once) and hands the finished list to the audio thread through an atomic exchange. The audio thread
    takes the newest list, first clearing the offsets of the previous one, and gives the previous list back
    for the message thread to free. No list is ever edited or freed while the audio thread may read it, and
    the audio thread allocates nothing.
*/
class MacroParameter : public RampedQueueableParameter, public juce::ValueTree::Listener
{
public:
    MacroParameter(MacroManager& manager, int voiceIndex, juce::AudioProcessorValueTreeState& tree);
    ~MacroParameter() override;

    void parameterValueChanged(int parameterIndex, float newValue) override;
    void attachToParameter(const ParameterIndex& parameters, const juce::String& parameterID) override;

    /** The value callback: applies the mappings when the macro's value has changed, or when new mappings
        have arrived. Audio thread. */
    void setMacroValue(float value);

    /** Writes every target's offset from the effective macro value. Audio thread. */
    void applyMappings();

    /** Takes a new copy of the macro's mappings; the next delivery re-applies all of them from it. A copy
        that resolves to the targets and amounts taken last changes nothing and is not handed over. Any
        thread but the audio thread: the message thread when the mapping tree changes, a host's thread when
        a state's values and macros land there (see MacroManager::loadEngineMappings). */
    void loadMappings(const juce::ValueTree& macroTree);

    /** Sets one target's macro offset directly and makes the target take it. */
    void setTargetOffset(const juce::String& targetID, float offset);

    // The voice's aftertouch and velocity routing (audio thread).
    void setAftertouchAmount(float amount) noexcept { aftertouchAmount = amount; }
    void setAftertouchValue(float value) noexcept { aftertouchValue = value; }
    void setVelocityAmount(float amount) noexcept { velocityAmount = amount; }
    void setVelocityValue(float value) noexcept { velocityValue = value; }

    float getMacroValue() const noexcept { return macroValue.load(); }
    int getVoiceIndex() const noexcept { return voiceIndex; }

    void valueTreePropertyChanged(juce::ValueTree& changedTree, const juce::Identifier& property) override;
    void valueTreeChildAdded(juce::ValueTree& parentTree, juce::ValueTree& child) override;
    void valueTreeChildRemoved(juce::ValueTree& parentTree, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged(juce::ValueTree&, int, int) override {}
    void valueTreeParentChanged(juce::ValueTree&) override {}
    void valueTreeRedirected(juce::ValueTree& redirectedTree) override;

private:
    struct Target
    {
        RampedParameter* handle;
        float amount;

        bool operator==(const Target& other) const noexcept
        {
            return handle == other.handle && amount == other.amount;
        }
    };

    struct MappingSet
    {
        std::vector<Target> targets;
        MappingSet* nextRetired = nullptr;
    };

    RampedParameter* findTargetHandle(const juce::String& targetID) const;
    void adoptNewMappings() noexcept;
    void retire(MappingSet* set) noexcept;
    void freeRetired();
    void reloadFromWatchedTree();

    MacroManager* manager;
    int voiceIndex;
    int macroIndex = 0;
    float aftertouchAmount = 0.0f;
    float aftertouchValue = 0.0f;
    float velocityAmount = 0.0f;
    float velocityValue = 0.0f;
    std::atomic<float> macroValue{0.0f};
    std::atomic<bool> reapplyPending{false};

    std::atomic<MappingSet*> incoming{nullptr}; // newest list, not yet taken by the audio thread
    MappingSet* current = nullptr;              // the audio thread's list
    std::atomic<MappingSet*> retired{nullptr};  // lists the audio thread has finished with

    TK_MacroProcessorParameter* macro = nullptr;

    // The threads that hand lists over take turns (never the audio thread); the last list handed over.
    std::mutex handing;
    std::optional<std::vector<Target>> lastHanded;
};
