#include "XModParameter.h"

#include "parameters/ParameterIDs.h"
#include "parameters/ParameterIndex.h"
#include "parameters/ParameterQueue.h"
#include "parameters/TimeUnit.h"

XModParameter::XModParameter(qelt::TimeUnit& units, int numerator, int denominator, XModParameterType type)
    : combiner(type, numerator, denominator)
    , timeUnit(units)
    , lfo(*this)
    , adsr(*this)
{
}

XModParameter::~XModParameter() = default;

double XModParameter::getTempoBpm() const
{
    return timeUnit.getBpm();
}

//==============================================================================
void XModParameter::parameterValueChanged(int, float newValue)
{
    if (isHostParameterLocked() || !isUsableNormalisedValue(newValue))
        return;

    setTarget(toRealValueWithOffset(newValue));
    requestRecompute();
    enqueue(juce::MessageManager::existsAndIsCurrentThread());
}

void XModParameter::attachToParameter(const ParameterIndex& parameters, const juce::String& id)
{
    RampedParameter::attachToParameter(parameters, id);
    // The ramp counts deliveries at this handle's rate, which the owner gave before binding.
    smoother.setSampleRate(sampleRate);
    modulatedValue = smoother.current;

    if (hostParameter == nullptr)
        return;

    bindModulatorSettings(parameters, id);

    requestRecompute();
    enqueue(true);
}

void XModParameter::bindModulatorSettings(const ParameterIndex& parameters, const juce::String& prefix)
{
    // The settings' parameters come from the index's table, in the order of the suffixes and of
    // settingHandles(); their IDs are the parameters' own strings, shared rather than built again for every
    // handle. A setting the tree lacks keeps the ID it would have had.
    ParameterIndex::XModSettings lookedUp{};
    const auto& found = parameters.findXModSettings(prefix, lookedUp);
    const auto settingID = [&](int setting, const juce::String& suffix)
    {
        const auto* parameter = found[static_cast<size_t>(setting)];
        // The table's order is the suffixes' own: a setting read from another place would bind silently.
        jassert(parameter == nullptr || parameter->paramID == prefix + suffix);
        return parameter != nullptr ? parameter->paramID : prefix + suffix;
    };

    using namespace XModSuffixes;
    auto& l = lfoSettings;
    bindSetting(parameters, l.rate, settingID(0, LfoRate), [this](float v) { lfo.setRate(v); });
    bindSetting(parameters, l.depth, settingID(1, LfoDepth), [this](float v) { lfo.setDepth(v); });
    bindSetting(parameters, l.shape, settingID(2, LfoShape),
                [this](float v) { lfo.setShape(juce::roundToInt(v)); });
    bindSetting(parameters, l.sampleAndHold, settingID(3, LfoSnH),
                [this](float v) { lfo.setSampleAndHold(v); });
    bindSetting(parameters, l.smoothing, settingID(4, LfoSmooth), [this](float v) { lfo.setSmoothing(v); });
    bindSetting(parameters, l.resync, settingID(5, LfoResync), [this](float v) { lfo.setResync(v); });
    bindSetting(parameters, l.fadeIn, settingID(6, LfoFadeIn), [this](float v) { lfo.setFadeIn(v); });

    auto& e = adsrSettings;
    bindSetting(parameters, e.attack, settingID(7, EnvAttack), [this](float v) { adsr.setAttack(v); });
    bindSetting(parameters, e.decay, settingID(8, EnvDecay), [this](float v) { adsr.setDecay(v); });
    bindSetting(parameters, e.sustainTime, settingID(9, EnvSusTime),
                [this](float v) { adsr.setSustainTime(v); });
    bindSetting(parameters, e.sustainLevel, settingID(10, EnvSusLvl),
                [this](float v) { adsr.setSustainLevel(v); });
    bindSetting(parameters, e.release, settingID(11, EnvRelease), [this](float v) { adsr.setRelease(v); });
    bindSetting(parameters, e.amount, settingID(12, EnvAmp), [this](float v) { adsr.setAmount(v); });
    bindSetting(parameters, e.velocitySensitivity, settingID(13, EnvVelo),
                [this](float v) { adsr.setVelocitySensitivity(v); });

    // Every setting's setter but the rate's only stores what follows from the value, so handing it the value
    // it already has does nothing: a patch load, which notifies every parameter, need not queue those. The
    // rate restarts the idle count of the chaotic shape.
    for (auto* setting : settingHandles())
        setting->setSkipsRepeatedValues(setting != &l.rate);

    // The ramped settings queue themselves when attached; the shape has to be sent along, or a shape other
    // than the sine would only arrive with its first change.
    if (firstQueue != nullptr)
        firstQueue->push(&l.shape);
}

