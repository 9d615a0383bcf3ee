#include "SynthVoice.h"

#include "parameters/ParameterIDs.h"

#include <algorithm>

// A sleeping voice counts a call in the pieces the voice itself takes it in.
static_assert(SynthVoice::bufferSize == ZorvanVoice::longestBlock);

SynthVoice::SynthVoice(int voiceIndex, AudioProcessorBase::SignalBuses& buses,
                       juce::AudioProcessorValueTreeState& tree, float rate, qelt::TimeUnit& timeUnit,
                       MacroManager& macroManager, ZorvanVoice::LastAllocatedVoice& lastAllocatedVoice)
    : voice(voiceIndex, buses, tree, rate, timeUnit, macroManager, lastAllocatedVoice)
    , bendParameter(tree.getParameter(ParamIDs::PPCBendAmount))
{
    voice.setOwner(this);
}

void SynthVoice::startNote(int note, float velocity, juce::SynthesiserSound*, int)
{
    if (startClock != nullptr)
        startOrder = ++*startClock;
    voice.noteOn(note, velocity);
}

void SynthVoice::startAfresh()
{
    clearCurrentNote();
    setKeyDown(false);
    setSustainPedalDown(false);
    setSostenutoPedalDown(false);
    releaseKey = 0;
    startOrder = 0;
    voice.startAfresh();
}

void SynthVoice::stopNote(float, bool)
{
    voice.wake();
    auto& keyboard = voice.keyboard;
    const bool monoWithHeldKeys = (keyboardMode == 1 || keyboardMode == 2) && keyboard.getHeldCount() > 0;
    if (monoWithHeldKeys)
    {
        voice.releaseToHeldKey(releaseKey);
        return;
    }

    if (keyboard.keyUp(releaseKey))
    {
        const int change = keyboard.getChangeFlag();
        if (voice.poly)
        {
            voice.requestGateOff();
        }
        else
        {
            // The key played again after a release (a Mono fallback) retriggers as a pressed one does.
            if (change == Keyboard::newKey && !voice.legato)
                voice.retriggerFromKeyboard();
            else if (change == Keyboard::lastKeyReleased)
                voice.requestGateOff();
            voice.retargetGlides();
        }
        if (change == Keyboard::lastKeyReleased)
            voice.noteOffStageModulators();
    }

    if (voice.poly)
    {
        keyboard.reset();
        voice.currentKey = -1;
        voice.aftertouchMapper.resetDestinations();
    }
    else if (keyboard.getHeldCount() > 0)
    {
        voice.currentKey = voice.notDuo ? keyboard.getHighest() : keyboard.getLowest();
    }
    else
    {
        voice.currentKey = -1;
        voice.aftertouchMapper.resetDestinations();
    }
}

void SynthVoice::pitchWheelMoved(int value)
{
    voice.wake();
    if (bendParameter == nullptr)
        return;
    // 8192 is the wheel's rest position: exactly no bend.
    const float normalised = value >= 8192 ? 0.5f + 0.5f * static_cast<float>(value - 8192) / 8191.0f
                                           : 0.5f * static_cast<float>(value) / 8192.0f;
    bendParameter->setValue(normalised);
    bendParameter->sendValueChangedMessageToListeners(normalised);
}

void SynthVoice::aftertouchChanged(int value)
{
    voice.wake();
    const float x = static_cast<float>(value) / 127.0f;
    voice.pressure = x;
    voice.aftertouchMapper.setSourceValue(x);
}

void SynthVoice::channelPressureChanged(int value)
{
    aftertouchChanged(value);
}

void SynthVoice::renderNextBlock(juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    // A sleeping voice adds nothing, and its note was cleared when it fell dormant.
    if (voice.sleepThrough(numSamples))
        return;

    // Hosts may send blocks longer than the voice's buffers: render them in pieces.
    for (int done = 0; done < numSamples;)
    {
        const int n = std::min(bufferSize, numSamples - done);
        const bool sounded = voice.renderVoiceBlock(n, left, right);

        if (!voice.active)
            clearCurrentNote();

        const int at = startSample + done;
        done += n;
        // A dormant voice adds nothing: the buffer stays as it was, cleared when no voice sounds, so the
        // effects can tell silence at a glance.
        if (!sounded)
            continue;
        buffer.setNotClear();
        if (buffer.getNumChannels() == 2)
        {
            buffer.addFrom(0, at, left, n);
            buffer.addFrom(1, at, right, n);
        }
        else if (buffer.getNumChannels() > 0)
        {
            buffer.addFrom(0, at, left, n);
            buffer.addFrom(0, at, right, n);
        }
    }
}

void SynthVoice::setSampleRate(float rate)
{
    sampleRate = rate;
    voice.setSampleRate(rate);
}

void SynthVoice::setKeyboardMode(int mode)
{
    voice.wake();
    keyboardMode = mode;
    const bool notDuo = mode != 2;
    if (notDuo != voice.notDuo)
    {
        voice.notDuo = notDuo;
        voice.keyboard.setLastNotePriority(notDuo);
        voice.retargetGlides();
    }
}
