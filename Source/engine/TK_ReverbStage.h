#pragma once

#include "XModParameter.h"
#include "XModdedProcessor.h"
#include "dsp/LinearRamp.h"
#include "dsp/ReverbCore.h"
#include "parameters/RampedParameter.h"
#include "parameters/StaticParameter.h"

#include <array>
#include <atomic>

/**
    The reverb of the global effects chain, the last effect of every effect sub-block.

    Per channel a predelay feeds a feedback network of eight modulated delay lines; the result is added to
    the dry signal at the "ReverbMix" level, which moves linearly across each sub-block; size and predelay
    glide to new values. Switched off ("ReverbState"), the tail fades out over 10 ms (sub-block by
    sub-block, whatever the host's block), then the stage leaves the buffer alone and the lines are cleared,
    so nothing stale comes back when it is switched on again; switched on, the reverb fades in as quickly.
   Once input and reverb have been silent for longer than the reverb reaches back, it sleeps, writing silence
   and moving on its modulation and glides without computing anything, until input returns. Five built-in
   presets set the reverb's host parameters.

    The processor drives it:
        setSampleRate(rate);                                         // audio stopped
        processReverbBlock(start, length, buffer);                   // per effect sub-block, in place
        resetReverb();                                               // transport stop (audio thread)
        resetRequested = true;                                       // any thread: cleared at the next
   sub-block loadReverbPreset(index);                                     // "ReverbPreset" changed The wet
   signal is built chunk by chunk in a buffer of its own, so a call of any length is safe.
*/
class TK_ReverbStage : public XModdedProcessor
{
public:
    /** The longest stretch the wet buffer holds; longer calls are processed in pieces of this length. */
    static constexpr int maxBlockSize = 4096;
    static constexpr int numPresets = 5;

    TK_ReverbStage(juce::AudioProcessorValueTreeState& tree, float sampleRate, qelt::TimeUnit& timeUnit,
                   MacroManager& macroManager);
    ~TK_ReverbStage() override;

    /** Called while audio is stopped; sizes and clears the reverb's memory. */
    void setSampleRate(float newSampleRate) override;

    /** Clears the reverb's memory at once (audio thread) and withdraws a pending request. */
    void resetReverb();

    /** A host's restart: the stage as it was built, with the parameters' present values (no tail, the
        modulation at its start, the mix moving from where a new stage has it). Audio thread, or while audio
        is stopped. */
    void startAfresh();

    /** Processes [startSample, startSample + numSamples) of channels 0 and 1 in place (audio thread); a
        pending reset request is honoured first. */
    void processReverbBlock(int startSample, int numSamples, juce::AudioBuffer<float>& buffer);

    /** Stands for processReverbBlock over a whole host block of numSamples, in sub-blocks of which the last
        is lastSubBlock long, where those calls would leave the buffer alone and move no glide: switched
        off with its tail already ended, or asleep with a quiet input (inputQuiet: channels 0 and 1 at or
        below 1e-8 throughout), its size and predelay settled and nothing queued. Then the stage moves on
        exactly as those calls would and true is returned; otherwise nothing changes and false is
        returned. */
    bool passQuietBlock(int numSamples, int lastSubBlock, bool inputQuiet, int numChannels);

    /** Sets the reverb's host parameters, with host notification, to the built-in preset of that index
        (0 to 4). Any other index is refused and changes nothing; returns whether the preset was applied. */
    bool loadReverbPreset(int index);

    /** The preset of that index as stored ("savedParams" with one "PARAM" per parameter); invalid outside
        0 to 4. */
    juce::ValueTree getPreset(int index) const;

    /** Input and reverb have been silent for longer than the reverb reaches back: it only keeps its
        modulation, size and predelay moving until input returns. */
    bool isSleeping() const noexcept { return sleeping; }
    /** Whether the stage may sleep (always, but for a comparison with the stage awake). */
    void allowSleeping(bool allowed) noexcept { sleepAllowed = allowed; }

    /** How long the switch takes to fade the reverb in or out all the way, in seconds. */
    static constexpr float switchSeconds = 0.01f;
    /** The share of the reverb the switch lets through, 0..1, where the last sub-block ended. */
    float getSwitchShare() const noexcept { return switchShare.getCurrent(); }

    /** Set from any thread to have the reverb cleared at the start of the next sub-block. */
    std::atomic<bool> resetRequested{false};

private:
    dsp::ReverbCore::Settings readSettings();

    RampedParameter size;
    XModParameter damping;
    XModParameter decay;
    RampedParameter predelay;
    XModParameter modFreq;
    XModParameter modDepth;
    XModParameter mix;
    float previousMix = 0.0f;
    // The mix a new stage starts from.
    float builtMix = 0.0f;
    // The settings the last sub-block ran with.
    dsp::ReverbCore::Settings lastSettings;
    bool running = true;
    // Samples in a row of silent input and silent reverb; once they outnumber the reverb's reach, the stage
    // sleeps.
    int quietCount = 0;
    // Nothing but quiet input since the lines were last cleared: there is no tail.
    bool quietSinceClear = true;
    bool sleeping = false;
    bool sleepAllowed = true;
    StaticParameter state;
    // The switch's fade: the share of the reverb in the output.
    dsp::LinearRamp switchShare;
    dsp::ReverbCore core;
    juce::AudioBuffer<float> wetBuffer;
    std::array<juce::ValueTree, numPresets> presets;

    JUCE_DECLARE_NON_COPYABLE(TK_ReverbStage)
};
