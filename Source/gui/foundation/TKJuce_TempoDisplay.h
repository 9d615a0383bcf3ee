#pragma once

#include "gui/foundation/TKJuce_Display.h"

// The tempo read-out of the global panel: "HOST" in a plug-in, which plays at its host's tempo; the tempo
// itself in the stand-alone program, which has no host to follow.
class TKJuce_TempoDisplay : public TKJuce_Display
{
public:
    TKJuce_TempoDisplay();
    ~TKJuce_TempoDisplay() override;

    void paint(juce::Graphics& g) override;

    // The text shown for the present value and tempo mode.
    juce::String getTempoText();

    // Set by the owner from "DontTrackHostTempo" (true when it is 0), followed by a repaint.
    bool followsHostTempo = false;
    // Whether the program runs as the stand-alone application; taken from the framework, tests set it.
    bool runsStandalone;

private:
    JUCE_DECLARE_NON_COPYABLE(TKJuce_TempoDisplay)
};
