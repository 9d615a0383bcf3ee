#pragma once

#include "gui/foundation/TKJuce_Slider.h"
#include "gui/foundation/Zorvan_GUI_Base.h"

#include <functional>

// Depth-first walks over a component's descendants (the root excluded), a component before its own
// children, children in child order.
void forEachGuiBaseChild(juce::Component& root, const std::function<void(Zorvan_GUI_Base*)>& function);
void forEachSliderChild(juce::Component& root, const std::function<void(TKJuce_Slider*)>& function);
TKJuce_Slider* findSliderChild(juce::Component& root, const std::function<bool(TKJuce_Slider*)>& predicate);
