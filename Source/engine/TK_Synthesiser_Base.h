#pragma once

#include "engine/HeldNoteList.h"
#include "engine/TK_Value.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

class SynthVoice;

/**
    Voice allocation by keyboard mode on top of the framework's synthesiser.

    Keyboard modes: 0 "Mono" and 1 "Legato" play every note on the last allocated voice, 2 "Duo" spreads
    the held keys of that one voice over its two oscillators, 3 "Poly" gives each note its own voice among
    the first P ("Polyphony") voices, stealing the oldest one but the lowest and the highest held notes when
    all are busy. A list of the held keys lets the mono modes fall back to the previous key when the newest
    one is released.

    Everything here runs on the audio thread inside the framework's render loop, under the synthesiser's
    lock, and neither allocates nor blocks; the voice list is rebuilt while audio is stopped.
*/
class TK_Synthesiser_Base : public juce::Synthesiser
{
public:
    enum KeyboardMode
    {
        mono = 0,
        legato = 1,
        duo = 2,
        poly = 3
    };

    static constexpr int maxVoices = 16;

    TK_Synthesiser_Base();
    ~TK_Synthesiser_Base() override;

    /** Rebuilds the voice list from the framework's voices, in their order. Called at every preparation,
        while audio is stopped. */
    void initVoices();

    virtual void setKeyboardMode(int mode);

    /** Silences every voice at once and forgets the held keys (audio thread), as when the host transport
        stops without tails. */
    void resetAllVoices();

    /** A host's restart: no key held, the first voice the last allocated one, the count of note starts
        from 0 and every voice as it was built (audio thread, or while audio is stopped). */
    void startVoicesAfresh();

    int getKeyboardMode() const noexcept { return keyboardMode; }
    bool isMonoMode() const noexcept { return monoMode; }
    int getUsableVoices() const noexcept { return usableVoices; }
    const HeldNoteList& getHeldNotes() const noexcept { return heldNotes; }
    const juce::Array<SynthVoice*>& getVoiceList() const noexcept { return voiceList; }
    TK_Value<juce::SynthesiserVoice*>& getLastAllocatedVoice() noexcept { return lastAllocatedVoice; }

protected:
    juce::SynthesiserVoice* findFreeVoice(juce::SynthesiserSound* sound, int midiChannel, int midiNoteNumber,
                                          bool stealIfNoneAvailable) const override;
    juce::SynthesiserVoice* findVoiceToSteal(juce::SynthesiserSound* sound, int midiChannel,
                                             int midiNoteNumber) const override;

    /** Note-on and note-off by keyboard mode; everything else is ignored. */
    void handleMidiEvent(const juce::MidiMessage& m) override;

    /** The note-on of the dispatch: the key joins the held keys and starts by mode. */
    void noteOnByMode(int channel, int note, int velocityByte);
    /** The note-off of the dispatch, by mode. */
    void noteOffByMode(int channel, int note);

    /** Starts the note on the voice that the mode and the allocation choose; retrigger false asks the voice
        to continue its envelopes. */
    void startVoiceWithRetrigger(int channel, int note, float velocity, bool retrigger);
    /** "Duo": the key joins the last allocated voice without stopping it. */
    void startDuoNote(int channel, int note, float velocity);
    /** The note-off of the mono modes: releasing the newest of several held keys falls back to the
        previous one; releasing an older key only forgets it. */
    void releaseNoteWithFallback(int channel, int note);
    /** Stops every voice that plays the key or holds it on its keyboard. */
    void noteOffForKey(int channel, int key);
    /** Forgets the key's presses; with no key held, no voice has a key left to release. */
    void removeFromNoteStack(int note);

    struct Allocation
    {
        juce::SynthesiserSound* sound = nullptr;
        SynthVoice* voice = nullptr;
    };
    Allocation findVoiceForNote(int channel, int note);

    SynthVoice* getLastAllocatedSynthVoice() const noexcept;
    /** The channel given to the voice functions: 1..16, 0 for system messages. */
    static int channelOf(const juce::MidiMessage& m) noexcept;
    static int velocityByteOf(const juce::MidiMessage& m) noexcept;

    HeldNoteList heldNotes;
    TK_Value<juce::SynthesiserVoice*> lastAllocatedVoice{"lastAllocatedVoice"};
    bool monoMode = false;
    int keyboardMode = poly;
    int usableVoices = maxVoices;
    juce::Array<SynthVoice*> voiceList;
    /** Raised by any voice that hears of a patch load (see ZorvanVoice::setPatchChangeNotice). */
    std::atomic<bool> patchChangeNotice{true};

private:
    // The notes started since construction or the last restart, for the voices' age.
    std::uint32_t startClock = 0;

    int getNumUsableVoices() const noexcept;

    JUCE_DECLARE_NON_COPYABLE(TK_Synthesiser_Base)
};
