/*
 * Resolves a macro's mapping tree into target handles and drives those targets from the macro's
 * value. Tree callbacks lead to loadMappings, which builds a list, publishes it through the
 * incoming pointer, raises reapplyPending and pushes the handle into its first queue. On the audio
 * thread setMacroValue leads to applyMappings, which adopts the newest list and writes one offset
 * per target. A replaced list goes onto the retired stack, which a later handover or the
 * destructor empties.
 */
#include "MacroParameter.h"

#include "MacroManager.h"
#include "MacroTreeIDs.h"
#include "TK_MacroProcessorParameter.h"

#include <cmath>
#include <memory>

namespace
{
// A registry entry with exactly this many handles is read as one handle per voice, in voice order.
constexpr size_t perVoiceHandleCount = 16;
}

MacroParameter::MacroParameter(MacroManager& macroManager, int index, juce::AudioProcessorValueTreeState&)
    : manager(&macroManager)
    , voiceIndex(index)
{
}

MacroParameter::~MacroParameter()
{
    // The base destructor also stops listening, but by then this class's override is gone, so it
    // has to happen here first.
    if (hostParameter != nullptr)
        hostParameter->removeListener(this);
    if (macro != nullptr)
        macro->getMappings().removeListener(this);

    // current is read without synchronisation, so the audio thread must have finished with this
    // handle before it is destroyed.
    delete current;
    delete incoming.exchange(nullptr);
    freeRetired();
}

void MacroParameter::parameterValueChanged(int, float newValue)
{
    // A macro is never locked, and its own value carries no macro offset.
    if (!isUsableNormalisedValue(newValue))
        return;

    setTarget(toRealValue(newValue));
    deliverFromCallingThread();
}

// The macro index is the ID's trailing number minus one: "macro3" gives 2, and an ID without
// digits gives -1, which is clamped to 0.
void MacroParameter::attachToParameter(const ParameterIndex& parameters, const juce::String& id)
{
    // Must come first: it sets hostParameter, which the cast below reads.
    RampedParameter::attachToParameter(parameters, id);

    macro = dynamic_cast<TK_MacroProcessorParameter*>(hostParameter);
    // "macro1" .. "macro4": each macro keeps its own share of a target's offset.
    macroIndex = juce::jlimit(0, RampedParameter::numMacros - 1, id.getTrailingIntValue() - 1);
    manager->registerMacroHandle(macroIndex, this);
    if (macro != nullptr)
    {
        macro->getMappings().addListener(this);
        loadMappings(macro->getMappings());
    }

    if (hasFirstEnqueue())
    {
        callFirstEnqueue();
        queued = true;
    }
}

void MacroParameter::setMacroValue(float value)
{
    const float previous = macroValue.load();
    if (value != previous || std::isnan(value) || std::isnan(previous))
    {
        macroValue.store(value);
        // Cleared before applying: a list handed over meanwhile raises the flag again and costs at
        // most one repeated pass. Clearing it afterwards could lose that list's request.
        reapplyPending.store(false);
        applyMappings();
    }
    else if (reapplyPending.exchange(false))
    {
        applyMappings();
    }
}

void MacroParameter::applyMappings()
{
    adoptNewMappings();
    if (current == nullptr)
        return;

    // With a macro value of 0.5, aftertouch 0.2 x 1.0 and no velocity, effective is 0.7; a target
    // amount of 0.5 then gets the offset 0.35. The sum is not clamped here.
    const float effective =
        macroValue.load() + aftertouchAmount * aftertouchValue + velocityAmount * velocityValue;

    for (const auto& target : current->targets)
    {
        target.handle->setMacroOffset(macroIndex, effective * target.amount);
        target.handle->parameterValueChanged(0, target.handle->getHostParameter()->getValue());
    }
}

void MacroParameter::adoptNewMappings() noexcept
{
    // The exchange leaves null behind, so each list is adopted once. Acquire pairs with the
    // release in loadMappings and makes the list's contents visible.
    auto* fresh = incoming.exchange(nullptr, std::memory_order_acq_rel);
    if (fresh == nullptr)
        return;

    if (current != nullptr)
    {
        // Old offsets go first; targets that stay mapped get their new offsets right after.
        for (const auto& target : current->targets)
        {
            target.handle->setMacroOffset(macroIndex, 0.0f);
            target.handle->parameterValueChanged(0, target.handle->getHostParameter()->getValue());
        }
        // Only after the loop: once on the stack, the list may be freed by another thread at any
        // moment.
        retire(current);
    }
    current = fresh;
}

