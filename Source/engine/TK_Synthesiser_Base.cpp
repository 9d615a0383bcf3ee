/*
 * Turns note messages into voice starts and stops for four keyboard modes: poly, mono, legato and
 * duo. A note-on goes from handleMidiEvent to noteOnByMode, which has findVoiceForNote pick a
 * voice and then starts it; a note-off goes to noteOffByMode, which releases the key and, outside
 * poly, may fall back to an earlier one. heldNotes records the pressed keys, and
 * lastAllocatedVoice is the voice the single-voice modes reuse. initVoices must run before notes
 * arrive, because the searches and releases go through the voiceList it fills.
 */
#include "TK_Synthesiser_Base.h"

#include "engine/SynthVoice.h"

#include <algorithm>

TK_Synthesiser_Base::TK_Synthesiser_Base() = default;

TK_Synthesiser_Base::~TK_Synthesiser_Base() = default;

// Collects the voices that are SynthVoice objects, so that loops over voiceList need no cast. It
// has to run again after the voices change, or voiceList would still hold the old ones.
void TK_Synthesiser_Base::initVoices()
{
    const juce::ScopedLock sl(lock);
    voiceList.clearQuick();
    voiceList.ensureStorageAllocated(voices.size());
    for (auto* voice : voices)
        if (auto* synthVoice = dynamic_cast<SynthVoice*>(voice))
        {
            synthVoice->setStartClock(&startClock);
            synthVoice->voice.setPatchChangeNotice(&patchChangeNotice);
            voiceList.add(synthVoice);
        }

    // The first voice stands as last allocated before a note has played, so the single-voice modes
    // have one to reuse at once.
    juce::SynthesiserVoice* first = voices.isEmpty() ? nullptr : voices.getFirst();
    if (first != lastAllocatedVoice.getValue())
        lastAllocatedVoice.setValue(first);
}

// Duo counts as single-voice too: its notes share one voice. A value outside the four modes leaves
// monoMode as it was.
void TK_Synthesiser_Base::setKeyboardMode(int mode)
{
    keyboardMode = mode;
    if (mode == mono || mode == legato || mode == duo)
        monoMode = true;
    else if (mode == poly)
        monoMode = false;
}

// Unlike startVoicesAfresh, this leaves startClock and lastAllocatedVoice as they are.
void TK_Synthesiser_Base::resetAllVoices()
{
    const juce::ScopedLock sl(lock);
    for (auto* voice : voiceList)
    {
        voice->resetVoice();
        voice->setKeyDown(false);
    }
    // The keys were forgotten together with their voices; their note-offs may never come.
    heldNotes.clear();
}

void TK_Synthesiser_Base::startVoicesAfresh()
{
    const juce::ScopedLock sl(lock);
    heldNotes.clear();
    // The voices were given a pointer to this clock, so it is back at zero before their
    // startAfresh runs.
    startClock = 0;
    juce::SynthesiserVoice* first = voices.isEmpty() ? nullptr : voices.getFirst();
    if (first != lastAllocatedVoice.getValue())
        lastAllocatedVoice.setValue(first);
    for (auto* voice : voiceList)
        voice->startAfresh();
}

int TK_Synthesiser_Base::getNumUsableVoices() const noexcept
{
    // With 8 voices in the list, a setting of 16 gives 8 and a negative one gives 0.
    return juce::jlimit(0, voiceList.size(), usableVoices);
}

// Does not steal, whatever the last argument asks: on null, findVoiceForNote calls
// findVoiceToSteal itself. Voices beyond the usable count are passed over even when idle.
juce::SynthesiserVoice* TK_Synthesiser_Base::findFreeVoice(juce::SynthesiserSound* sound, int, int,
                                                           bool) const
{
    const juce::ScopedLock sl(lock);
    const int count = getNumUsableVoices();
    for (int i = 0; i < count; ++i)
    {
        auto* voice = voiceList.getUnchecked(i);
        if (!voice->isVoiceActive() && voice->canPlaySound(sound))
            return voice;
    }
    return nullptr;
}

