#pragma once

#include "gui/foundation/AsyncAudioParameterListener.h"
#include "gui/foundation/SliderAttachment.h"
#include "gui/foundation/TKJuce_ChoiceDisplay.h"
#include "gui/foundation/TKJuce_Display.h"
#include "gui/foundation/TKJuce_TempoDisplay.h"

#include <memory>

// A display held together with what binds it to its parameter; the panel fills the attachment. Members are
// destroyed in reverse order: the attachment (and listener) before the display they observe.

struct AttachedDisplay
{
    TKJuce_Display display;
    std::unique_ptr<SliderAttachment> attachment;
};

struct AttachedTempoDisplay
{
    TKJuce_TempoDisplay display;
    std::unique_ptr<SliderAttachment> attachment;
};

struct AttachedChoiceDisplay
{
    AttachedChoiceDisplay(juce::StringArray shownTexts, juce::StringArray menuTexts)
        : display(std::move(shownTexts), std::move(menuTexts))
    {
    }

    TKJuce_ChoiceDisplay display;
    std::unique_ptr<SliderAttachment> attachment;
    Tarvik::AsyncAudioParameterListener listener;
};
