/*
 * Four macro slots, matched by position to four IDs, tie the parameter tree to the engine's
 * handles. The constructor resolves the slots first, and the methods that edit mappings skip a
 * slot left null. Saved state travels by ID rather than by position: each reader looks up the
 * child whose type is the macro's ID. Changes to the trees go through the macro parameters, while
 * loadEngineMappings bypasses them and reaches the registered handles directly.
 */
#include "MacroManager.h"

#include "MacroParameter.h"
#include "MacroTreeIDs.h"
#include "Parameter.h"
#include "ParameterIDs.h"
#include "TK_MacroProcessorParameter.h"

#include <cmath>

MacroManager::MacroManager(juce::AudioProcessorValueTreeState& parameterTree)
    : tree(parameterTree)
{
    // One entry for about every parameter of the tree: made at once rather than rehashed on the way.
    registry.reserve(static_cast<std::size_t>(tree.processor.getParameters().size()));
    // The ID is added even when the tree lacks the macro, so macroIDs[i] and macros[i] keep
    // referring to the same slot. A parameter of another type under that ID also leaves the slot
    // null.
    for (int i = 0; i < numMacros; ++i)
    {
        macroIDs.add(getMacroParameterID(i));
        macros[i] = dynamic_cast<TK_MacroProcessorParameter*>(parameterIndex.find(macroIDs[i]));
        if (macros[i] != nullptr)
            macros[i]->setParameterTree(&tree);
    }
}

void MacroManager::registerParameter(Parameter* handle)
{
    if (handle == nullptr)
        return;
    // The first handle for an ID creates its entry here. Later insertions may rehash the map
    // without moving this vector, so a pointer from getRegisteredHandles stays valid.
    auto& handles = registry[handle->getParameterID()];
    // Most parameters a handle is filed under have one in each voice: room for those from the first.
    if (handles.empty())
        handles.reserve(handlesPerParameter);
    handles.push_back(handle);
}

void MacroManager::registerMacroHandle(int macroIndex, MacroParameter* handle)
{
    if (handle != nullptr && juce::isPositiveAndBelow(macroIndex, numMacros))
        macroHandles[static_cast<size_t>(macroIndex)].push_back(handle);
}

const std::vector<Parameter*>* MacroManager::getRegisteredHandles(const juce::String& parameterID) const
{
    const auto found = registry.find(parameterID);
    if (found == registry.end() || found->second.empty())
        return nullptr;
    return &found->second;
}

juce::ValueTree MacroManager::getMacroState() const
{
    juce::ValueTree state(MacroTreeIDs::macroData);
    for (auto* macro : macros)
        if (macro != nullptr)
            state.appendChild(macro->getMappingsCopy(), nullptr);
    return state;
}

void MacroManager::setMacroState(const juce::ValueTree& macroData)
{
    for (int i = 0; i < numMacros; ++i)
    {
        const auto child = macroData.getChildWithName(juce::Identifier(macroIDs[i]));
        if (child.isValid() && macros[i] != nullptr)
            macros[i]->replaceMappings(child);
    }
}

void MacroManager::replaceMacroState(const juce::ValueTree& macroData)
{
    for (int i = 0; i < numMacros; ++i)
    {
        if (macros[i] == nullptr)
            continue;
        const auto child = macroData.getChildWithName(juce::Identifier(macroIDs[i]));
        if (child.isValid())
            macros[i]->replaceMappings(child);
        else
            macros[i]->clearMappings();
    }
}

void MacroManager::loadEngineMappings(const juce::ValueTree& macroData)
{
    for (int i = 0; i < numMacros; ++i)
    {
        // A macro without a child is left without mappings, as replaceMacroState leaves its tree.
        const auto child = macroData.getChildWithName(juce::Identifier(macroIDs[i]));
        // The loop depends on registered handles alone, so it works even where macros[i] is null.
        for (auto* handle : macroHandles[static_cast<size_t>(i)])
            handle->loadMappings(child);
    }
}

void MacroManager::updateMacroProperties(const juce::ValueTree& macroData)
{
    for (int i = 0; i < numMacros; ++i)
    {
        const auto child = macroData.getChildWithName(juce::Identifier(macroIDs[i]));
        // The validity test matters: copyPropertiesFrom also removes properties its source lacks,
        // so an invalid child would strip the macro's name.
        if (child.isValid() && macros[i] != nullptr)
            macros[i]->getMappings().copyPropertiesFrom(child, macros[i]->getUndoManager());
    }
}

void MacroManager::clearAllMappings()
{
    for (auto* macro : macros)
        if (macro != nullptr)
            macro->clearMappings();
}

TK_MacroProcessorParameter* MacroManager::findMacroForParameter(const juce::String& targetID) const
{
    // When several macros map the target, the lowest index wins.
    for (auto* macro : macros)
        if (macro != nullptr && macro->getMapping(targetID).isValid())
            return macro;
    return nullptr;
}

void MacroManager::setMappingAmountForParameter(const juce::String& targetID, float amountInUnits)
{
    auto* macro = findMacroForParameter(targetID);
    auto* target = tree.getParameter(targetID);
    if (macro == nullptr || target == nullptr)
        return;

    const auto& range = target->getNormalisableRange();
    // A range reaching below zero takes the amount as a signed fraction of its whole width,
    // ignoring skew and step: 12 in -24..24 gives 12 / 48 = 0.25.
    if (range.start < 0.0f)
    {
        macro->setMappingAmount(targetID, amountInUnits / (range.end - range.start));
        return;
    }

    // Here the range has no negative side, so the sign is set aside while the magnitude is
    // snapped, clamped and normalised. In a linear 0..10 range, -2.5 becomes -0.25 and -15 becomes
    // -1.
    const float sign = amountInUnits < 0.0f ? -1.0f : 1.0f;
    const float magnitude = range.convertTo0to1(range.snapToLegalValue(std::abs(amountInUnits)));
    macro->setMappingAmount(targetID, sign * magnitude);
}

TK_MacroProcessorParameter* MacroManager::getMacro(int index) const
{
    return juce::isPositiveAndBelow(index, numMacros) ? macros[index] : nullptr;
}
