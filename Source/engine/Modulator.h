#pragma once

#include "ModulatorOwner.h"

/** Base of the two private modulators of a modulatable parameter (its LFO and envelope).

    A modulator is active while its amount is large enough to matter; inactive, it neither
    advances nor contributes and its state stays frozen. It is running from a note-on or an
    owner's request until the owner stops it (a voice that fell silent, an effect whose input
    is silent): a handle whose modulators are not running stops costing time. All calls come
    from the audio thread, except construction and setSampleRate (while audio is stopped). */
class Modulator
{
public:
    explicit Modulator(ModulatorOwner& ownerToUse)
        : owner(&ownerToUse)
    {
    }
    virtual ~Modulator() = default;

    Modulator(const Modulator&) = delete;
    Modulator& operator=(const Modulator&) = delete;

    /** The present output, 0 while inactive. */
    virtual float getValue() const = 0;
    virtual void setSampleRate(float rate) = 0;
    /** Moves the modulator on by numSamples (truncated to whole samples). */
    virtual void advance(float numSamples) = 0;
    virtual void reset() = 0;
    /** Converts the beat-based settings to seconds again at the owner's present tempo. */
    virtual void resendParameterValues() = 0;

    /** Marks the modulator running and, when it is active, asks the owner to evaluate the
        modulation on its next queue pass. */
    void notifyOwner();

    /** Ends the running state: the modulator stands still where it is (an envelope keeps its segment and
        level) until the next note-on or notifyOwner lets it go on. */
    void stopRunning() { running = false; }

    bool isRunning() const { return running; }
    bool isActive() const { return active; }
    /** Running and active: the owner must keep evaluating the modulation. */
    bool needsProcessing() const { return running && active; }
    float getAmount() const { return amount; }
    float getSampleRate() const { return sampleRate; }

protected:
    /** Seconds of a time given in beats, at the owner's present tempo. */
    float beatsToSeconds(float beats) const;

    /** Stores a new activity state and tells the owner what follows from a change. */
    void updateActivity(bool nowActive);

    ModulatorOwner* owner;
    float sampleRate = 44100.0f;
    float threshold = 0.001f;
    float amount = 0.0f;
    bool active = false;
    bool running = false;
};
