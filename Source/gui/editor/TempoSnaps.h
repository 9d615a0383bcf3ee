#pragma once

#include "patches/TKJuce_UniversalPatchManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    After a patch has loaded, every slider of the editor that follows the tempo puts its parameter on the
    nearest beat value, as opening the editor does. A patch stored with an off-beat time while it follows
    the tempo would otherwise play that time while its slider and the host's text speak of a beat value,
    and the patch would play one way when the editor was open during the load and another when it was not.
*/
class TempoSnapOnPatchLoad : private TKJuce_UniversalPatchManager::Listener
{
public:
    TempoSnapOnPatchLoad(TKJuce_UniversalPatchManager& patchManager, juce::Component& editorRoot);
    ~TempoSnapOnPatchLoad() override;

private:
    void patchChanged(TKJuce_UniversalPatchManager&) override;

    TKJuce_UniversalPatchManager& patchManager;
    juce::Component& root;

    JUCE_DECLARE_NON_COPYABLE(TempoSnapOnPatchLoad)
};
