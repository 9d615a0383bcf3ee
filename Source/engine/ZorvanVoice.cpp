#include "ZorvanVoice.h"

#include "processor/Parameter.h"
#include "processor/ParameterIDs.h"

#include <algorithm>
#include <cstring>

namespace
{
// Every processing object listens to the patch manager that the processor owns.
TKJuce_UniversalPatchManager* patchManagerOf(juce::AudioProcessorValueTreeState& tree)
{
    if (auto* base = dynamic_cast<AudioProcessorBase*>(&tree.processor))
        return base->getPatchManager();
    return nullptr;
}
} // namespace

ZorvanVoice::ZorvanVoice(int index, SignalBuses& signalBlock,
                         juce::AudioProcessorValueTreeState& parameterTree, float rate, qelt::TimeUnit& units,
                         MacroManager& macros, LastAllocatedVoice& lastVoice)
    : XModdedProcessor(parameterTree, rate, units, macros, patchManagerOf(parameterTree))
    , voiceIndex(index)
    , vintage(index)
    , aftertouchMapper(*this)
    , velocityMapper(*this)
    , buses(&signalBlock)
    , lastAllocatedVoice(lastVoice)
{
    AudioProcessorBase::setSignalBuses(buses);
    generator.setSignalBuses(signalBlock[0].data());
    holdValue = parameterTree.getRawParameterValue(ParamIDs::Hold);

    for (auto* glide : {&glide1, &glide2})
    {
        glide->setEpsilon(0.01f);
        glide->setTime(0.0f);
        glide->updateGlideCoefficient();
    }
    setSampleRate(rate);
    clearVoiceState();
}

ZorvanVoice::~ZorvanVoice() = default;

void ZorvanVoice::noteOn(int key, float velocity)
{
    currentKey = key;
    lastVelocity = velocity;
    velocityMapper.setSourceValue(velocity);

    // A legato start continues the running note; a voice taken over while sounding is no fresh start.
    if (!legatoRequest)
        freshStart = reused ? !active : true;

    const bool wasActive = active;
    active = true;

    if (freshStart || poly)
        keyboard.reset();
    if (freshStart || !wasActive)
    {
        generator.requestSyncRealign();
        jumpParameters = true;
    }

    const int held = keyboard.getHeldCount();
    if (keyboard.keyDown(key))
        applyKeyboardChange(!(legato && held > 0));
}

void ZorvanVoice::applyKeyboardChange(bool retrigger)
{
    switch (keyboard.getChangeFlag())
    {
    case Keyboard::newKey:
        if (retrigger)
            requestGateOn();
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
    const float lowestWord = static_cast<float>(keyboard.getLowest()) * wordsPerKey;
    duoInterval =
        static_cast<int>(static_cast<float>(keyboard.getHighest() - keyboard.getLowest()) * wordsPerKey);
    glide1.setTarget(lowestWord);
    glide2.setTarget(lowestWord + static_cast<float>(duoInterval));
}

void ZorvanVoice::releaseToHeldKey(int key)
{
    if (keyboard.keyUp(key) && !poly && !isHoldOn())
        applyKeyboardChange(!legato);

    if (keyboard.getHeldCount() > 0)
        currentKey = notDuo ? keyboard.getHighest() : keyboard.getLowest();
    else
        currentKey = -1;
}

void ZorvanVoice::releaseVoice()
{
    keyboard.reset();
    requestGateOff();
    retargetGlides();
    noteOffStageModulators();
    currentKey = -1;
}

void ZorvanVoice::resetVoice()
{
    keyboard.reset();
    active = false;
    currentKey = -1;
    // A reset voice is silent: nothing of its gate remains open.
    gate.open = false;
    resetRequested = false;
}

void ZorvanVoice::clearVoiceState()
{
    generator.clear();
}

void ZorvanVoice::renderVoiceBlock(int n, float* left, float* right)
{
    for (int pos = 0; pos < n;)
    {
        const int len = std::min(std::max(1, maxSubBlock), n - pos);

        const bool jump = jumpParameters.load();
        if (jump)
            for (auto* handle : registeredParameters)
                handle->resetToTarget();
        processQueuedParameters(len);
        glide1.advance(len);
        glide2.advance(len);
        if (jump)
            jumpParameters = false;
        freshStart = false;
        reused = false;
        if (resetRequested.load() && keyboard.getHeldCount() <= 0)
            resetVoice();

        pos += len;
    }

    if (isIdle())
        resetVoice();

    std::memset(left, 0, sizeof(float) * static_cast<size_t>(n));
    std::memset(right, 0, sizeof(float) * static_cast<size_t>(n));
}

bool ZorvanVoice::isIdle() const noexcept
{
    if (keyboard.getHeldCount() > 0 || gate.open)
        return false;
    return !freeRunning || (!poly && owner != lastAllocatedVoice.getValue());
}

void ZorvanVoice::requestGateOn() noexcept
{
    ++gate.onCount;
    gate.open = true;
}

void ZorvanVoice::requestGateOff() noexcept
{
    ++gate.offCount;
    gate.open = false;
}

void ZorvanVoice::patchChanged(TKJuce_UniversalPatchManager&)
{
    if (owner != nullptr && !owner->isKeyDown())
    {
        resetRequested = true;
        jumpParameters = true;
    }
}

void ZorvanVoice::setSampleRate(float newSampleRate)
{
    voiceSampleRate = newSampleRate;
    generator.setSampleRate(2.0f * newSampleRate);
    for (auto* glide : {&glide1, &glide2})
    {
        glide->setSampleRate(newSampleRate);
        glide->updateGlideCoefficient();
    }
}

bool ZorvanVoice::isHoldOn() const noexcept
{
    return holdValue != nullptr && holdValue->load() != 0.0f;
}
