#pragma once

#include "patches/TKJuce_UniversalPatchManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/**
    Holds the delay's two times together while "DelayTimeSync" is on: a change of either time, from the
    editor, the host's automation or a MIDI controller, sets the other to the same value, whether or not an
    editor is open. Switching the link on gives the right time the left one's value.

    The other time is written on the message thread, never inside a parameter's listener call: the framework
    holds the changed parameter's listener lock during that call, so writing the other parameter there would
    take the two locks in the order of whichever time moved, and two threads moving the two times would
    wait on each other. Changes only note which time moved last; the copy follows on the message thread.

    A patch brings its own times: a load forgets a copy still to be made and lets both times be set apart
    until the patch has become current (on the message thread); the link holds again after it. A load may
    start on any thread, so the state is atomic.
*/
class DelayTimeLink : private juce::AudioProcessorParameter::Listener,
                      private juce::AsyncUpdater,
                      public TKJuce_UniversalPatchManager::Listener
{
public:
    DelayTimeLink(juce::AudioProcessorValueTreeState& parameters, TKJuce_UniversalPatchManager& patchManager);
    ~DelayTimeLink() override;

    bool isHolding() const;

    void patchLoadStarting(TKJuce_UniversalPatchManager&) override;
    void patchChanged(TKJuce_UniversalPatchManager&) override;

private:
    enum Moved
    {
        nothingMoved,
        leftMoved,
        rightMoved
    };

    void parameterValueChanged(int parameterIndex, float normalisedValue) override;
    void parameterGestureChanged(int, bool) override {}
    void handleAsyncUpdate() override;

    TKJuce_UniversalPatchManager& patchManager;
    juce::RangedAudioParameter* left;
    juce::RangedAudioParameter* right;
    juce::RangedAudioParameter* sync;
    std::atomic<bool> loading{false};
    std::atomic<int> moved{nothingMoved};
    bool copying = false; // message thread only: the copy's own change comes back through the listener

    JUCE_DECLARE_NON_COPYABLE(DelayTimeLink)
};
