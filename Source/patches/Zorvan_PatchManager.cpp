// STAND-IN until the patch managers land.

#include "patches/Zorvan_PatchManager.h"

#include "patches/PatchIdentifiers.h"
#include "processor/SettingsPaths.h"
#include "processor/TK_ProcessorParameterBase.h"

Zorvan_PatchManager::Zorvan_PatchManager(juce::AudioProcessorValueTreeState& tree,
                                         juce::Array<juce::File> directories, juce::File cacheFile)
    : TKJuce_UniversalPatchManager(tree, std::move(directories),
                                   {getFactoryPatchesDirectory(), getUserPatchesDirectory()}, getPropsFile(),
                                   std::move(cacheFile))
{
}

void Zorvan_PatchManager::applyParameterData(juce::ValueTree parameterData)
{
    for (const auto& child : parameterData)
        if (auto* p = valueTreeState.getParameter(child[PatchIds::id].toString()))
        {
            if (auto* flags = dynamic_cast<TK_ProcessorParameterBase*>(p))
                if (!flags->patchable || flags->locked.load())
                    continue;
            const auto v = static_cast<float>(child[PatchIds::value]);
            p->setValue(v);
            p->sendValueChangedMessageToListeners(v);
        }
}
