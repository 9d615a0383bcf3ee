// Everything lives in one FST header; see aeffect.h for the adjustment made to it.
#include "aeffect.h"
