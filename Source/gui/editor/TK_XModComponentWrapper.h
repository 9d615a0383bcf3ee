#pragma once

#include "gui/foundation/TK_ModdedComponentWrapper.h"

/**
    A control of an X-mod sub-panel: it edits one setting (its suffix, such as "LfoRate") of whichever
    parameter the X-mod panel has selected, and is re-bound when the selection changes. Settings have no
    settings of their own, so the X-mod listeners of the base stay unused.
*/
class TK_XModComponentWrapper : public TK_ModdedComponentWrapper
{
public:
    explicit TK_XModComponentWrapper(juce::Image thumbImage);
    ~TK_XModComponentWrapper() override;

    /** Binds the control to prefix + suffix, prefix being the selected parameter's ID. The slider keeps
        its own skew; its macro listeners follow the new ID. */
    void attachToParameter(juce::AudioProcessorValueTreeState& parameters,
                           const juce::String& prefix) override;

    juce::String suffix;

private:
    JUCE_DECLARE_NON_COPYABLE(TK_XModComponentWrapper)
};
