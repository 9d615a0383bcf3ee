#pragma once

#include "XModParameter.h"
#include "XModdedProcessor.h"
#include "dsp/EmphasisShelf.h"
#include "dsp/LinearRamp.h"
#include "dsp/SvfOversampler.h"
#include "dsp/TK_Arctan.h"
#include "parameters/StaticParameter.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>

/**
    The oversampled distortion, the first effect of every effect sub-block, after the voices.

    Per sub-block and channel: the input is upsampled four times, boosted by the pre shelves (low and
    high), driven into the anti-aliased arctangent, cut again by the post shelves, low-passed by the tone
    filter and downsampled back into the buffer. "DistGain" sets the drive (an XMod handle; the gain before
    the curve runs from 0.4 to 5.12, gliding over at most 5 ms), "DistTone" moves the high shelf and the
    tone corner, "DistState" switches the stage. The switch crossfades between the dry and the distorted
    signal both ways, over 10 ms: switched on from rest the stage starts with empty filters and the drive
    rising from nothing; once switched off and faded out, or with a silent input, the buffer passes
    untouched and the stage's XMod modulators stand still.

    The processor drives it:
        prepareDistortion(sampleRate);                              // audio stopped
        processDistortionBlock(start, length, buffer);              // per effect sub-block, in place
    Sub-blocks hold at most maxSubBlock samples (the working arrays are sized for that); a longer call is
    processed in pieces of that length. Nothing here allocates on the audio thread: coefficients are written
    into storage made at construction.
*/
class TK_DistortionStage : public XModdedProcessor
{
public:
    static constexpr int maxSubBlock = 64;
    static constexpr int oversamplingFactor = 4;
    static constexpr int maxOversampled = maxSubBlock * oversamplingFactor;
    static constexpr int numChannels = 2;

    /** The largest "distortionOversamplingFactor" setting. */
    static constexpr int maxOversamplingSetting = 2;

    TK_DistortionStage(juce::AudioProcessorValueTreeState& tree, float sampleRate, qelt::TimeUnit& timeUnit,
                       MacroManager& macroManager);
    ~TK_DistortionStage() override;

    /** Called while audio is stopped. */
    void prepareDistortion(double sampleRate);

    /** A host's restart: the stage as it was built and prepared, with the parameters' present values (its
        filters and curve empty, the drive rising from 0, off until it next processes). Audio thread, or
        while audio is stopped. */
    void startAfresh();

    /** Processes [startSample, startSample + numSamples) of channels 0 and 1 in place (audio thread). */
    void processDistortionBlock(int startSample, int numSamples, juce::AudioBuffer<float>& buffer);

    /** Stands for processDistortionBlock over a whole host block of numSamples, in sub-blocks of which
        the last is lastSubBlock long, where those calls would leave the buffer alone: switched off, or on
        with a quiet input (inputQuiet: channels 0 and 1 at or below 1e-8 throughout), with nothing queued,
        the drive at rest and the switch settled. Then the stage moves on exactly as those calls would and
        true is returned; otherwise nothing changes and false is returned. */
    bool passQuietBlock(int numSamples, int lastSubBlock, bool inputQuiet);

    /** The "DistTone" callback: high-shelf corner and gains, tone corner. */
    void updateTone(float value);

    /** The "distortionOversamplingFactor" setting as an exponent (factor 2^exponent), kept for the
        settings; the distortion itself always runs at four times the rate. */
    void setOversamplerExponent(int exponent) noexcept;
    int getOversamplerExponent() const noexcept { return oversamplerExponent.load(); }
    int getOversamplerFactor() const noexcept { return 1 << oversamplerExponent.load(); }

    /** The drive value (0..0.2) the next sub-block starts from. */
    float getDriveValue() const noexcept { return driveRamp.getCurrent(); }
    /** The stage processed the last sub-block (on, or still fading out). */
    bool isOn() const noexcept { return wasOn; }
    /** How much of the distorted signal replaces the dry one, 0..1, where the last sub-block ended. */
    float getWetShare() const noexcept { return wetShare.getCurrent(); }

    /** How long the switch takes to crossfade all the way, in seconds. */
    static constexpr float switchSeconds = 0.01f;

    /** Stereo sub-blocks run both channels side by side through one loop per stage of the chain (the
        default); off, channel after channel as the one-channel code does. The output is the same either
        way; the switch lets a test compare them. */
    void setChannelsInLockstep(bool on) noexcept { lockstep = on; }

private:
    void processSubBlock(int startSample, int n, juce::AudioBuffer<float>& buffer);
    void processChannelsApart(int startSample, int n, int channels, juce::AudioBuffer<float>& buffer);
    void processChannelsTogether(int startSample, int n, juce::AudioBuffer<float>& buffer);
    /** Empties the filters, the curve's memory and the resamplers: a stage switched on from rest. */
    void clearSignalState();
    static double gateLevel(const juce::AudioBuffer<float>& buffer, int channels, int startSample, int n);
    void setToneCoefficients(float value);

    std::array<dsp::SvfOversampler, numChannels> oversamplers;
    std::array<std::array<float, maxSubBlock>, numChannels> inputScratch{};
    std::array<std::array<float, maxOversampled>, numChannels> oversampled{};
    // Left and right alternating, for the channels-together path.
    std::array<float, numChannels * maxOversampled> interleaved{};
    std::array<dsp::TK_Arctan, numChannels> shapers;
    XModParameter drive;
    dsp::LinearRamp driveRamp;
    // The switch: the share of the distorted signal in the output.
    dsp::LinearRamp wetShare;
    std::array<std::array<float, maxSubBlock>, numChannels> dry{};
    XModParameter tone;
    StaticParameter state;
    StaticParameter type;
    dsp::EmphasisShelf lowShelf{dsp::EmphasisShelf::Kind::lowShelf};
    dsp::EmphasisShelf highShelf{dsp::EmphasisShelf::Kind::highShelf};
    std::array<float, maxOversampled> driveCurve{};
    juce::dsp::IIR::Coefficients<float>::Ptr toneCoefficients;
    std::array<std::array<float, 1>, numChannels> toneStates{};
    float toneValue = 0.0f;
    bool wasOn = false;
    bool lockstep = true;
    std::atomic<int> oversamplerExponent{2};

    JUCE_DECLARE_NON_COPYABLE(TK_DistortionStage)
};
