#include "TK_ReverbStage.h"

#include "PatchManagerOf.h"
#include "parameters/MacroManager.h"
#include "parameters/ParameterIDs.h"

#include "dsp/BlockOperations.h"

#include <algorithm>
#include <limits>
#include <cmath>

namespace
{
// Input and reverb at or below this level are silence. Once both have stayed there for longer than the
// predelay and the lines reach back, the reverb can give nothing else, and it sleeps until input returns;
// lines that have taken nothing but silence since they were cleared sleep at once.
constexpr float reverbQuietLevel = 1.0e-8f;
// Silence counted beyond the reach, for the lines' modulation.
constexpr int reverbQuietMargin = 256;
constexpr int reverbLongestQuiet = 1 << 30;

bool reverbSameSettings(const dsp::ReverbCore::Settings& a, const dsp::ReverbCore::Settings& b)
{
    return a.predelaySeconds == b.predelaySeconds && a.size == b.size && a.decay == b.decay &&
           a.modulationHz == b.modulationHz && a.modulationDepth == b.modulationDepth &&
           a.damping == b.damping;
}

// The built-in presets: "1 (Slapback)", "2 (Small)", "3 (Medium)", "4 (Large)" and "5 (Huge)".
const char* const presetTexts[TK_ReverbStage::numPresets] = {
    R"(<savedParams>
  <PARAM id="ReverbPredelay" value="0.07999999821186066"/>
  <PARAM id="ReverbSize" value="0.0"/>
  <PARAM id="ReverbDecay" value="0.429999977350235"/>
  <PARAM id="ReverbModFreq" value="1.919999957084656"/>
  <PARAM id="ReverbModDepth" value="0.3499999940395355"/>
  <PARAM id="ReverbDamping" value="0.2799999713897705"/>
  <PARAM id="ReverbMix" value="0.5"/>
</savedParams>)",
    R"(<savedParams>
  <PARAM id="ReverbPredelay" value="0.0"/>
  <PARAM id="ReverbSize" value="0.199999988079071"/>
  <PARAM id="ReverbDecay" value="0.3599999845027924"/>
  <PARAM id="ReverbModFreq" value="0.7099999785423279"/>
  <PARAM id="ReverbModDepth" value="0.2800000011920929"/>
  <PARAM id="ReverbDamping" value="-0.2800000309944153"/>
  <PARAM id="ReverbMix" value="0.5"/>
</savedParams>)",
    R"(<savedParams>
  <PARAM id="ReverbPredelay" value="0.07999999821186066"/>
  <PARAM id="ReverbSize" value="0.6100000143051147"/>
  <PARAM id="ReverbDecay" value="0.449999988079071"/>
  <PARAM id="ReverbModFreq" value="1.409999966621399"/>
  <PARAM id="ReverbModDepth" value="0.25"/>
  <PARAM id="ReverbDamping" value="-0.4800000190734863"/>
  <PARAM id="ReverbMix" value="0.4899999797344208"/>
</savedParams>)",
    R"(<savedParams>
  <PARAM id="ReverbPredelay" value="0.09999999403953552"/>
  <PARAM id="ReverbSize" value="0.699999988079071"/>
  <PARAM id="ReverbDecay" value="0.5899999737739563"/>
  <PARAM id="ReverbModFreq" value="1.079999923706055"/>
  <PARAM id="ReverbModDepth" value="0.2800000011920929"/>
  <PARAM id="ReverbDamping" value="0.2099999189376831"/>
  <PARAM id="ReverbMix" value="0.4799999892711639"/>
</savedParams>)",
    R"(<savedParams>
  <PARAM id="ReverbPredelay" value="0.01999999955296516"/>
  <PARAM id="ReverbSize" value="0.3499999940395355"/>
  <PARAM id="ReverbDecay" value="0.9799999594688416"/>
  <PARAM id="ReverbModFreq" value="2.43999981880188"/>
  <PARAM id="ReverbModDepth" value="0.1499999910593033"/>
  <PARAM id="ReverbDamping" value="-0.2100000381469727"/>
  <PARAM id="ReverbMix" value="0.5099999904632568"/>
</savedParams>)",
};
} // namespace

