#include "Synthesiser.h"

#include "engine/MidiCCReceiver.h"
#include "engine/PatchManagerOf.h"
#include "engine/SynthVoice.h"
#include "engine/XModdedProcessor.h"
#include "parameters/MacroManager.h"
#include "parameters/ParameterIDs.h"
#include "parameters/SettingValue.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
constexpr int sustainPedal = 64;
constexpr int allSoundOff = 120;
constexpr int resetAllControllers = 121;
constexpr int localControl = 122;
} // namespace

Synthesiser::Synthesiser(juce::AudioProcessorValueTreeState& parameterTree, float rate, qelt::TimeUnit& units,
                         MacroManager& macros)
    : AudioProcessorBase(parameterTree, rate, macros, patchManagerOf(parameterTree))
    , timeUnit(units)
    , aftertouchMapper(*this)
{
    setMinimumRenderingSubdivisionSize(8, false);
    globalStages.reserve(4);

    // Read directly once per sub-block by the PPC LFO step.
    initialiseParameter(ppcLfoDepth, {}, ParamIDs::PPCLfoDepth);
    initialiseParameter(
        ppcLfoRate,
        [this](float beats)
        {
            ppcLfoRateBeats = beats;
            updatePpcLfoPeriod();
        },
        ParamIDs::PPCLfoRate);
    macros.registerParameter(&ppcLfoRate);
    initialiseParameter(
        keyboardModeParameter, [this](float v) { applyVoiceMode(static_cast<int>(v)); },
        ParamIDs::KeyboardMode);
    initialiseParameter(
        polyphonyParameter, [this](float) { applyVoiceMode(keyboardMode); }, ParamIDs::Polyphony);
    initialiseParameter(
        vintageParameter, [this](float v) { setVintageAmount(v); }, ParamIDs::Vintage);
    macros.registerParameter(&vintageParameter);
    aftertouchMapper.addDestination(
        ParamIDs::PPCLfoDepthATAmount,
        [this](float v)
        {
            aftertouchAmount = v;
            if (v == 0.0f)
                aftertouchDepth = 0.0f;
        },
        [this](float x) { aftertouchDepth = aftertouchAmount * x; }, std::make_unique<RampedParameter>());
    initialiseParameter(
        holdParameter, [this](float v) { releaseHeldVoices(v); }, ParamIDs::Hold);

    holdHostParameter = parameterTree.getParameter(ParamIDs::Hold);
    bendHostParameter = parameterTree.getParameter(ParamIDs::PPCBendAmount);
    timeUnit.addListener(this);
}

Synthesiser::~Synthesiser()
{
    timeUnit.removeListener(this);
}

void Synthesiser::tempoChanged(float)
{
    updatePpcLfoPeriod();
}

void Synthesiser::updatePpcLfoPeriod()
{
    ppcLfo.setPeriod(static_cast<float>(static_cast<double>(ppcLfoRateBeats) * 60.0 / timeUnit.getBpm()));
}

void Synthesiser::addGlobalStage(XModdedProcessor* stage)
{
    if (stage != nullptr && std::find(globalStages.begin(), globalStages.end(), stage) == globalStages.end())
        globalStages.push_back(stage);
}

void Synthesiser::setSampleRate(float rate)
{
    ppcLfo.setSampleRate(rate);
    for (auto* voice : voices)
        if (auto* synthVoice = dynamic_cast<SynthVoice*>(voice))
            synthVoice->setSampleRate(rate);
}

//==============================================================================
void Synthesiser::renderVoices(juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    updateParameters(numSamples);

    if (resetAllVoicesRequested.exchange(false))
        releaseAllVoices();

    // A sleeping voice only counts the block's samples: asked here, it costs no call into the framework's
    // voice. The same voices in the same order as the framework's list.
    if (voiceList.size() == voices.size())
    {
        for (auto* voice : voiceList)
            if (!voice->voice.sleepThrough(numSamples))
                voice->renderNextBlock(buffer, startSample, numSamples);
        return;
    }
    for (auto* voice : voices)
        voice->renderNextBlock(buffer, startSample, numSamples);
}

void Synthesiser::startAfresh()
{
    resetAllVoicesRequested = false;
    aftertouchDepth = 0.0f;
    ppcLfo.startAfresh();
    // Every voice is handed the performance LFO again at the next sub-block.
    handedPpcLfoVoices = -1;
    startVoicesAfresh();
}

void Synthesiser::takePatchChanges() noexcept
{
    if (!patchChangeNotice.load(std::memory_order_relaxed) || !patchChangeNotice.exchange(false))
        return;
    for (auto* voice : voiceList)
        voice->voice.takePatchChange();
}

