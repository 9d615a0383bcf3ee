#include "ZorvanVoice.h"

#include "engine/PatchManagerOf.h"
#include "engine/VoiceBusLayout.h"
#include "engine/XModParameter.h"
#include "engine/dsp/BlockOperations.h"
#include "parameters/MacroManager.h"
#include "parameters/ParameterIDs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>

namespace
{
bool isOn(const std::atomic<float>* value)
{
    return value != nullptr && value->load() != 0.0f;
}

// A pitch word from a float sum; what is no number or beyond an int's reach becomes 0 or the nearest end.
int truncatedWord(float value)
{
    constexpr float limit = 2.0e9f;
    if (!(std::fabs(value) < limit))
        return value > 0.0f ? static_cast<int>(limit) : (value < 0.0f ? -static_cast<int>(limit) : 0);
    return static_cast<int>(value);
}

// The longest a glide of VCO2 may take, in seconds.
constexpr float longestVco2Glide = 4.5f;
// How long the pan takes across half its range, and how long the bend takes to a new value.
constexpr float panRampTime = 0.01f;
constexpr float bendTime = 0.02f;
// Below this the amplifier counts as closed for the idle test; modulator amounts below this count as off.
constexpr float closedVcaLevel = 1.0e-5f;
constexpr float restingModulatorAmount = 1.0e-4f;
// A skipped sub-block still carries two tiny values of opposite sign, so the effects after the voices never
// run into denormals on an exactly silent input.
constexpr float silenceMarkHigh = 5.0e-20f;
constexpr float silenceMarkLow = -1.0e-20f;

const juce::String macroVelocityIDs[] = {ParamIDs::Macro1Velocity, ParamIDs::Macro2Velocity,
                                         ParamIDs::Macro3Velocity, ParamIDs::Macro4Velocity};
const juce::String macroAftertouchIDs[] = {ParamIDs::macro1ATAmount, ParamIDs::macro2ATAmount,
                                           ParamIDs::macro3ATAmount, ParamIDs::macro4ATAmount};
} // namespace

ZorvanVoice::ZorvanVoice(int index, SignalBuses& signalBlock,
                         juce::AudioProcessorValueTreeState& parameterTree, float rate, qelt::TimeUnit& units,
                         MacroManager& macros, LastAllocatedVoice& lastVoice)
    : XModdedProcessor(parameterTree, rate, units, macros, patchManagerOf(parameterTree))
    , voiceIndex(index)
    , vintage(index)
    , generator(parameterTree, macros, rate, units, vintage)
    , mixer(parameterTree, rate, units, macros, patchManagerOf(parameterTree))
    , control(parameterTree, index, rate, units, macros, patchManagerOf(parameterTree))
    , sampleHold(parameterTree, rate, units, macros)
    , aftertouchMapper(*this)
    , velocityMapper(*this)
    , lastAllocatedVoice(lastVoice)
    , bend(bendTime, rate)
{
    setSignalBuses(&signalBlock);
    moveModulationClockTo(stageClocks[0]);
    control.moveModulationClockTo(stageClocks[1]);
    generator.moveModulationClockTo(stageClocks[2]);
    sampleHold.moveModulationClockTo(stageClocks[3]);
    mixer.moveModulationClockTo(stageClocks[4]);
    for (auto* stage :
         std::initializer_list<AudioProcessorBase*>{this, &generator, &mixer, &control, &sampleHold})
        stage->countPushesIn(queuePushes);

    // The voice's handle operations (the jump to their targets) reach the stages' handles too.
    for (auto* stage : std::initializer_list<AudioProcessorBase*>{&generator, &mixer, &control, &sampleHold})
        for (auto* handle : stage->getRegisteredParameters())
            registeredParameters.push_back(handle);

    bindParameters();

    pan.rampTime = panRampTime;
    pan.sampleRate = 44100.0f;
    for (auto* glide : {&glide1, &glide2})
    {
        glide->setEpsilon(0.01f);
        glide->setTime(0.0f);
        glide->updateGlideCoefficient();
        // An unplayed voice rests on the keyboard's initial key, so its first note glides from there, not
        // from MIDI note 0 (8 Hz).
        glide->setImmediate(static_cast<float>(Keyboard::initialKey) * wordsPerKey);
    }
    bend.setTime(bendTime);
    bend.setTarget(0.0f);

    noteOffStageModulators();
    vintage.amount.addListener(&generator);

    holdValue = parameterTree.getRawParameterValue(ParamIDs::Hold);
    adsrAutoRepeatValue = parameterTree.getRawParameterValue(ParamIDs::ADSRAutoRepeat);
    vcaModSourceValue = parameterTree.getRawParameterValue(ParamIDs::VCAModSource);
    arTriggerSourceValue = parameterTree.getRawParameterValue(ParamIDs::AREnvTriggerSource);
    control.setFreeRunningCallback([this](float) { freeRunningSettingChanged(); });
    control.setBeforeTempoChangeCallback([this] { wake(); });
    mixer.setVcaModSourceCallback([this](float) { freeRunningSettingChanged(); });

    // A freshly bound handle only delivers when its parameter changes: hand every stage and the voice the
    // present values once, so a voice built after a patch was applied starts from that patch.
    XModdedProcessor::updateParameters(0);
    freeRunningSettingChanged();

    setSampleRate(rate);
}

