#pragma once

#include "gui/foundation/Zorvan_TriangleButton.h"

// The browser's white triangle that opens a suggestion menu; the save form turns it to point down.
using TriangleButton = Zorvan_TriangleButton;
