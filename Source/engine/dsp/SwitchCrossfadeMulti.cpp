/*
 * Fades between numbered choices using two slots: a new choice takes the other slot while the ramp
 * runs from 0 to 1. Requests arriving mid-fade wait, and advance starts the waiting one once the
 * ramp lands.
 */
#include "SwitchCrossfadeMulti.h"

#include <algorithm>

namespace dsp
{

SwitchCrossfadeMulti::SwitchCrossfadeMulti(int choices, int initialChoice)
    : numChoices(choices)
    , slot{initialChoice, initialChoice}
{
    // At rest the ramp sits on 1: all of the current slot.
    fade.setTarget(true);
    fade.jumpToTarget();
}

void SwitchCrossfadeMulti::startFadeTo(int choice)
{
    // The outgoing choice stays in the other slot, so both remain available during the fade.
    currentSlot ^= 1;
    slot[currentSlot] = choice;
    fade.setTarget(false);
    fade.jumpToTarget();
    fade.setTarget(true);
}

void SwitchCrossfadeMulti::requestChoice(int choice)
{
    choice = std::clamp(choice, 0, numChoices - 1);
    if (fade.isRamping())
    {
        // Only the latest request is kept; an earlier waiting one is overwritten.
        pending = choice;
        return;
    }
    if (choice == slot[currentSlot])
        return;
    startFadeTo(choice);
}

void SwitchCrossfadeMulti::endFade()
{
    fade.jumpToTarget();
    pending = -1;
    startGain = endGain = 1.0f;
    fading = false;
}

void SwitchCrossfadeMulti::advance(int n)
{
    if (!fade.isRamping())
    {
        fading = false;
        startGain = endGain = 1.0f;
        return;
    }
    fading = true;
    startGain = fade.getCurrent();
    const int remaining = fade.samplesToTarget();
    // Stopping at the landing point lets a waiting choice use the rest of the block: with n = 64
    // and 50 remaining, it gets 14 samples.
    const int first = std::min(n, remaining);
    fade.advance(first);
    if (!fade.isRamping() && pending >= 0)
    {
        const int next = pending;
        pending = -1;
        if (next != slot[currentSlot])
            startFadeTo(next);
    }
    if (n > first)
        fade.advance(n - first);
    endGain = fade.getCurrent();
}

} // namespace dsp