TK_ReverbStage::TK_ReverbStage(juce::AudioProcessorValueTreeState& parameterTree, float rate,
                               qelt::TimeUnit& units, MacroManager& macros)
    : XModdedProcessor(parameterTree, rate, units, macros, patchManagerOf(parameterTree))
    , damping(units, 1, 1, XModParameterType::Additive)
    , decay(units, 1, 1, XModParameterType::Additive)
    , modFreq(units, 1, 1, XModParameterType::Additive)
    , modDepth(units, 1, 1, XModParameterType::Additive)
    , mix(units, 1, 1, XModParameterType::Additive)
    , wetBuffer(2, maxBlockSize)
{
    core.prepare(rate);
    wetBuffer.clear();
    for (int i = 0; i < numPresets; ++i)
        presets[static_cast<std::size_t>(i)] = juce::ValueTree::fromXml(presetTexts[i]);

    // No callbacks: the processing reads the handles once per sub-block.
    using namespace ParamIDs;
    initialiseParameter(state, nullptr, ReverbState);
    initialiseParameter(size, nullptr, ReverbSize);
    macros.registerParameter(&size);
    initialiseXModParameter(damping, nullptr, ReverbDamping, 1);
    initialiseXModParameter(decay, nullptr, ReverbDecay, 1);
    initialiseParameter(predelay, nullptr, ReverbPredelay);
    macros.registerParameter(&predelay);
    initialiseXModParameter(modDepth, nullptr, ReverbModDepth, 1);
    initialiseXModParameter(modFreq, nullptr, ReverbModFreq, 1);
    initialiseXModParameter(mix, nullptr, ReverbMix, 1);
    previousMix = builtMix = mix.getNextValue();
    switchShare.rampTime = switchSeconds;
    switchShare.setSampleRate(rate);
    switchShare.target = state.getNextValue() != 0.0f ? 1.0f : 0.0f;
    switchShare.jumpToTarget();
}

TK_ReverbStage::~TK_ReverbStage() = default;

void TK_ReverbStage::setSampleRate(float newSampleRate)
{
    XModdedProcessor::setSampleRate(newSampleRate);
    switchShare.setSampleRate(newSampleRate);
    core.prepare(newSampleRate);
    quietCount = 0;
    quietSinceClear = true;
    sleeping = false;
}

void TK_ReverbStage::resetReverb()
{
    core.clear();
    quietCount = 0;
    quietSinceClear = true;
    sleeping = false;
    resetRequested.exchange(false);
}

void TK_ReverbStage::startAfresh()
{
    jumpToParameterValues();
    startModulatorsAfresh();
    core.startAfresh();
    switchShare.target = state.getNextValue() != 0.0f ? 1.0f : 0.0f;
    switchShare.jumpToTarget();
    previousMix = builtMix;
    lastSettings = {};
    running = true;
    quietCount = 0;
    quietSinceClear = true;
    sleeping = false;
    resetRequested.exchange(false);
}

dsp::ReverbCore::Settings TK_ReverbStage::readSettings()
{
    dsp::ReverbCore::Settings settings;
    settings.damping = damping.getNextValue();
    settings.modulationDepth = modDepth.getNextValue();
    settings.modulationHz = modFreq.getNextValue();
    settings.decay = decay.getNextValue();
    settings.size = size.getNextValue();
    settings.predelaySeconds = predelay.getNextValue();
    return settings;
}

bool TK_ReverbStage::passQuietBlock(int numSamples, int lastSubBlock, bool inputQuiet, int numChannels)
{
    // Settled handles give the same values in every sub-block, and the XMod handles only move when
    // queued.
    if (numSamples <= 0 || hasQueuedParameters() || resetRequested.load() || !state.isSettled() ||
        !size.isSettled() || !predelay.isSettled() || switchShare.isRamping() ||
        switchShare.target != (state.getNextValue() != 0.0f ? 1.0f : 0.0f))
        return false;
    if (state.getNextValue() == 0.0f)
    {
        // Off with the lines already cleared: each sub-block only finds it off again.
        if (running)
            return false;
        passEmptySubBlocks(numSamples, lastSubBlock);
        quietCount = 0;
        quietSinceClear = true;
        sleeping = false;
        return true;
    }

    // Asleep, with the settings the last sub-block slept (or fell asleep) at and no glide left, each
    // sub-block finds a reach no longer than that one's and a longer silence, so it sleeps on: the lines
    // take silence and the modulation moves on, as one call over all of them does.
    const int channels = std::min(numChannels, 2);
    if (!inputQuiet || !running || !sleeping || channels <= 0)
        return false;
    const dsp::ReverbCore::Settings settings = readSettings();
    if (!reverbSameSettings(settings, lastSettings) || !core.isSettledAt(channels, settings))
        return false;
    passEmptySubBlocks(numSamples, lastSubBlock);
    for (int done = 0; done < numSamples;)
    {
        const int length = std::min(numSamples - done, maxBlockSize);
        core.advanceSilent(channels, length, settings);
        done += length;
    }
    previousMix = mix.getNextValue();
    quietSinceClear = quietSinceClear && inputQuiet;
    quietCount = std::min(quietCount + numSamples, reverbLongestQuiet);
    return true;
}

