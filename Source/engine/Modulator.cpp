/*
 * Asks the owner for updates only while the modulator is both running and active.
 */
#include "Modulator.h"

void Modulator::notifyOwner()
{
    running = true;
    if (active)
        owner->modulatorNeedsUpdate();
}

float Modulator::beatsToSeconds(float beats) const
{
    return static_cast<float>(static_cast<double>(beats) * 60.0 / owner->getTempoBpm());
}

void Modulator::updateActivity(bool nowActive)
{
    if (nowActive == active)
        return;
    active = nowActive;
    // A notification that came while inactive left running set, so activation passes it on.
    if (!active)
        owner->modulatorDeactivated();
    else if (running)
        owner->modulatorNeedsUpdate();
}
