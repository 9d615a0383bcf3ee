#pragma once

#include "gui/foundation/SwitchLookAndFeelBase.h"

// The panels' square toggle ("CF button") and rectangular toggle ("Undo-btn"):
// plain two-picture switch looks, given their pictures by the panel base.
class SquareToggleButtonLookAndFeel : public SwitchLookAndFeelBase
{
};

class RectangleToggleButtonLookAndFeel : public SwitchLookAndFeelBase
{
};