ZorvanVoice::~ZorvanVoice()
{
    vintage.amount.removeListener(&generator);
}

void ZorvanVoice::bindParameters()
{
    using namespace ParamIDs;
    auto& macros = getMacroManager();

    initialiseParameter(
        portamento, [this](float v) { portamentoChanged(v); }, Portamento);
    macros.registerParameter(&portamento);
    initialiseParameter(
        vco2Portamento, [this](float v) { vco2PortamentoChanged(v); }, VCO2Portamento);
    macros.registerParameter(&vco2Portamento);
    initialiseParameter(
        portamentoState, [this](float v) { portamentoStateChanged(v); }, PortamentoState);
    initialiseParameter(
        bendAmount, [this](float v) { bendChanged(v); }, PPCBendAmount);
    initialiseParameter(bendRange, {}, BendRange);
    initialiseParameter(
        octaveShift,
        [this](float v)
        {
            octaveWord = std::floor(v + 0.5f) * wordsPerOctave;
            pitchDirty = true;
        },
        OctaveShift);

    initialiseAftertouchMapper();
    initialiseVelocityMapper();

    initialiseParameter(
        panSpread, [this](float v) { panSpreadValue = v; }, PanSpread);
    macros.registerParameter(&panSpread);
    initialiseParameter(
        panMode, [this](float v) { panModeValue = v; }, PanMode);
}

void ZorvanVoice::initialiseAftertouchMapper()
{
    using namespace ParamIDs;
    auto& units = getTimeUnit();
    auto& m = aftertouchMapper;

    m.addDestination(
        VCFATAmount, [this](float a) { mixer.setCutoffPressureAmount(a); },
        [this](float x) { mixer.setModulationInput(x); },
        std::make_unique<XModParameter>(units, 100, 12, XModParameterType::Exponential));
    m.addDestination(
        VCFModDepthATAmount, [this](float a) { mixer.setLfoPressureAmount(a); },
        [this](float x) { mixer.setModulationInput(x); }, std::make_unique<RampedQueueableParameter>());
    m.addDestination(
        VCO2FreqATAmount, [this](float a) { generator.setVco2PitchInputAmount(a); },
        [this](float x) { generator.setVco2PitchInput(x); }, std::make_unique<RampedQueueableParameter>());
    m.addDestination(
        VCO1FMAThAmount, [this](float a) { generator.setFmLfoInputAmount(0, a); },
        [this](float x) { generator.setFmLfoInput(0, x); }, std::make_unique<RampedQueueableParameter>());
    m.addDestination(
        VCO2FMATAmount, [this](float a) { generator.setFmLfoInputAmount(1, a); },
        [this](float x) { generator.setFmLfoInput(1, x); }, std::make_unique<RampedQueueableParameter>());
    m.addDestination(
        LFOATAmount, [this](float a) { control.setLfoRatePressureAmount(a); },
        [this](float x) { control.setLfoRatePressure(x); },
        std::make_unique<XModParameter>(units, 4, 1, XModParameterType::Exponential));
    m.addDestination(
        PPCBendATAmount,
        [this](float a)
        {
            bendPressureAmount = a;
            bendChanged(bendAmountValue);
        },
        [this](float x)
        {
            pressure = x;
            bendChanged(bendAmountValue);
        },
        std::make_unique<RampedQueueableParameter>());
    for (int n = 0; n < TK_ControlStage::numMacros; ++n)
        m.addDestination(
            macroAftertouchIDs[n], [this, n](float a) { control.setMacroAftertouchAmount(n, a); },
            [this, n](float x) { control.setMacroAftertouchValue(n, x); },
            std::make_unique<RampedQueueableParameter>());
}

void ZorvanVoice::initialiseVelocityMapper()
{
    auto& m = velocityMapper;
    m.addDestination(
        ParamIDs::VCFEnvModVelocity, [this](float a) { mixer.setEnvVelocityAmount(a); },
        [this](float v) { mixer.setEnvVelocity(v); }, std::make_unique<RampedQueueableParameter>());
    for (int n = 0; n < TK_ControlStage::numMacros; ++n)
        m.addDestination(
            macroVelocityIDs[n], [this, n](float a) { control.setMacroVelocityAmount(n, a); },
            [this, n](float v) { control.setMacroVelocityValue(n, v); },
            std::make_unique<RampedQueueableParameter>());
}

