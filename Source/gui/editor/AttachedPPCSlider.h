#pragma once

#include "gui/foundation/GUIAttachment.h"
#include "gui/foundation/Zorvan_PPC_Slider.h"

#include <memory>

/** The performance pad with the attachment its panel gives it; the attachment goes first. */
struct AttachedPPCSlider
{
    AttachedPPCSlider() = default;
    ~AttachedPPCSlider() { attachment.reset(); }

    Zorvan_PPC_Slider pad;
    std::unique_ptr<GUIAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE(AttachedPPCSlider)
};