// Sorts the candidates by age, then takes the oldest that passes the first matching rule, sparing
// the lowest and highest unreleased notes where it can. With 48, 60, 64 and 72 held, started in
// that order, a new 67 spares 48 and 72 and steals 60.
juce::SynthesiserVoice* TK_Synthesiser_Base::findVoiceToSteal(juce::SynthesiserSound* sound, int,
                                                              int midiNoteNumber) const
{
    // A fixed array on the stack: stealing happens on the audio thread and must not allocate.
    SynthVoice* byAge[maxVoices];
    int numCandidates = 0;
    SynthVoice* low = nullptr;
    SynthVoice* top = nullptr;

    const int count = std::min(getNumUsableVoices(), maxVoices);
    jassert(getNumUsableVoices() <= maxVoices);
    for (int i = 0; i < count; ++i)
    {
        auto* voice = voiceList.getUnchecked(i);
        if (!voice->canPlaySound(sound))
            continue;

        // Oldest first; voices started at the same time keep their list order.
        int at = numCandidates;
        while (at > 0 && voice->startedBefore(*byAge[at - 1]))
            --at;
        for (int j = numCandidates; j > at; --j)
            byAge[j] = byAge[j - 1];
        byAge[at] = voice;
        ++numCandidates;

        // Released voices do not count here, so a fading bass note cannot take the protection from
        // one still held.
        if (!voice->isPlayingButReleased())
        {
            const int note = voice->getCurrentlyPlayingNote();
            if (low == nullptr || note < low->getCurrentlyPlayingNote())
                low = voice;
            if (top == nullptr || note > top->getCurrentlyPlayingNote())
                top = voice;
        }
    }

    if (top == low)
        top = nullptr;

    const auto isProtected = [&](const SynthVoice* v) { return v == low || v == top; };

    // The same note goes first, protected or not, so a repeated key takes over its own voice.
    for (int i = 0; i < numCandidates; ++i)
        if (byAge[i]->getCurrentlyPlayingNote() == midiNoteNumber)
            return byAge[i];
    for (int i = 0; i < numCandidates; ++i)
        if (!isProtected(byAge[i]) && byAge[i]->isPlayingButReleased())
            return byAge[i];
    // isPlayingButReleased also requires the pedals to be up, so this pass finds voices whose key
    // is up but which a pedal still holds.
    for (int i = 0; i < numCandidates; ++i)
        if (!isProtected(byAge[i]) && !byAge[i]->isKeyDown())
            return byAge[i];
    for (int i = 0; i < numCandidates; ++i)
        if (!isProtected(byAge[i]))
            return byAge[i];

    // Reached when no candidate is left but the lowest and highest. Of two, the highest goes and
    // the bass stays; with no candidate the result is null.
    return top != nullptr ? top : low;
}

int TK_Synthesiser_Base::channelOf(const juce::MidiMessage& m) noexcept
{
    return m.getChannel();
}

int TK_Synthesiser_Base::velocityByteOf(const juce::MidiMessage& m) noexcept
{
    return m.getRawDataSize() >= 3 ? m.getRawData()[2] : 0;
}

// A note-on with velocity 0 counts as a note-off, so noteOnByMode gets velocity bytes from 1 up.
// Other messages do nothing here.
void TK_Synthesiser_Base::handleMidiEvent(const juce::MidiMessage& m)
{
    if (m.isNoteOn())
        noteOnByMode(channelOf(m), m.getNoteNumber(), velocityByteOf(m));
    else if (m.isNoteOff(true))
        noteOffByMode(channelOf(m), m.getNoteNumber());
}

void TK_Synthesiser_Base::noteOnByMode(int channel, int note, int velocityByte)
{
    // Appended before the switch, because legato tests for a size of 1: the first key retriggers,
    // and a second pressed while it is held does not.
    heldNotes.append({channel, note, velocityByte});
    const float velocity = static_cast<float>(velocityByte) / 127.0f;
    switch (keyboardMode)
    {
    case legato:
        startVoiceWithRetrigger(channel, note, velocity, heldNotes.size() == 1);
        break;
    case duo:
        startDuoNote(channel, note, velocity);
        break;
    case mono:
    case poly:
    default:
        startVoiceWithRetrigger(channel, note, velocity, true);
        break;
    }
}

void TK_Synthesiser_Base::noteOffByMode(int channel, int note)
{
    if (keyboardMode == poly)
    {
        // Released before it leaves the stack: noteOffForKey sets the release key, and removing
        // the last held note must afterwards set it back to 0.
        noteOffForKey(channel, note);
        removeFromNoteStack(note);
    }
    else
    {
        releaseNoteWithFallback(channel, note);
    }
}