//==============================================================================
// Handle callbacks

void ZorvanVoice::portamentoChanged(float seconds)
{
    portamentoTime = seconds;
    if (portamentoState.getNextValue() == 0.0f)
        return;
    glide1.setTime(seconds);
    vco2PortamentoChanged(vco2PortamentoTime);
}

void ZorvanVoice::vco2PortamentoChanged(float seconds)
{
    vco2PortamentoTime = seconds;
    const float total = portamentoTime + seconds;
    // A negative sum (or one that is no number) glides at once.
    glide2.setTime(total > 0.0f ? std::min(total, longestVco2Glide) : 0.0f);
}

void ZorvanVoice::portamentoStateChanged(float v)
{
    if (v != 0.0f)
    {
        portamentoChanged(portamentoTime);
        return;
    }
    // VCO2 keeps its glide time.
    glide1.setTime(0.0f);
}

void ZorvanVoice::bendChanged(float v)
{
    bendAmountValue = v;
    bend.setTarget((bendPressureAmount * pressure + v) * bendRange.getNextValue());
}

void ZorvanVoice::freeRunningSettingChanged()
{
    freeRunning = isOn(adsrAutoRepeatValue) && (isOn(vcaModSourceValue) || isOn(arTriggerSourceValue));
    // The last allocated voice sounds from its LFO-triggered envelopes without a key.
    if (freeRunning && owner != nullptr && owner == lastAllocatedVoice.getValue())
        active = true;
}

//==============================================================================
// Note handling

void ZorvanVoice::noteOn(int key, float velocity)
{
    wake();
    currentKey = key;
    lastVelocity = velocity;
    velocityMapper.setSourceValue(velocity);

    // A legato start continues the running note; a voice taken over while sounding is no fresh start.
    if (!legatoRequest)
        freshStart = reused ? !active : true;

    const bool wasActive = active;
    active = true;

    control.noteOnAllModulators(key, velocity);
    generator.noteOnAllModulators(key, velocity);
    sampleHold.noteOnAllModulators(key, velocity);
    mixer.noteOnAllModulators(key, velocity);
    // The voice's own modulated amounts (aftertouch on cutoff and LFO rate) follow the notes too.
    XModdedProcessor::noteOnAllModulators(key, velocity);

    if (freshStart || poly)
        keyboard.reset();
    startsFromRest = startsFromRest || !wasActive;
    if (freshStart || !wasActive)
    {
        pan.jumpToTarget();
        generator.requestSyncRealign();
        jumpParameters = true;
    }

    const int held = keyboard.getHeldCount();
    if (keyboard.keyDown(key))
        applyKeyboardChange(!(legato && held > 0));

    if (sampleHold.getTriggerSource() == 0)
        sampleHoldTrigger = true;

    if (panModeValue != 0.0f)
    {
        // The voice's own sequence of positions, the same for every voice: -2 up to 2, clamped below.
        panSeed = (panSeed * 0xC1C64E6Du + 12345u) & 0x7FFFFFFFu;
        panPosition = static_cast<float>((static_cast<double>(panSeed) - 1073741824.0) / 536870912.0);
    }
    else
    {
        panPosition = static_cast<float>(key - 60) / 12.0f;
    }

    const float p = panTargetFor(panPosition);
    if (freshStart || pan.rampTime == 0.0f)
    {
        pan.target = p;
        pan.jumpToTarget();
    }
    else
    {
        pan.setTarget(p);
    }
}

void ZorvanVoice::applyKeyboardChange(bool retrigger)
{
    wake();
    switch (keyboard.getChangeFlag())
    {
    case Keyboard::newKey:
        if (retrigger)
            retriggerFromKeyboard();
        break;
    case Keyboard::lastKeyReleased:
        requestGateOff();
        break;
    default:
        break;
    }
    retargetGlides();
}

void ZorvanVoice::retargetGlides()
{
    wake();
    const float lowestWord = static_cast<float>(keyboard.getLowest()) * wordsPerKey;
    duoInterval =
        static_cast<int>(static_cast<float>(keyboard.getHighest() - keyboard.getLowest()) * wordsPerKey);
    glide1.setTarget(lowestWord);
    glide2.setTarget(lowestWord + static_cast<float>(duoInterval));
    pitchDirty = true;
}

