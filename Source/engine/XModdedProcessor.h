#pragma once

#include "AudioProcessorBase.h"
#include "XModParameter.h"
#include "parameters/TimeUnit.h"

#include <functional>
#include <vector>

/**
    The processing base of objects that own XMod handles (the voice's stages, the effect and output stages,
    the modulation mappers). It binds those handles with their fourteen modulator settings, keeps the list
    of them, and passes note-on, note-off and tempo changes on to their modulators.

    An owning stage binds each handle once in its constructor:

        initialiseXModParameter(cutoff, [this](float v) { setCutoff(v); }, ParamIDs::VCFFreq, 1);

    and then, on the audio thread:
    - processQueuedParameters(n) once per control sub-block of n samples (and never twice for the same
      samples): this moves the modulation clock on by n, evaluates every handle whose value or modulation
      moves and calls its value callback with the modulated value;
    - noteOnAllModulators / noteOffAllModulators with the notes;
    - markXModParametersForUpdate when the modulation must be evaluated again without a note (after a
      stretch of silence, or for every sub-block an effect actually processes);
    - stopAllModulators when it falls silent (a voice that resets, an effect that is off or has silent
      input): the handles then leave the queues and cost nothing until the next note or update request.
    Tempo changes arrive through the time unit and convert the beat-based modulator times again.
*/
class XModdedProcessor : public AudioProcessorBase, public qelt::TimeUnit::Listener
{
public:
    XModdedProcessor(juce::AudioProcessorValueTreeState& tree, float sampleRate, qelt::TimeUnit& timeUnit,
                     MacroManager& macroManager, TKJuce_UniversalPatchManager* patchManager);
    ~XModdedProcessor() override;

    /** Binds an XMod handle: callback and ID, sample rate, queues, attachment (which binds and queues the
        fourteen modulator settings), time scale, then registers the handle and its settings here and with
        the macro manager. timeScale multiplies the samples of every evaluation (2 for owners that run
        at twice the rate). Called from the owner's constructor. */
    void initialiseXModParameter(XModParameter& handle, std::function<void(float)> callback,
                                 juce::String parameterID, int timeScale);

    /** One sub-block: advances the modulation clock by numSamples, then drains both queues. */
    void processQueuedParameters(int numSamples) override;

    /** One sub-block for owners that deliver every handle instead of draining their queues. */
    void updateParameters(int numSamples) override;

    virtual void noteOnAllModulators(int noteNumber, float velocity);
    virtual void noteOffAllModulators();

    /** Converts the beat-based modulator times of every XMod handle again. */
    void tempoChanged(float bpm) override;

    /** Every XMod handle queues a fresh evaluation of its modulation. */
    void markXModParametersForUpdate();

    /** Ends the running state of the modulators of every XMod handle (see XModParameter::stopModulators).
     */
    void stopAllModulators();

    /** A host's restart: every XMod handle as built (see XModParameter::startAfresh) and the modulators'
        clock back at 0. */
    void startModulatorsAfresh();

    /** Every bound handle stands at its parameter's value, and every XMod handle hands it to its callback
        at once: nothing glides from where the stage stood to where it is set (a stage that plays nothing
        yet, as after a host's restart). */
    void jumpToParameterValues();

    /** What processQueuedParameters does with empty queues over sub-blocks of `totalSamples` samples, the
        last of them `lastSubBlock` long: the modulators' clock moves on. */
    void passEmptySubBlocks(int totalSamples, int lastSubBlock) noexcept
    {
        modulationClock->samples += static_cast<std::uint64_t>(totalSamples > 0 ? totalSamples : 0);
        modulationClock->lastSubBlock = lastSubBlock;
    }

    /** Keeps the modulators' clock in `storage` from now on, its count carried over; every handle reads it
        there. An owner with many stages keeps their clocks side by side, so that what moves while it idles
        lies in a few cache lines instead of one in each stage. */
    void moveModulationClockTo(XModParameter::SampleClock& storage) noexcept;

    const std::vector<XModParameter*>& getXModParameters() const noexcept { return xmodParameters; }
    qelt::TimeUnit& getTimeUnit() const noexcept { return *timeUnit; }

protected:
    std::vector<XModParameter*> xmodParameters;
    qelt::TimeUnit* timeUnit;

private:
    XModParameter::SampleClock ownClock;
    XModParameter::SampleClock* modulationClock = &ownClock;
};
