#pragma once

#include "gui/foundation/TKJuce_UPB_LookAndFeel.h"

// The browser look with the plain colours for the alerts of the X-mod and macros panels: the logo sits in
// the box's top-left corner and a long message is squeezed as the framework does.
class TK_Alert_LF : public TKJuce_UPB_LookAndFeel
{
public:
    TK_Alert_LF() = default;

    void drawAlert(juce::Graphics&, juce::Rectangle<int> area, juce::String title,
                   juce::String message) override;
};