void ZorvanVoice::releaseToHeldKey(int key)
{
    wake();
    if (keyboard.keyUp(key) && !poly && !isHoldOn())
        applyKeyboardChange(!legato);

    if (keyboard.getHeldCount() > 0)
        currentKey = notDuo ? keyboard.getHighest() : keyboard.getLowest();
    else
        currentKey = -1;
}

void ZorvanVoice::releaseVoice()
{
    wake();
    keyboard.reset();
    requestGateOff();
    retargetGlides();
    noteOffStageModulators();
    currentKey = -1;
}

void ZorvanVoice::resetVoice()
{
    wake();
    // A voice cut off while it sounds (a transport stop, a patch loaded with its key up) rests as one that
    // fell silent: its envelopes close with it, so its next note rises from nothing instead of from where
    // this one was cut.
    if (!(vcaLevel < closedVcaLevel))
    {
        control.getControl().requestGateOff();
        control.getControl().closeEnvelopes();
    }
    // Nor does its filter ring on with what it held: its next note would rise from that, at the level of
    // the sound it was cut from (a patch loaded over a loud one).
    mixer.getMixerStage().clearSignalMemory();
    keyboard.reset();
    active = false;
    currentKey = -1;
    control.stopAllModulators();
    generator.stopAllModulators();
    sampleHold.stopAllModulators();
    mixer.stopAllModulators();
    stopAllModulators();
    // A reset voice is silent: nothing of its gate remains open.
    gate.open = false;
    resetRequested = false;
}

void ZorvanVoice::clearVoiceState()
{
    wake();
    control.getControl().clear();
    generator.clear();
    mixer.reset();
    sampleHold.reset();
    sampleHoldOutput = 0.0f;
    sampleHoldMixLast = 0.0f;
    vcaLevel = 0.0f;
}

void ZorvanVoice::startAfresh()
{
    asleep = false;
    sleptSamples = 0;
    sleptLastChunk = 0;
    sleptLimit = 0;
    queuesSeenEmpty = false;
    clearVoiceState();

    const bool lastNotePriority = keyboard.hasLastNotePriority();
    keyboard = Keyboard{};
    keyboard.setLastNotePriority(lastNotePriority);
    active = false;
    reused = false;
    wasAudible = false;
    legatoRequest = false;
    freshStart = true;
    startsFromRest = false;
    currentKey = -1;
    duoInterval = 0;
    lastVelocity = 0.0f;
    gate = {};
    jumpParameters = true;
    resetRequested = false;
    patchChangePending = false;
    sampleHoldTrigger = true;
    sampleHoldOutput = 0.0f;
    sampleHoldMixLast = 0.0f;
    vcaLevel = 0.0f;
    numLoggedSubBlocks = 0;

    control.startAfresh();
    generator.startAfresh();
    sampleHold.startAfresh();
    mixer.startAfresh();
    startModulatorsAfresh();

    for (auto* glide : {&glide1, &glide2})
        glide->setImmediate(static_cast<float>(Keyboard::initialKey) * wordsPerKey);
    pressure = 0.0f;
    bend.jumpTo(0.0f);
    bendChanged(bendAmountValue);
    pan.target = 0.0f;
    pan.current = 0.0;
    pan.step = 0.0;
    panPosition = 0.0f;
    panSeed = 1;
    pitchDirty = true;

    freeRunningSettingChanged();
}

void ZorvanVoice::noteOffStageModulators()
{
    wake();
    control.noteOffAllModulators();
    generator.noteOffAllModulators();
    sampleHold.noteOffAllModulators();
    mixer.noteOffAllModulators();
    noteOffAllModulators();
}

void ZorvanVoice::requestGateOn() noexcept
{
    wake();
    ++gate.onCount;
    gate.open = true;
    control.getControl().requestGateOn();
}

void ZorvanVoice::retriggerFromKeyboard() noexcept
{
    requestGateOn();
    sampleHoldTrigger = true;
}

void ZorvanVoice::requestGateOff() noexcept
{
    wake();
    ++gate.offCount;
    gate.open = false;
    control.getControl().requestGateOff();
}

//==============================================================================
// Rendering

