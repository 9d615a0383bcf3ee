/*
 * Hands each tick to the callback, whose result decides whether ticking continues.
 */
#include "gui/foundation/TK_Timer.h"

TK_Timer::~TK_Timer()
{
    stopTimer();
}

void TK_Timer::timerCallback()
{
    if (!callback || callback())
        stopTimer();
}