void TK_ReverbStage::processReverbBlock(int startSample, int numSamples, juce::AudioBuffer<float>& buffer)
{
    const int n = numSamples;
    processQueuedParameters(n);
    if (resetRequested.load())
        resetReverb();
    // The switch fades the reverb out and in; once faded out, the tail ends: kept, it would come back
    // stale when switched on again.
    const float on = state.getNextValue() != 0.0f ? 1.0f : 0.0f;
    if (on != switchShare.target)
        switchShare.setTarget(on);
    const float share0 = switchShare.getCurrent();
    // Where the fade ends within this call: the share moves along it, then stands.
    const int fadeEnd = std::min(switchShare.samplesToTarget(), n);
    switchShare.advance(n);
    const float share1 = switchShare.getCurrent();
    const auto shareAt = [share0, share1, fadeEnd](int i)
    {
        return i >= fadeEnd
                   ? share1
                   : share0 + (share1 - share0) * static_cast<float>(i) / static_cast<float>(fadeEnd);
    };
    if (share0 == 0.0f && share1 == 0.0f)
    {
        if (running)
            core.clear();
        running = false;
        quietCount = 0;
        quietSinceClear = true;
        sleeping = false;
        return;
    }
    running = true;

    const int channels = std::min(buffer.getNumChannels(), 2);
    if (channels == 0 || n <= 0 || startSample < 0 || startSample + n > buffer.getNumSamples())
        return;

    const dsp::ReverbCore::Settings settings = readSettings();
    lastSettings = settings;

    const float target = mix.getNextValue();
    const float from = previousMix;

    const bool quietInput =
        buffer.hasBeenCleared() ||
        std::max(dsp::peakOfBlock(buffer.getReadPointer(0, startSample), n),
                 dsp::peakOfBlock(buffer.getReadPointer(channels - 1, startSample), n)) <= reverbQuietLevel;
    // Asleep, the reverb wakes for input, and when a longer predelay or a larger size would reach further
    // back than the silence goes.
    // Lines that have only ever taken a quiet input since they were cleared hold no tail to wait for.
    quietSinceClear = quietSinceClear && quietInput;
    const int reach = core.getReachSamples(settings) + reverbQuietMargin;
    sleeping = sleeping && quietInput && (quietSinceClear || quietCount >= reach);
    if (sleeping)
    {
        // Its output would be silence: only what moves on regardless, in the same pieces.
        for (int done = 0; done < n;)
        {
            const int length = std::min(n - done, maxBlockSize);
            core.advanceSilent(channels, length, settings);
            done += length;
        }
        previousMix = target;
        quietCount = std::min(quietCount + n, reverbLongestQuiet);
        return;
    }

    // What the reverb adds to the output is the wet signal at the mix and the switch's share: once that has
    // stayed below the floor for as long as the lines reach back, everything they hold has passed through
    // the output below it, and the tail is no longer heard. (Judged by the lines themselves, a tail whose
    // output had long fallen below the floor kept the reverb computing for another half a minute.)
    const float heard = std::max(std::abs(from), std::abs(target)) * std::max(share0, share1);
    const float quietWet = heard > 0.0f ? reverbQuietLevel / heard : std::numeric_limits<float>::max();
    bool quietReverb = true;
    // The wet buffer is filled from its start for every piece, whatever the piece's place in the host
    // block, so no call can write past its end.
    for (int done = 0; done < n;)
    {
        const int length = std::min(n - done, maxBlockSize);
        const float* inputs[2] = {buffer.getReadPointer(0, startSample + done),
                                  buffer.getReadPointer(channels - 1, startSample + done)};
        float* outputs[2] = {wetBuffer.getWritePointer(0), wetBuffer.getWritePointer(1)};
        core.process(inputs, outputs, channels, length, settings);
        for (int ch = 0; ch < channels; ++ch)
            quietReverb = quietReverb && dsp::peakOfBlock(outputs[ch], length) <= quietWet;
        if (share0 != 1.0f || share1 != 1.0f)
        {
            // Along the fade, then at its end.
            const int along = std::clamp(fadeEnd - done, 0, length);
            for (int ch = 0; ch < channels; ++ch)
            {
                if (along > 0)
                    dsp::scaleBlockWithRamp(outputs[ch], along, shareAt(done), shareAt(done + along));
                if (along < length)
                    dsp::scaleBlock(outputs[ch] + along, length - along, share1);
            }
        }

        const float g0 = from + (target - from) * static_cast<float>(done) / static_cast<float>(n);
        const float g1 = from + (target - from) * static_cast<float>(done + length) / static_cast<float>(n);
        for (int ch = 0; ch < channels; ++ch)
            buffer.addFromWithRamp(ch, startSample + done, wetBuffer.getReadPointer(ch), length, g0, g1);
        done += length;
    }
    previousMix = target;
    quietCount = quietInput && quietReverb ? std::min(quietCount + n, reverbLongestQuiet) : 0;
    sleeping = sleepAllowed && (quietSinceClear || quietCount >= reach);
}

bool TK_ReverbStage::loadReverbPreset(int index)
{
    // The stored setting reaches here unchecked: an index without a preset changes nothing.
    if (index < 0 || index >= numPresets)
        return false;

    auto& parameters = getParameterTree();
    for (const auto& child : presets[static_cast<std::size_t>(index)])
    {
        if (!child.hasType("PARAM"))
            continue;
        auto* parameter = parameters.getParameter(child.getProperty("id").toString());
        if (parameter == nullptr)
            continue;
        const float value = child.getProperty("value").toString().getFloatValue();
        const auto& range = parameter->getNormalisableRange();
        parameter->setValueNotifyingHost(range.convertTo0to1(range.snapToLegalValue(value)));
    }
    return true;
}

juce::ValueTree TK_ReverbStage::getPreset(int index) const
{
    if (index < 0 || index >= numPresets)
        return {};
    return presets[static_cast<std::size_t>(index)];
}
