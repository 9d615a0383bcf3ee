#pragma once

#include "gui/editor/PanelLayouts.h"

#include <juce_graphics/juce_graphics.h>

// The design-space centre of a panel's control, by its key in the panel's layout table.
inline juce::Point<int> layoutCentre(const PanelLayout::Panel& panel, const juce::String& key)
{
    const auto& c = panel[key.toRawUTF8()];
    return {c.x, c.y};
}
