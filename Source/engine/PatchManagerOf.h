#pragma once

#include "engine/AudioProcessorBase.h"

/** The patch manager of the processor that owns the parameter tree, which every processing object listens
    to; null when the tree's processor is not one of ours (test rigs). */
inline TKJuce_UniversalPatchManager* patchManagerOf(juce::AudioProcessorValueTreeState& tree)
{
    if (auto* base = dynamic_cast<AudioProcessorBase*>(&tree.processor))
        return base->getPatchManager();
    return nullptr;
}
