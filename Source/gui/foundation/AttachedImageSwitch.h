#pragma once

#include "gui/foundation/ButtonAttachment.h"
#include "gui/foundation/TKJuce_ImageSwitch.h"

#include <memory>

/**
    A panel's image switch together with the attachment that binds it (filled by the panel's binding
    operations). The attachment goes before the switch.
*/
struct AttachedImageSwitch
{
    /** The black rocker pictures. */
    AttachedImageSwitch();

    TKJuce_ImageSwitch imageSwitch;
    std::unique_ptr<ButtonAttachment> attachment;

    ~AttachedImageSwitch() { attachment.reset(); }

    JUCE_DECLARE_NON_COPYABLE(AttachedImageSwitch)
};

/** The same with the on/off lamp pictures. */
struct AttachedOnOffSwitch : AttachedImageSwitch
{
    AttachedOnOffSwitch();
};

/** An on/off switch of a group that sets one parameter to its own value
 * (keyboard modes, LFO shapes). */
struct ValuedOnOffSwitch : AttachedOnOffSwitch
{
    int value = 0;
};
