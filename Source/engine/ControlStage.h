#pragma once

#include "ControlEnvelope.h"

#include <cmath>
#include <cstdint>

/** A voice's control signals: the ADSR and AR envelopes, rendered per sample into buses 11
    and 12, and the LFO, a phase accumulator read once per control sub-block as a cosine and
    a unipolar square. The LFO's half periods end the voice's sub-blocks and, for envelopes
    triggered by "LFO Repeat", open the envelope at each cycle start and close it at each
    half period.

    The voice calls controlClockSubBlockLength at the start of every sub-block, bounds the
    sub-block by getSubBlockLength, and calls renderEnvelopes for it. Gate requests from the
    keyboard act at the next control step; when both arrive in between, the later wins.
    Audio thread only; the setters only store values and dirty flags, so they may also run
    on a thread that changes a parameter directly. */
class ControlStage
{
public:
    ControlStage();
    virtual ~ControlStage() = default;
    ControlStage(const ControlStage&) = delete;
    ControlStage& operator=(const ControlStage&) = delete;

    void setSampleRate(float fs);
    /** `block` is bus 0 of the voice's signal block; the envelopes go to buses 11 and 12. */
    void setSignalBuses(float* block);
    void setTempo(float bpm);

    /** The control step: pending settings and gate requests, then the LFO's next
        half-period boundary and its outputs. keyHeld: the voice's keyboard holds a key. */
    void controlClockSubBlockLength(bool keyHeld);
    /** Samples to the next half-period boundary, or one LFO period when the last step acted
        on a boundary. */
    int getSubBlockLength() const;

    void requestGateOn();
    void requestGateOff();

    /** Renders n samples of both envelopes (from the start of their buses) and advances the
        LFO phase by n samples. */
    void renderEnvelopes(int n);

    /** Nothing but the LFO moves: no setting or gate request waits, neither envelope follows the LFO and
        both are idle. A dormant stage's control step is stepDormant and its render advanceDormant. */
    bool isDormant() const noexcept;
    /** The control step of a dormant stage: the boundary and the pulse; the outputs wait for updateOutputs.
     */
    void stepDormant();
    /** renderEnvelopes for a dormant stage, whose envelopes' buses would only be written with zeros. */
    void advanceDormant(int n);
    /** True when the next half-period boundary lies so far beyond `samples` samples from the present phase
        that no control step within them meets it or is shortened by it, rounding included. */
    bool isBoundaryBeyond(int samples) const noexcept;
    /** What stepDormant and advanceDormant do over `total` samples in steps of `length` (the last one
        shorter where `total` ends), for steps that isBoundaryBeyond(total + length) showed to meet no
        boundary. Returns the phase at the start of the last step. */
    double advanceDormantSteps(int total, int length);
    /** The phase after `samples` samples of steps of any lengths, in one go: what the steps would leave,
        within a few units of the double's last place at 2 pi, however many samples. */
    void advancePhaseBy(std::uint64_t samples) noexcept;
    /** The cosine and square outputs for the present phase, or for another one (a dormant render's last
        control step). */
    void updateOutputs();
    void setOutputsFor(double lfoPhase);

    /** Both envelopes idle at 0 and the first 4096 samples of their buses cleared. */
    void clear();
    /** Both envelopes idle at 0; the buses keep what the last sub-block wrote. */
    void closeEnvelopes();
    /** As built, with the present settings (a host's restart): the LFO at phase 0 with no boundary met,
        no gate request waiting, both envelopes cleared and the triggers and rate taken afresh at the next
        control step. */
    void startAfresh();

    /** The cosine is taken when first read: a dormant voice's steps move the phase every block, and
        nothing reads the cosine until the voice sounds or a modulation depth needs it. */
    float getCosOut() const
    {
        if (cosPending)
        {
            cosOut = static_cast<float>(std::cos(outputPhase));
            cosPending = false;
        }
        return cosOut;
    }
    float getSquareOut() const { return squareOut; }
    /** True after a step that started a new LFO cycle or retriggered the phase. */
    bool getPulse() const { return pulse; }
    /** The envelope was not idle before or after the last renderEnvelopes. */
    bool isAdsrActive() const { return adsrActive; }
    bool isArActive() const { return arActive; }
    double getPhase() const { return phase; }
    /** Whole samples from the last control step to the next half-period boundary; 0 after
        a step that acted on a boundary. */
    int getSamplesToBoundary() const { return samplesToBoundary; }

    bool isAutoRepeat() const { return autoRepeat; }
    bool isAdsrLfoTriggered() const { return adsrLfoTrigger; }
    bool isArLfoTriggered() const { return arLfoTrigger; }
    bool isSynced() const { return sync; }
    bool isRetriggered() const { return retrigger; }

    void setRetrigger(bool on) { retrigger = on; }
    void setSync(bool on);
    /** LFO rate in Hz (cycles per two beats while synchronised). */
    void setRate(float hz);
    void setArLfoTrigger(bool on);
    void setAutoRepeat(bool on);
    void setAdsrLfoTrigger(bool on);

    ControlEnvelope& getAdsr() { return adsr; }
    ControlEnvelope& getAr() { return ar; }

    /** What aftertouch adds to the LFO rate: min(0.2 x 100^pressure, 20) x amount Hz. */
    static float lfoPressureOffset(float pressure, float amount);

private:
    void updateLfoIncrement();
    /** Samples to the next half period from the present phase; true when the step acts on a boundary (the
        pulse then tells whether a cycle starts). */
    bool findBoundary();
    void advancePhase(int n);
    void handleGateOn();
    void handleGateOff();

    float sampleRate = 0.0f;
    ControlEnvelope adsr;
    ControlEnvelope ar;
    float* adsrOut = nullptr;
    float* arOut = nullptr;
    float bpm = 120.0f;
    float rate = 1.0f;
    bool sync = false;
    bool retrigger = true;
    bool adsrLfoTrigger = false;
    bool autoRepeat = false;
    bool arLfoTrigger = false;
    double phase = 0.0;
    float increment = 0.0f;
    float samplesPerRadian = 0.0f;
    double outputPhase = 0.0;
    mutable float cosOut = 0.0f;
    mutable bool cosPending = false;
    float squareOut = 0.0f;
    int samplesToBoundary = 0;
    bool pulse = false;
    bool adsrFollowsLfo = false;
    bool arFollowsLfo = false;
    bool adsrTriggerDirty = false;
    bool arTriggerDirty = false;
    bool rateDirty = false;
    bool gateOnPending = false;
    bool gateOffPending = false;
    bool gateOnLast = false;
    bool arActive = true;
    bool adsrActive = true;
};