bool ZorvanVoice::renderVoiceBlock(int n, float* left, float* right)
{
    // The output buses hold longestBlock samples: a longer call is taken in pieces. A dormant piece writes
    // nothing; it is cleared only when another piece of the call sounds.
    int silentFrom = 0;
    bool sounded = false;
    for (int done = 0; done < n;)
    {
        const int chunk = std::min(longestBlock, n - done);
        const int limit = std::clamp(maxSubBlock.load(), 1, longestSubBlock);
        if (asleep && !staysAsleep(limit))
            wake();
        if (asleep)
        {
            sleptSamples += static_cast<std::uint64_t>(chunk);
            sleptLastChunk = chunk;
        }
        else if (isDormant())
        {
            if (mayFallAsleep())
            {
                asleep = true;
                sleptSamples = static_cast<std::uint64_t>(chunk);
                sleptLastChunk = chunk;
                sleptLimit = limit;
            }
            else
            {
                renderDormantChunk(chunk, limit);
            }
        }
        else
        {
            if (!sounded)
            {
                dsp::clearBlock(left + silentFrom, done - silentFrom);
                dsp::clearBlock(right + silentFrom, done - silentFrom);
                sounded = true;
            }
            renderChunk(chunk, left + done, right + done);
            silentFrom = done + chunk;
        }
        done += chunk;
        if (sounded && silentFrom < done)
        {
            dsp::clearBlock(left + silentFrom, done - silentFrom);
            dsp::clearBlock(right + silentFrom, done - silentFrom);
            silentFrom = done;
        }
    }
    return sounded;
}

bool ZorvanVoice::isDormant() const noexcept
{
    if (!dormancyAllowed || active || freshStart || reused || pitchDirty || jumpParameters.load() ||
        resetRequested.load())
        return false;
    if (glide1.isGliding() || glide2.isGliding() || bend.isRamping())
        return false;
    const float p = panTargetFor(panPosition);
    if (pan.target != p || pan.getCurrent() != p || pan.isRamping())
        return false;
    if (!control.getControl().isDormant())
        return false;
    const std::uint32_t pushes = queuePushes.load(std::memory_order_acquire);
    if (queuesSeenEmpty && pushes == queuePushesSeenEmpty)
        return true;
    for (const auto* stage :
         std::initializer_list<const AudioProcessorBase*>{this, &control, &generator, &sampleHold, &mixer})
        if (stage->hasQueuedParameters())
            return false;
    queuePushesSeenEmpty = pushes;
    queuesSeenEmpty = true;
    return true;
}

bool ZorvanVoice::mayFallAsleep() const noexcept
{
    // A modulation due once more (an update count above 0) is applied with the block it falls in; one
    // applied in every sub-block only leaves the last block's values, which waking computes.
    return generator.getFmUpdateCount(0) <= 0 && generator.getFmUpdateCount(1) <= 0 &&
           generator.getFmEnvUpdateCount() <= 0 && mixer.getFilterUpdateCount() <= 0;
}

bool ZorvanVoice::staysAsleep(int limit) const noexcept
{
    // What may change without a call into the voice: the queues, the flags set from other threads and the
    // longest sub-block. The rest of the dormancy test only moves through calls that wake the voice.
    return limit == sleptLimit && queuePushes.load(std::memory_order_acquire) == queuePushesSeenEmpty &&
           !jumpParameters.load(std::memory_order_relaxed) && !resetRequested.load(std::memory_order_relaxed);
}

bool ZorvanVoice::sleepThrough(int n) noexcept
{
    if (!asleep || n <= 0 || !staysAsleep(std::clamp(maxSubBlock.load(), 1, longestSubBlock)))
        return false;
    sleptSamples += static_cast<std::uint64_t>(n);
    // The pieces a long call is taken in: the last one is what waking runs again.
    sleptLastChunk = n <= longestBlock ? n : (n - 1) % longestBlock + 1;
    return true;
}

void ZorvanVoice::wake()
{
    if (!asleep)
        return;
    asleep = false;
    const std::uint64_t before = sleptSamples - static_cast<std::uint64_t>(sleptLastChunk);
    control.getControl().advancePhaseBy(before);
    for (auto& clock : stageClocks)
        clock.samples += before;
    renderDormantChunk(sleptLastChunk, sleptLimit);
}

void ZorvanVoice::logSubBlock(int len) noexcept
{
    if (numLoggedSubBlocks < subBlockLogSize)
        subBlockLog[static_cast<size_t>(numLoggedSubBlocks)] = len;
    ++numLoggedSubBlocks;
}

