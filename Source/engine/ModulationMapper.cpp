/*
 * Two parallel vectors hold the amount handles and appliers, and a name-sorted map gives each name
 * its index into both. Source values pass through forEachActiveDestination to the appliers, while
 * amount changes reach their callbacks through the owner.
 */
#include "ModulationMapper.h"

#include "engine/AudioProcessorBase.h"
#include "engine/XModParameter.h"
#include "engine/XModdedProcessor.h"
#include "parameters/Parameter.h"

ModulationMapper::ModulationMapper(AudioProcessorBase& ownerToUse)
    : owner(&ownerToUse)
{
}

ModulationMapper::~ModulationMapper() = default;

void ModulationMapper::addDestination(const juce::String& name, Callback amountCallback, Callback applier,
                                      std::unique_ptr<Parameter> amountHandle)
{
    jassert(amountHandle != nullptr);
    // The size is read before the push_back below, so the first destination gets index 0, the next
    // 1.
    indexByName.emplace(juce::Identifier(name), static_cast<int>(appliers.size()));
    // The reference outlives the move: only the unique_ptr changes hands, not the object.
    auto& handle = *amountHandle;
    amountParameters.push_back(std::move(amountHandle));
    appliers.push_back(std::move(applier));
    auto* xmodHandle = dynamic_cast<XModParameter*>(&handle);
    auto* xmodOwner = dynamic_cast<XModdedProcessor*>(owner);
    if (xmodHandle != nullptr && xmodOwner != nullptr)
        xmodOwner->initialiseXModParameter(*xmodHandle, std::move(amountCallback), name, 1);
    else
        owner->initialiseParameter(handle, std::move(amountCallback), name);
}

template <typename Visit> void ModulationMapper::forEachActiveDestination(Visit&& visit)
{
    for (const auto& entry : indexByName)
    {
        const auto i = static_cast<size_t>(entry.second);
        // The amount is read first because reading moves its ramp, even where the applier is
        // empty.
        if (amountParameters[i]->getNextValue() != 0.0f && appliers[i])
            visit(appliers[i]);
    }
}

void ModulationMapper::setSourceValue(float x)
{
    forEachActiveDestination([x](const Callback& apply) { apply(x); });
}

void ModulationMapper::resetDestinations()
{
    forEachActiveDestination([](const Callback& apply) { apply(0.0f); });
}