void Synthesiser::updateParameters(int numSamples)
{
    // A handle changed away from the audio thread also puts itself into one of the queues; its pending
    // flag makes the scan below deliver it, so the entries are only taken out.
    discardQueuedEntries();

    AudioProcessorBase::updateParameters(numSamples);
    stepPpcLfo(numSamples);
}

void Synthesiser::stepPpcLfo(int numSamples)
{
    const float depth = ppcLfoDepth.getNextValue();
    ppcLfo.advance(numSamples);
    const float octaves = (depth + aftertouchDepth) * ppcLfo.getValue();
    // 65536 pitch units per octave.
    const float units = octaves * 65536.0f;
    const int word = std::isfinite(units) ? static_cast<int>(std::lround(units)) : 0;
    const float value = std::isfinite(octaves) ? octaves : 0.0f;

    // Every voice holds what it was last handed: the same again (at rest, or at a depth of 0) changes
    // nothing. Compared bit for bit, so even the sign of a zero is handed on.
    std::uint32_t valueBits = 0;
    std::memcpy(&valueBits, &value, sizeof(valueBits));
    if (handedPpcLfoVoices == voiceList.size() && valueBits == handedPpcLfoBits && word == handedPpcLfoWord)
        return;
    handedPpcLfoVoices = voiceList.size();
    handedPpcLfoBits = valueBits;
    handedPpcLfoWord = word;

    for (auto* voice : voiceList)
        voice->setPpcLfo(value, word);
}

void Synthesiser::wakeVoices()
{
    for (auto* voice : voiceList)
        voice->voice.wake();
}

void Synthesiser::releaseAllVoices()
{
    wakeVoices();
    for (auto* voice : voiceList)
    {
        voice->releaseVoice();
        voice->setKeyDown(false);
    }
    // Note-offs on the old channel no longer arrive: the held keys would otherwise come back.
    heldNotes.clear();
}

//==============================================================================
void Synthesiser::handleMidiEvent(const juce::MidiMessage& m)
{
    // Sleeping voices take their waiting steps before any event reaches them or the allocation reads them.
    wakeVoices();
    const int status = m.getRawDataSize() > 0 ? m.getRawData()[0] : 0;
    const int channel = channelOf(m);

    const int onlyChannel = activeMidiChannel.load();
    if (onlyChannel != 0 && (status >= 0xF0 || channel != onlyChannel))
        return;

    const bool isNoteMessage = status >= 0x80 && status <= 0x9F;
    if (isNoteMessage && holdParameter.getNextValue() != 0.0f)
    {
        handleHoldNoteEvent(m);
        return;
    }

    if (m.isNoteOn())
    {
        notifyStagesNoteOn(m.getNoteNumber(), m.getFloatVelocity());
        noteOnByMode(channel, m.getNoteNumber(), velocityByteOf(m));
    }
    else if (m.isNoteOff(true))
    {
        notifyStagesNoteOff();
        noteOffByMode(channel, m.getNoteNumber());
    }
    else if (m.isAftertouch())
    {
        aftertouchMapper.setSourceValue(static_cast<float>(m.getAfterTouchValue()) / 127.0f);
        handleAftertouch(channel, m.getNoteNumber(), m.getAfterTouchValue());
    }
    else if (m.isChannelPressure())
    {
        aftertouchMapper.setSourceValue(static_cast<float>(m.getChannelPressureValue()) / 127.0f);
        handleChannelPressure(channel, m.getChannelPressureValue());
    }
    else if (m.isPitchWheel())
    {
        // The framework's per-channel wheel positions stay at the centre: voices start from there.
        handlePitchWheel(channel, m.getPitchWheelValue());
    }
    else if (m.isController())
    {
        handleController(channel, m.getControllerNumber(), m.getControllerValue());
    }
}

void Synthesiser::handleHoldNoteEvent(const juce::MidiMessage& m)
{
    const int channel = channelOf(m);
    const int key = m.getNoteNumber();

    if (m.isNoteOff(true))
    {
        for (auto* voice : voiceList)
        {
            if (voice->voice.keyboard.isKeyHeld(key))
            {
                voice->setReleaseKey(key);
                voice->releaseHeldKey(key);
                voice->setKeyDown(false);
                break;
            }
        }
        removeFromNoteStack(key);
        return;
    }

    if ((keyboardMode == mono || keyboardMode == legato) && !heldNotes.isEmpty())
    {
        // The latched note gives way to the new one.
        notifyStagesNoteOff();
        const auto latched = heldNotes.newest();
        releaseNoteWithFallback(latched.channel, latched.note);
    }
    else if (keyboardMode == poly)
    {
        for (auto* voice : voiceList)
        {
            if (voice->getCurrentlyPlayingNote() != key)
                continue;
            // A key that is still sounding retriggers its own voice.
            voice->setReused(true);
            voice->setLegatoRequest(false);
            startVoice(voice, voice->getCurrentlyPlayingSound().get(), channel, key,
                       2.0f * m.getFloatVelocity());
            return;
        }
    }

    notifyStagesNoteOn(key, m.getFloatVelocity());
    noteOnByMode(channel, key, velocityByteOf(m));
}