void XModParameter::bindSetting(const ParameterIndex& parameters, Parameter& setting, const juce::String& id,
                                ValueCallback callback)
{
    // The queues go in before the attachment, so that the setting queues itself for its first delivery.
    if (firstQueue != nullptr && secondQueue != nullptr)
        setting.setQueues(firstQueue, secondQueue);
    setting.setSampleRate(sampleRate);
    setting.setCallbackAndID(std::move(callback), id);
    setting.attachToParameter(parameters, id);
}

std::array<Parameter*, XModParameter::numSettings> XModParameter::settingHandles() noexcept
{
    auto& l = lfoSettings;
    auto& e = adsrSettings;
    return {&l.rate,         &l.depth,
            &l.shape,        &l.sampleAndHold,
            &l.smoothing,    &l.resync,
            &l.fadeIn,       &e.attack,
            &e.decay,        &e.sustainTime,
            &e.sustainLevel, &e.release,
            &e.amount,       &e.velocitySensitivity};
}

std::vector<Parameter*> XModParameter::getModulatorParameters()
{
    const auto handles = settingHandles();
    return {handles.begin(), handles.end()};
}

void XModParameter::setSampleRate(float newSampleRate)
{
    sampleRate = newSampleRate;
    adsr.setSampleRate(newSampleRate);
    lfo.setSampleRate(newSampleRate);
    smoother.setSampleRate(newSampleRate);
    for (auto* setting : settingHandles())
        setting->setSampleRate(newSampleRate);
}

//==============================================================================
void XModParameter::processPendingChange(float numSamples)
{
    // A delivery that does not come from a queue entry (the owner's full update of a handle that waits
    // nowhere) queues the handle again as any other caller does.
    if (!inQueue.load())
    {
        evaluate(numSamples);
        return;
    }

    // The entry being delivered is this handle's own, and its waiting flag stays set while it is evaluated:
    // a running modulator puts the handle back into the queue without taking the flag again (a locked
    // exchange each time), and only a handle that did not go back clears it.
    evaluating = true;
    requeued = false;
    evaluate(numSamples);
    evaluating = false;
    if (requeued)
        return;

    inQueue.store(false);
    // A change another thread made meanwhile found the flag set and left the push to this delivery.
    if (recomputeRequests.load() != recomputeTaken)
        requestQueuedUpdate();
}

void XModParameter::evaluate(float numSamples)
{
    const int elapsed = claimElapsedSamples(numSamples);
    if (elapsed == 0)
    {
        // Met again in a sub-block that already evaluated it (taken from the first queue and re-queued into
        // the second): a second evaluation would move the ramp again. A value computed since (a modulator
        // switched off) still goes out; whatever is left to do waits for the next sub-block.
        deliverPendingValue();
        requestQueuedUpdate();
        return;
    }

    resting = false;
    const float samples = static_cast<float>(elapsed) * static_cast<float>(timeScale);
    // A modulator that is not running stands still: its next start sets it up afresh.
    if (adsr.isRunning())
        adsr.advance(samples);
    if (lfo.isRunning())
        lfo.advance(samples);

    recompute();
    deliverPendingValue();
}

void XModParameter::deliverPendingValue()
{
    // Only the audio thread sets and clears this handle's pending flag.
    if (!pending.load(std::memory_order_relaxed))
        return;
    pending.store(false, std::memory_order_relaxed);
    if (hasValueCallback())
        callValueCallback(modulatedValue);
}

