#pragma once

#include "patches/TKJuce_UniversalPatchManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

/**
    The editor's tempo-synced sliders put their parameters on beat values only when the user asks for it:
    when the user switches tempo following on (the "MS/BEATS" switch for the times, "LFO Sync" for the LFO
    rate), and when a patch the user loads switches it on. Nothing else moves a value to a beat: not an
    editor that opens or closes, not a host that switches the mode, not a project that comes back, not a
    patch that keeps following the tempo (it plays the values it was saved with).

    The object follows the patch loads of the editor's life; the two static functions are for the panels
    whose switches the user clicks.
*/
class TempoSnaps : private TKJuce_UniversalPatchManager::Listener
{
public:
    TempoSnaps(TKJuce_UniversalPatchManager& patchManager, juce::AudioProcessorValueTreeState& parameters,
               juce::Component& editorRoot);
    ~TempoSnaps() override;

    /** Every slider of the editor that holds `component` and follows "DontTrackHostTempo" moves its
        parameter to the nearest beat value, if it follows the tempo now. */
    static void snapTimeSliders(juce::Component& component);
    /** The same for the sliders that follow "LFOSync" (the LFO rate). */
    static void snapLfoSyncSliders(juce::Component& component);

private:
    struct Following
    {
        bool times = false;
        bool lfoRate = false;
    };

    void patchLoadStarting(TKJuce_UniversalPatchManager&) override;
    void patchChanged(TKJuce_UniversalPatchManager&) override;
    Following following() const;

    TKJuce_UniversalPatchManager& patchManager;
    juce::AudioProcessorValueTreeState& parameters;
    juce::Component& root;
    // What followed the tempo as a load of the message thread began; none for a load made elsewhere (a
    // project restored on a host's thread). Message thread only.
    std::optional<Following> beforeLoad;

    JUCE_DECLARE_NON_COPYABLE(TempoSnaps)
};
