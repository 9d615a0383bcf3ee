#pragma once

#include "SwitchCrossfade.h"

namespace dsp
{

/** Crossfades between a number of choices (filter types, say) two at a time: two slots hold
    the outgoing and the incoming choice, and a SwitchCrossfade ramp moves from the one to
    the other. A choice requested during a fade waits until that fade ends. */
class SwitchCrossfadeMulti
{
public:
    explicit SwitchCrossfadeMulti(int numChoices, int initialChoice = 0);

    void setSampleRate(double rate) { fade.setSampleRate(rate); }
    void setFadeTime(double seconds) { fade.setFadeTime(seconds); }

    /** Starts a fade to `choice`, or keeps it pending while a fade runs. Nothing happens
        when `choice` is already the current one and no fade runs. */
    void requestChoice(int choice);

    /** Ends a running fade at once; a pending choice is dropped. */
    void endFade();

    /** Advances n samples. Afterwards the block's start and end gains of the current
        choice (0 = all outgoing, 1 = all current) are valid, as is isFading. */
    void advance(int n);

    int getCurrentChoice() const { return slot[currentSlot]; }
    int getOtherChoice() const { return slot[currentSlot ^ 1]; }
    bool isFading() const { return fading; }
    float getStartGain() const { return startGain; }
    float getEndGain() const { return endGain; }
    int getPendingChoice() const { return pending; }

    /** Samples until the running fade ends, 0 when none runs. */
    int samplesToEnd() const { return fade.samplesToTarget(); }

private:
    void startFadeTo(int choice);

    int numChoices;
    int slot[2];
    int currentSlot = 0;
    int pending = -1;
    float startGain = 1.0f;
    float endGain = 1.0f;
    bool fading = false;
    SwitchCrossfade fade;
};

} // namespace dsp
