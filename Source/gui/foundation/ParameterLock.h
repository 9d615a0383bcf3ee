#pragma once

#include "parameters/TK_ProcessorParameterBase.h"

#include <juce_audio_processors/juce_audio_processors.h>

// A locked parameter (an effect section kept through patch changes) takes no new values, and the controls
// bound to it do not move either. Parameters of other classes are never locked.
inline const TK_ProcessorParameterBase* getParameterLockFlags(const juce::RangedAudioParameter* parameter)
{
    return dynamic_cast<const TK_ProcessorParameterBase*>(parameter);
}

inline bool isParameterLocked(const juce::RangedAudioParameter* parameter)
{
    const auto* flags = getParameterLockFlags(parameter);
    return flags != nullptr && flags->locked.load();
}