void MacroParameter::retire(MappingSet* set) noexcept
{
    // A failed exchange writes the present head into nextRetired, so the empty loop body simply
    // retries with the right link.
    set->nextRetired = retired.load(std::memory_order_relaxed);
    while (!retired.compare_exchange_weak(set->nextRetired, set, std::memory_order_release,
                                          std::memory_order_relaxed))
    {
    }
}

void MacroParameter::freeRetired()
{
    // Detaches the whole stack in one step, so lists retired from now on start a new one and wait
    // for the next call.
    auto* set = retired.exchange(nullptr, std::memory_order_acquire);
    while (set != nullptr)
    {
        auto* next = set->nextRetired;
        delete set;
        set = next;
    }
}

void MacroParameter::loadMappings(const juce::ValueTree& macroTree)
{
    auto fresh = std::make_unique<MappingSet>();
    fresh->targets.reserve(static_cast<size_t>(macroTree.getNumChildren()));

    for (const auto& mapping : macroTree)
    {
        if (!mapping.hasType(MacroTreeIDs::mapping))
            continue;

        auto* handle = findTargetHandle(mapping.getProperty(MacroTreeIDs::id).toString());
        if (handle == nullptr)
            continue; // no handle here for that parameter: nothing to drive

        // The first entry wins: amounts 0.3 and 0.6 for the same handle leave 0.3.
        const bool alreadyListed =
            std::any_of(fresh->targets.begin(), fresh->targets.end(),
                        [handle](const Target& target) { return target.handle == handle; });
        if (alreadyListed)
            continue;

        fresh->targets.push_back(
            {handle, static_cast<float>(mapping.getProperty(MacroTreeIDs::amount, 0.0))});
    }

    // Held over the comparison and the exchange, so that lastHanded always describes the list
    // published last.
    const std::lock_guard<std::mutex> turn(handing);
    // The trees replaced after a state whose macros the engine already plays: nothing to deliver again.
    if (lastHanded.has_value() && *lastHanded == fresh->targets)
        return;
    // Copied before the exchange below, after which fresh is empty and the list belongs to the
    // audio thread.
    lastHanded = fresh->targets;

    // A list that the audio thread never took comes back here and can be freed at once.
    delete incoming.exchange(fresh.release(), std::memory_order_acq_rel);
    freeRetired();

    // Raised after the list is published, so a delivery that sees the flag also finds the list,
    // even if the macro's value has not changed.
    reapplyPending.store(true);
    callFirstEnqueue();
}

// Bypasses the current list, so the next applyMappings overwrites this offset if the target is
// mapped.
void MacroParameter::setTargetOffset(const juce::String& targetID, float offset)
{
    if (auto* handle = findTargetHandle(targetID))
    {
        handle->setMacroOffset(macroIndex, offset);
        handle->parameterValueChanged(0, handle->getHostParameter()->getValue());
    }
}

RampedParameter* MacroParameter::findTargetHandle(const juce::String& targetID) const
{
    const auto* handles = manager->getRegisteredHandles(targetID);
    if (handles == nullptr)
        return nullptr;

    Parameter* handle = handles->front();
    // Voice 5 takes the sixth of 16 handles; with another count, or a voice index outside 0 to 15,
    // the first handle serves.
    if (handles->size() == perVoiceHandleCount &&
        juce::isPositiveAndBelow(voiceIndex, (int)perVoiceHandleCount))
        handle = (*handles)[static_cast<size_t>(voiceIndex)];

    auto* ramped = dynamic_cast<RampedParameter*>(handle);
    // Callers read the target's host parameter without a check, so a handle not yet attached must
    // be refused here.
    if (ramped == nullptr || ramped->getHostParameter() == nullptr)
        return nullptr;
    return ramped;
}

void MacroParameter::reloadFromWatchedTree()
{
    if (macro != nullptr)
        loadMappings(macro->getMappings());
}

void MacroParameter::valueTreePropertyChanged(juce::ValueTree& changedTree, const juce::Identifier& property)
{
    if (changedTree.hasType(MacroTreeIDs::mapping) &&
        (property == MacroTreeIDs::amount || property == MacroTreeIDs::id))
        reloadFromWatchedTree();
}

void MacroParameter::valueTreeChildAdded(juce::ValueTree&, juce::ValueTree&)
{
    reloadFromWatchedTree();
}

void MacroParameter::valueTreeChildRemoved(juce::ValueTree&, juce::ValueTree&, int)
{
    // The removed target's offset is cleared when the audio thread takes the new list.
    reloadFromWatchedTree();
}

void MacroParameter::valueTreeRedirected(juce::ValueTree&)
{
    // Old offsets are cleared when the audio thread takes the new list.
    reloadFromWatchedTree();
}