int XModParameter::claimElapsedSamples(float numSamples) noexcept
{
    if (clock == nullptr)
        return static_cast<int>(numSamples) > 0 ? static_cast<int>(numSamples) : 1;

    if (clockMark == clock->samples)
        return 0;
    const std::uint64_t sinceLastMove = clock->samples - clockMark;
    clockMark = clock->samples;
    if (resting)
        return clock->lastSubBlock > 0 ? clock->lastSubBlock : 1;
    // A queue entry that reached the owner a sub-block late; the limit only keeps the envelope's per-sample
    // loop bounded should an owner stop its sub-blocks for a long time.
    constexpr std::uint64_t longest = 1u << 20;
    return static_cast<int>(sinceLastMove < longest ? sinceLastMove : longest);
}

void XModParameter::recompute()
{
    const auto requests = recomputeRequests.load();
    const bool forced = requests != recomputeTaken;
    recomputeTaken = requests;
    const bool ramping = smoother.hasChange() || smoother.stepsLeft > 0;
    const bool envelopeMoving = adsr.needsProcessing() && !adsr.isIdle();
    const float modulation = lfo.getValue() + adsr.getValue();

    // An envelope that came to rest contributes its last value once more (zero), then nothing moves.
    if (!forced && !ramping && !lfo.needsProcessing() && !envelopeMoving && modulation == appliedModulation)
    {
        resting = true;
        return;
    }

    const float value = smoother.next();
    modulatedValue = combiner.modulate(value, modulation, rangeStart, rangeEnd);
    appliedModulation = modulation;
    pending.store(true, std::memory_order_relaxed);

    requestQueuedUpdate();
}

void XModParameter::resetToTarget()
{
    adsr.restartAttackFromZero();
    smoother.resetToTarget();
    requestRecompute();
    recompute();
}

void XModParameter::startAfresh()
{
    for (auto* setting : settingHandles())
        setting->resetToTarget();
    lfo.startAfresh();
    adsr.startAfresh();
    smoother.resetToTarget();
    modulatedValue = smoother.current;
    appliedModulation = 0.0f;
    clockMark = 0;
    resting = true;
    requestRecompute();
    requestQueuedUpdate();
}

//==============================================================================
void XModParameter::noteOn(int, float velocity)
{
    lfo.noteOn();
    adsr.noteOn(velocity);
    requestRecompute();
    requestQueuedUpdate();
}

void XModParameter::noteOff()
{
    adsr.noteOff();
}

void XModParameter::resendModulatorSettings()
{
    lfo.resendParameterValues();
    adsr.resendParameterValues();
}

void XModParameter::markModulatorsForUpdate()
{
    lfo.notifyOwner();
    adsr.notifyOwner();
}

void XModParameter::stopModulators()
{
    lfo.stopRunning();
    adsr.stopRunning();
}

//==============================================================================
void XModParameter::requestQueuedUpdate()
{
    if (evaluating)
    {
        // Still waiting by the flag: one push puts it back.
        if (!requeued)
            requeued = secondQueue != nullptr && secondQueue->pushFromReader(this);
        if (!requeued)
            resting = true;
        return;
    }
    // Left out of a full queue, the handle counts as resting, so that its next start does not make up for
    // the time it missed.
    if (!enqueue(false))
        resting = true;
}

void XModParameter::queuePushDropped() noexcept
{
    inQueue.store(false);
    resting = true;
}

bool XModParameter::enqueue(bool intoFirstQueue)
{
    // Read first: for a handle already marked waiting the locked exchange would only find the same.
    if (inQueue.load() || inQueue.exchange(true))
        return true;
    if (push(intoFirstQueue))
        return true;
    inQueue.store(false);
    return false;
}

bool XModParameter::push(bool intoFirstQueue)
{
    auto* queue = intoFirstQueue ? firstQueue : secondQueue;
    return queue != nullptr && queue->push(this);
}
