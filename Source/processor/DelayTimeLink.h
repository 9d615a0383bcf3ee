#pragma once

#include "patches/TKJuce_UniversalPatchManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/**
    Holds the delay's two times together while "DelayTimeSync" is on: a change of either time, from the
    editor, the host's automation or a MIDI controller, sets the other to the same value, whether or not an
    editor is open. Switching the link on gives the right time the left one's value.

    A patch brings its own times: while a patch loads, the link lets both be set apart, and holds again once
    the patch has become current. A load may start on any thread, so the state is atomic.
*/
class DelayTimeLink : private juce::AudioProcessorParameter::Listener,
                      public TKJuce_UniversalPatchManager::Listener
{
public:
    DelayTimeLink(juce::AudioProcessorValueTreeState& parameters, TKJuce_UniversalPatchManager& patchManager);
    ~DelayTimeLink() override;

    bool isHolding() const;

    void patchLoadStarting(TKJuce_UniversalPatchManager&) override;
    void patchChanged(TKJuce_UniversalPatchManager&) override;

private:
    void parameterValueChanged(int parameterIndex, float normalisedValue) override;
    void parameterGestureChanged(int, bool) override {}
    void copy(juce::RangedAudioParameter& to, float normalisedValue);

    TKJuce_UniversalPatchManager& patchManager;
    juce::RangedAudioParameter* left;
    juce::RangedAudioParameter* right;
    juce::RangedAudioParameter* sync;
    std::atomic<bool> loading{false};
    std::atomic<bool> copying{false};

    JUCE_DECLARE_NON_COPYABLE(DelayTimeLink)
};