void Synthesiser::notifyStagesNoteOn(int note, float velocity)
{
    for (auto* stage : globalStages)
        stage->noteOnAllModulators(note, velocity);
}

void Synthesiser::notifyStagesNoteOff()
{
    for (auto* stage : globalStages)
        stage->noteOffAllModulators();
}

void Synthesiser::handlePitchWheel(int, int wheelValue)
{
    const juce::ScopedLock sl(lock);
    for (auto* voice : voices)
        voice->pitchWheelMoved(wheelValue);
}

void Synthesiser::handleController(int midiChannel, int controllerNumber, int controllerValue)
{
    if (controllerNumber == sustainPedal)
    {
        setHold(controllerValue > 63);
        return;
    }

    // The channel-mode messages are the host's and the player's way to end hanging notes; none of them is a
    // controller a parameter could follow.
    if (controllerNumber >= allSoundOff)
    {
        if (controllerNumber == allSoundOff)
            resetAllVoices();
        else if (controllerNumber == resetAllControllers)
            resetControllers(midiChannel);
        else if (controllerNumber != localControl)
            endAllNotes(); // 123 all notes off; 124 to 127 (omni, mono and poly mode) end them too
        return;
    }

    if (midiCCManager != nullptr && !midiCCManager->isLearning())
        midiCCManager->dispatchMidiCC(midiChannel, controllerNumber, controllerValue);
}

void Synthesiser::setHold(bool on)
{
    if (holdHostParameter == nullptr)
        return;
    const float value = on ? 1.0f : 0.0f;
    holdHostParameter->setValue(value);
    holdHostParameter->sendValueChangedMessageToListeners(value);
}

void Synthesiser::endAllNotes()
{
    notifyStagesNoteOff();
    // As with note-offs, latched notes sound on until "Hold" goes off; the keys themselves are up.
    if (holdParameter.getNextValue() != 0.0f)
    {
        for (auto* voice : voiceList)
            voice->setKeyDown(false);
        heldNotes.clear();
        return;
    }
    releaseAllVoices();
}

void Synthesiser::resetControllers(int midiChannel)
{
    setHold(false);
    aftertouchMapper.setSourceValue(0.0f);
    handleChannelPressure(midiChannel, 0);
    if (bendHostParameter != nullptr)
    {
        // The wheel's centre, whatever the step of the bend amount.
        bendHostParameter->setValue(0.5f);
        bendHostParameter->sendValueChangedMessageToListeners(0.5f);
    }
}

//==============================================================================
void Synthesiser::applyVoiceMode(int mode)
{
    wakeVoices();
    const int p = static_cast<int>(polyphonyParameter.getNextValue());
    if (p != usableVoices)
    {
        const int first = std::max(0, std::min(usableVoices, p));
        usableVoices = p;
        for (int i = first; i < voiceList.size(); ++i)
        {
            auto* voice = voiceList.getUnchecked(i);
            voice->resetVoice();
            voice->clearVoiceState();
        }
    }

    const int previous = keyboardMode;
    setKeyboardMode(mode);

    for (auto* voice : voiceList)
    {
        voice->setKeyboardMode(mode);
        voice->setDuoSetting(mode == duo ? 2 : 0);
        voice->setPoly(mode == poly);
        voice->setLegato(mode == legato);
    }

    if (mode == previous)
        return;

    if (mode == poly)
    {
        // Each voice keeps only its own note.
        for (auto* voice : voiceList)
        {
            const int key = voice->voice.currentKey;
            if (key >= 0)
            {
                voice->voice.keyboard.reset();
                voice->voice.keyboard.keyDown(key);
            }
        }
    }
    else
    {
        auto* kept = lastAllocatedVoice.getValue();
        for (auto* voice : voiceList)
            if (voice != kept)
                voice->releaseVoice();
    }
}

void Synthesiser::releaseHeldVoices(float holdValue)
{
    if (holdValue != 0.0f)
        return;
    wakeVoices();
    for (auto* voice : voiceList)
        if (!voice->isKeyDown())
            voice->releaseVoice();
}

void Synthesiser::setVintageAmount(float v)
{
    wakeVoices();
    for (auto* voice : voiceList)
        voice->getVintageAmount().setValue(v);
}

//==============================================================================
void Synthesiser::valueTreePropertyChanged(juce::ValueTree& settings, const juce::Identifier& property)
{
    if (property != activeMidiChannelID)
        return;

    const int channel = wholeNumberSetting(settings.getProperty(property), 0);
    if (channel != activeMidiChannel.load())
    {
        activeMidiChannel.exchange(channel);
        resetAllVoicesRequested.exchange(true);
    }
}