void ZorvanVoice::renderDormantChunk(int n, int limit)
{
    // The sub-blocks of a full render, with only what outlasts a silent sub-block: the LFO's phase and
    // the modulation values it leaves. Each sub-block's modulation replaces the one before, so the last
    // sub-block's is handed over once, at the end.
    auto& clock = control.getControl();
    numLoggedSubBlocks = 0;
    double stepPhase = clock.getPhase();
    int len = 0;
    for (int pos = 0; pos < n; pos += len)
    {
        if (clock.isBoundaryBeyond(n - pos + limit))
        {
            // No boundary within the rest of the chunk: the steps keep the running minimum's length, and
            // only the phase moves (an LFO boundary can leave the rest of a call in steps of a few samples).
            for (int p = pos; p < n; p += limit)
                logSubBlock(std::min(limit, n - p));
            len = (n - pos) % limit == 0 ? limit : (n - pos) % limit;
            stepPhase = clock.advanceDormantSteps(n - pos, limit);
            break;
        }
        stepPhase = clock.getPhase();
        clock.stepDormant();
        limit = std::max(1, std::min(limit, clock.getSubBlockLength()));
        len = std::min(limit, n - pos);
        logSubBlock(len);
        clock.advanceDormant(len);
    }
    // The queues were empty in every sub-block: only the modulators' clocks moved.
    for (auto* stage :
         std::initializer_list<XModdedProcessor*>{this, &control, &generator, &sampleHold, &mixer})
        stage->passEmptySubBlocks(n, len);

    clock.setOutputsFor(stepPhase);
    applyModulation(0.0f, 0.0f, n);

    // What a silent sub-block leaves behind.
    wasAudible = mixer.getMixerStage().isVcaGainActive();
    sampleHoldTrigger = false;
    vcaLevel = 0.0f;
}

void ZorvanVoice::renderChunk(int n, float* left, float* right)
{
    auto& clock = control.getControl();
    int limit = std::clamp(maxSubBlock.load(), 1, longestSubBlock);
    numLoggedSubBlocks = 0;

    for (int pos = 0; pos < n;)
    {
        clock.controlClockSubBlockLength(keyboard.getHeldCount() > 0);
        // A running minimum: after a short sub-block at an LFO boundary, the rest of the call follows at
        // that length, so the LFO's next boundaries are met where they fall.
        limit = std::max(1, std::min(limit, clock.getSubBlockLength()));
        const int len = std::min(limit, n - pos);
        logSubBlock(len);

        updateSubBlock(len);
        renderVoiceSubBlock(pos, len);
        panStep(pos, len);
        pos += len;
    }

    if (active && isIdle())
        resetVoice();

    float* const block = buses->front().data();
    dsp::copyBlock(left, voicebus::bus(block, voicebus::left), n);
    dsp::copyBlock(right, voicebus::bus(block, voicebus::right), n);
}

void ZorvanVoice::updateSubBlock(int len)
{
    const bool jump = jumpParameters.load();
    if (jump)
    {
        for (auto* handle : registeredParameters)
            handle->resetToTarget();
        // The stages take what the modulators give now, before the filter settles on it: otherwise a voice
        // that rested would settle on the last note's modulated values and glide from there.
        for (auto* stage :
             std::initializer_list<XModdedProcessor*>{&control, &generator, &sampleHold, &mixer, this})
            for (auto* handle : stage->getXModParameters())
                handle->deliverPendingValue();
    }

    processQueuedParameters(len);

    if (glide1.isGliding() || glide2.isGliding() || bend.isRamping() || pitchDirty)
    {
        glide1.advance(len);
        glide2.advance(len);
        bend.advance(len);
        const float bendWords = bend.getCurrent() * wordsPerBendSemitone;
        const float b = std::isfinite(bendWords) ? static_cast<float>(truncatedWord(static_cast<float>(
                                                       std::floor(static_cast<double>(bendWords) + 0.5))))
                                                 : 0.0f;
        generator.setNotePitch(truncatedWord(b + glide1.getValue() + octaveWord));
        generator.setVco2NotePitch(truncatedWord(b + glide2.getValue() + octaveWord));
        pitchDirty = false;
    }

    if (jump)
    {
        jumpParameters = false;
        // A voice at rest let nothing through, whatever its filter still holds of the last sound: the note
        // opens its amplifier from closed, along the amplifier's ramp. An envelope that stands open on the
        // resting voice (one the LFO repeats) opens it along the same ramp.
        if (startsFromRest)
        {
            auto& amplifier = mixer.getMixerStage();
            auto& clock = control.getControl();
            const float envelope =
                (amplifier.getVcaModSource() != 0 ? clock.getAdsr() : clock.getAr()).getLevel();
            amplifier.closeAmplifier(!(std::fabs(envelope * amplifier.getVcaModDepth()) < closedVcaLevel));
            // The note's own values, which a sounding voice moves to along their glides.
            mixer.settleNoteValues();
        }
        mixer.getMixerStage().getFilter().settle();
        pan.jumpToTarget();
    }

    freshStart = false;
    startsFromRest = false;
    reused = false;

    if (resetRequested.load() && keyboard.getHeldCount() <= 0)
        resetVoice();
}