SynthVoice* TK_Synthesiser_Base::getLastAllocatedSynthVoice() const noexcept
{
    return dynamic_cast<SynthVoice*>(lastAllocatedVoice.getValue());
}

// The first sound that fits the note and channel decides. Its voice can still be null when nothing
// can be stolen, so callers check for that before starting.
TK_Synthesiser_Base::Allocation TK_Synthesiser_Base::findVoiceForNote(int channel, int note)
{
    for (auto* sound : sounds)
    {
        if (!sound->appliesToNote(note) || !sound->appliesToChannel(channel))
            continue;

        if (monoMode)
        {
            if (auto* voice = getLastAllocatedSynthVoice())
            {
                // Marks a voice taken over from an earlier note, as stealing does below; one found
                // free is not marked.
                voice->setReused(true);
                return {sound, voice};
            }
        }

        if (auto* voice = dynamic_cast<SynthVoice*>(findFreeVoice(sound, channel, note, false)))
            return {sound, voice};

        auto* stolen = dynamic_cast<SynthVoice*>(findVoiceToSteal(sound, channel, note));
        if (stolen != nullptr)
            stolen->setReused(true);
        return {sound, stolen};
    }
    return {};
}

void TK_Synthesiser_Base::startVoiceWithRetrigger(int channel, int note, float velocity, bool retrigger)
{
    const auto allocation = findVoiceForNote(channel, note);
    if (allocation.voice == nullptr)
        return;

    // Set before startVoice, which starts the note within the call and would otherwise run with
    // the previous request. Velocity is doubled on the way: byte 127 arrives as 2.0, byte 64 as
    // about 1.008.
    allocation.voice->setLegatoRequest(!retrigger);
    // The framework's start stops a voice that still has a sound first, without tail-off.
    startVoice(allocation.voice, allocation.sound, channel, note, 2.0f * velocity);
    lastAllocatedVoice.setValue(allocation.voice);
}

void TK_Synthesiser_Base::startDuoNote(int channel, int note, float velocity)
{
    const auto allocation = findVoiceForNote(channel, note);
    if (allocation.voice == nullptr)
        return;

    allocation.voice->setLegatoRequest(true);
    // Freed first, so the start does not stop the keys the voice already holds.
    allocation.voice->clearNote();
    startVoice(allocation.voice, allocation.sound, channel, note, 2.0f * velocity);
    lastAllocatedVoice.setValue(allocation.voice);
}

void TK_Synthesiser_Base::releaseNoteWithFallback(int channel, int note)
{
    noteOffForKey(channel, note);

    // Only letting go of the newest key brings back an earlier one. With 60, 64 and 67 pressed in
    // turn, releasing 64 leaves 67 playing, while releasing 67 starts 64 again with the velocity
    // it was first played at.
    if (heldNotes.size() < 2 || heldNotes.newest().note != note)
    {
        removeFromNoteStack(note);
        return;
    }

    removeFromNoteStack(note);
    if (heldNotes.isEmpty())
        return;

    const auto previous = heldNotes.newest();
    startVoiceWithRetrigger(previous.channel, previous.note, static_cast<float>(previous.velocity) / 127.0f,
                            keyboardMode != legato);
}

void TK_Synthesiser_Base::noteOffForKey(int channel, int key)
{
    // Goes through the whole voiceList, not just the usable voices, so a note still ends after the
    // usable count was lowered. The release key is set before stopNote, so it is in place when the
    // voice handles the stop.
    for (auto* voice : voiceList)
    {
        if (voice->getCurrentlyPlayingNote() == key && voice->isPlayingChannel(channel))
        {
            voice->setKeyDown(false);
            voice->setReleaseKey(key);
            voice->stopNote(0.0f, true);
        }
        else if (voice->voice.keyboard.isKeyHeld(key))
        {
            // Held, not only stacked: a key that a ninth press pushed out of the press-order stack must
            // still be released, or the voice would keep it (and fall back to it) with no key down.
            voice->setReleaseKey(key);
            voice->stopNote(0.0f, true);
        }
    }
}

void TK_Synthesiser_Base::removeFromNoteStack(int note)
{
    heldNotes.removeNote(note);
    if (heldNotes.isEmpty())
        for (auto* voice : voiceList)
            voice->setReleaseKey(0);
}
