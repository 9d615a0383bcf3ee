#pragma once

#include "gui/foundation/Zorvan_TriangleButton.h"

// The editor's extend button: the upper-right half of its bounds, with a soft shadow.
class TKJuce_DiagonalButton : public Zorvan_TriangleButton
{
public:
    TKJuce_DiagonalButton();
    ~TKJuce_DiagonalButton() override = default;

    void resized() override;
};