void ZorvanVoice::renderVoiceSubBlock(int pos, int len)
{
    control.processQueuedParameters(len);
    generator.processQueuedParameters(len);
    sampleHold.processQueuedParameters(len);
    mixer.processQueuedParameters(len);

    auto& clock = control.getControl();
    if (clock.getPulse() && sampleHold.getTriggerSource() == 1)
        sampleHoldTrigger = true;

    clock.renderEnvelopes(len);
    applyModulation(adsrBus[len - 1], arBus[len - 1], len);

    const auto& vca = mixer.getMixerStage();
    const bool audible =
        vca.isVcaGainActive() || (vca.isVcaModActive() && (clock.isAdsrActive() || clock.isArActive()));
    if (!audible || !active)
    {
        silenceSubBlock(pos, len);
        wasAudible = audible;
        sampleHoldTrigger = false;
        // Nothing sounded: the amplifier let nothing through, whatever level it was last computed at.
        vcaLevel = 0.0f;
        return;
    }

    const int m = 2 * len;
    if (!wasAudible)
    {
        // Coming out of silence: every modulated parameter is evaluated afresh.
        control.markXModParametersForUpdate();
        generator.markXModParametersForUpdate();
        sampleHold.markXModParametersForUpdate();
        mixer.markXModParametersForUpdate();
        markXModParametersForUpdate();
    }

    generator.applyPendingPulseWidths();
    renderSources(m);
    mixer.process(pos, len);

    sampleHoldOutput = sampleHold.getOutput();
    sampleHoldMixLast = sampleHoldMixBus[m - 1];
    vcaLevel = vca.getLastVcaLevel();
    wasAudible = true;
    sampleHoldTrigger = false;
}

void ZorvanVoice::applyModulation(float adsrLast, float arLast, int len)
{
    auto& clock = control.getControl();
    // Read only where a modulation takes it: the cosine is computed on the first read.
    const auto lfo = [&clock] { return clock.getCosOut(); };

    // Pulse-width modulation from the LFO or the ADSR.
    for (int k = 0; k < 2; ++k)
    {
        const float depth = generator.getPwmDepth(k);
        if (depth != 0.0f)
            generator.setPwmOffset(k, (generator.getPwmSource(k) != 0 ? lfo() : adsrLast) * depth);
    }

    // FM: each update count is -1 while its depth is not 0 (every sub-block) and 1 for the one last
    // application that writes the zero; it is applied once per sub-block either way.
    if (generator.getFmUpdateCount(0) != 0)
    {
        const float s1 = generator.getFmLfoShape(0) != 0 ? lfo() : clock.getSquareOut();
        const float s2 = generator.getFmEnvSource(0) != 0 ? sampleHoldOutput : adsrLast;
        generator.setVco1Modulation(s1, s2);
        generator.fmUpdateApplied(0);
    }
    if (generator.getFmUpdateCount(1) != 0)
    {
        generator.setVco2LfoModulation(generator.getFmLfoShape(1) != 0 ? lfo() : sampleHoldMixLast);
        generator.fmUpdateApplied(1);
    }
    if (generator.getFmEnvUpdateCount() != 0)
    {
        generator.setVco2EnvModulation(generator.getFmEnvSource(1) != 0 ? sampleHoldOutput : adsrLast);
        generator.fmEnvUpdateApplied();
    }

    if (mixer.getFilterUpdateCount() != 0)
    {
        FilterModulation::Sources sources;
        sources.vco1PitchWord = static_cast<float>(generator.getNotePitch());
        sources.sampleHoldMixLast = sampleHoldMixLast;
        sources.sampleHoldOutput = sampleHoldOutput;
        sources.lfoCosine = lfo();
        sources.adsrLast = adsrLast;
        sources.arLast = arLast;
        sources.pressure = pressure;
        mixer.applyFilterModulation(sources, len);
    }
}

void ZorvanVoice::renderSources(int m)
{
    const bool audioRateFm = generator.getFmUpdateCount(1) != 0 && generator.getFmLfoShape(1) == 0;
    if (audioRateFm)
    {
        // VCO2 follows the sample-and-hold mix sample by sample.
        generator.resetSamplePosition();
        sampleHold.resetWriteIndex();
        for (int i = 0; i < m; ++i)
        {
            generator.renderOscillators();
            sampleHold.mixSample();
            generator.setVco2LfoModulation(sampleHoldMixBus[i]);
        }
        sampleHold.lagStep(m, sampleHoldTrigger);
        return;
    }

    // Only the outputs the mixer and the sample-and-hold read are rendered.
    generator.renderBlock(m, mixer.getMixerStage().getOscillatorBusesRead() |
                                 sampleHold.getOscillatorBusesRead());
    sampleHold.process(m, sampleHoldTrigger);
}

void ZorvanVoice::silenceSubBlock(int pos, int len)
{
    float* out = voicebus::bus(buses->front().data(), voicebus::voiceOutput) + pos;
    dsp::clearBlock(out, len);
    out[0] = silenceMarkHigh;
    out[len / 2] = silenceMarkLow;
}

float ZorvanVoice::panTargetFor(float position) const noexcept
{
    const float p = panSpreadValue * position;
    return std::isfinite(p) ? std::clamp(p, -1.0f, 1.0f) : 0.0f;
}

void ZorvanVoice::panStep(int pos, int len)
{
    const float p = panTargetFor(panPosition);
    if (pan.rampTime == 0.0f)
    {
        pan.target = p;
        pan.jumpToTarget();
    }
    else if (p != pan.target)
    {
        pan.setTarget(p);
    }

    const float c0 = pan.getCurrent();
    pan.advance(len);
    const float c1 = pan.getCurrent();

    float* const block = buses->front().data();
    const float* mono = voicebus::bus(block, voicebus::voiceOutput) + pos;
    float* l = voicebus::bus(block, voicebus::left) + pos;
    float* r = voicebus::bus(block, voicebus::right) + pos;
    dsp::splitBlockWithRamps(l, r, mono, len, 1.0f - c0, 1.0f + c0, 1.0f - c1, 1.0f + c1);
}

bool ZorvanVoice::isIdle() const noexcept
{
    if (keyboard.getHeldCount() > 0 || !(vcaLevel < closedVcaLevel))
        return false;
    if (glide1.isGliding() || glide2.isGliding())
        return false;

    const auto& vcaGain = mixer.getVcaGainParameter();
    if (vcaGain.getLfo().getAmount() > restingModulatorAmount)
        return false;
    const auto& envelope = vcaGain.getAdsr();
    if (std::fabs(envelope.getAmount()) > restingModulatorAmount && !envelope.isIdle())
        return false;

    return !freeRunning || (!poly && owner != lastAllocatedVoice.getValue());
}

//==============================================================================

void ZorvanVoice::patchChanged(TKJuce_UniversalPatchManager&)
{
    patchChangePending = true;
    // Raised after the voice's own flag: a block that finds it down has seen every flag raised before it.
    if (patchChangeNotice != nullptr)
        patchChangeNotice->store(true);
}

void ZorvanVoice::takePatchChange() noexcept
{
    // Looked at before it is taken: every voice asks every block, and a plain read leaves the line shared.
    if (patchChangePending.load(std::memory_order_relaxed) && patchChangePending.exchange(false) &&
        owner != nullptr && !owner->isKeyDown())
    {
        wake();
        resetRequested = true;
        jumpParameters = true;
    }
}

void ZorvanVoice::setSampleRate(float newSampleRate)
{
    wake();
    // The voice's own handles (glides, bend, the aftertouch and velocity amounts with their modulators).
    XModdedProcessor::setSampleRate(newSampleRate);
    voiceSampleRate = newSampleRate;
    doubleRate = 2.0f * newSampleRate;
    control.setSampleRate(newSampleRate);
    generator.setSampleRate(doubleRate);
    mixer.setSampleRate(newSampleRate);
    sampleHold.setSampleRate(newSampleRate);
    for (auto* glide : {&glide1, &glide2})
    {
        glide->setSampleRate(newSampleRate);
        glide->updateGlideCoefficient();
    }
    pan.setSampleRate(newSampleRate);
    bend.setSampleRate(newSampleRate);
    // The oscillators' increments depend on the rate: the next sub-block hands them their pitch again.
    pitchDirty = true;
}

void ZorvanVoice::setSignalBuses(SignalBuses* block)
{
    wake();
    buses = block;
    AudioProcessorBase::setSignalBuses(block);
    control.setSignalBuses(block);
    generator.setSignalBuses(block);
    mixer.setSignalBuses(block);
    sampleHold.setSignalBuses(block);
    float* const base = block->front().data();
    adsrBus = voicebus::bus(base, voicebus::adsr);
    arBus = voicebus::bus(base, voicebus::ar);
    sampleHoldMixBus = voicebus::bus(base, voicebus::sampleHoldMix);
    clearVoiceState();
}

void ZorvanVoice::setTuning(const Tuning& newTuning)
{
    wake();
    tuning = newTuning;
    const auto epsilon = static_cast<float>(std::pow(10.0, -tuning.glideEpsilonExponent));
    for (auto* glide : {&glide1, &glide2})
    {
        glide->setEpsilon(epsilon);
        glide->updateGlideCoefficient();
    }
    mixer.setTuning(tuning);
}

void ZorvanVoice::setMaxSubBlock(int samples) noexcept
{
    maxSubBlock = std::clamp(samples, 1, longestSubBlock);
}

bool ZorvanVoice::isHoldOn() const noexcept
{
    return holdValue != nullptr && holdValue->load() != 0.0f;
}
