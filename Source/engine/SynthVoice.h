#pragma once

#include "engine/ZorvanVoice.h"
#include "parameters/ZeroedPages.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

/**
    One of the instrument's voices as the synthesiser sees it: the framework voice that is allocated,
    started and stopped, holding the voice's engine and two output buffers into which the engine renders
    before the result is added to the host buffer.

    The synthesiser writes the key to release (releaseKey) before it stops the voice, and keeps the voice's
    copy of the keyboard mode and its mode flags up to date. Audio thread, under the synthesiser's lock.
*/
class SynthVoice : public juce::SynthesiserVoice
{
public:
    static constexpr int bufferSize = 8192;

    SynthVoice(int voiceIndex, AudioProcessorBase::SignalBuses& buses,
               juce::AudioProcessorValueTreeState& tree, float sampleRate, qelt::TimeUnit& timeUnit,
               MacroManager& macroManager, ZorvanVoice::LastAllocatedVoice& lastAllocatedVoice);

    bool canPlaySound(juce::SynthesiserSound* sound) override { return sound != nullptr; }
    /** velocity arrives doubled (0..2) from the synthesiser. */
    void startNote(int note, float velocity, juce::SynthesiserSound* sound, int pitchWheel) override;
    /** Releases releaseKey; both arguments are ignored. */
    void stopNote(float velocity, bool allowTailOff) override;
    bool isVoiceActive() const override { return voice.active; }
    /** Moves the shared bend ("PPCBendAmount"), so that every voice and the host follow the wheel. */
    void pitchWheelMoved(int value) override;
    void controllerMoved(int, int) override {}
    void aftertouchChanged(int value) override;
    void channelPressureChanged(int value) override;
    using juce::SynthesiserVoice::renderNextBlock;
    void renderNextBlock(juce::AudioBuffer<float>& buffer, int startSample, int numSamples) override;

    //==============================================================================
    /** Called while audio is stopped. */
    void setSampleRate(float rate);
    float getVoiceSampleRate() const noexcept { return sampleRate; }

    /** The voice's copy of the keyboard mode (0 "Mono", 1 "Legato", 2 "Duo", 3 "Poly"). Leaving or entering
        "Duo" switches the keyboard between lowest-and-highest and last-note priority. */
    void setKeyboardMode(int mode);
    int getKeyboardMode() const noexcept { return keyboardMode; }
    void setDuoSetting(int setting) noexcept { voice.duoSetting = setting; }
    void setLegato(bool on) noexcept { voice.legato = on; }
    void setPoly(bool on) noexcept { voice.poly = on; }
    void setLegatoRequest(bool on) noexcept { voice.legatoRequest = on; }
    void setReused(bool on)
    {
        voice.wake();
        voice.reused = on;
    }

    void setReleaseKey(int key) noexcept { releaseKey = key; }
    int getReleaseKey() const noexcept { return releaseKey; }

    TK_Value<float>& getVintageAmount() noexcept { return voice.vintage.amount; }

    /** The processor's voicing constants: the glides' epsilon and the filter's tuning. Audio stopped. */
    void setTuning(const Tuning& tuning) { voice.setTuning(tuning); }
    /** The longest control sub-block in samples (limited to 1..ZorvanVoice::longestSubBlock). */
    void setMaxSubBlock(int samples) noexcept { voice.setMaxSubBlock(samples); }

    /** Under Hold: the key leaves the voice's keyboard while the voice keeps sounding. */
    void releaseHeldKey(int key) { voice.releaseToHeldKey(key); }
    /** The voice's own release of everything it holds. */
    void releaseVoice() { voice.releaseVoice(); }
    void resetVoice() { voice.resetVoice(); }
    /** A host's restart: no note, no key or pedal down, and the voice as it was built (see
        ZorvanVoice::startAfresh). */
    void startAfresh();

    /** Where the synthesiser counts the notes it starts (see startedBefore). Audio stopped. */
    void setStartClock(std::uint32_t* clock) noexcept { startClock = clock; }
    /** This voice's note started before the other's, by the synthesiser's count of note starts, which a
        restart begins again (the framework's own count runs on). */
    bool startedBefore(const SynthVoice& other) const noexcept
    {
        return startClock != nullptr ? startOrder < other.startOrder : wasStartedBefore(other);
    }
    void clearVoiceState() { voice.clearVoiceState(); }

    /** Frees the framework voice without stopping it: no note, no sound, channel 0. */
    void clearNote() { clearCurrentNote(); }

    void setPpcLfo(float valueOctaves, int pitchWord) { voice.setPpcLfo(valueOctaves, pitchWord); }

    ZorvanVoice voice;

private:
    float sampleRate = 48000.0f;
    // Written before they are read, and only by a voice that sounds: zero pages until then.
    ZeroedPages<float> output{2 * static_cast<std::size_t>(bufferSize)};
    float* const left = output.data();
    float* const right = output.data() + bufferSize;
    int releaseKey = 0;
    int keyboardMode = 0;
    std::uint32_t* startClock = nullptr;
    std::uint32_t startOrder = 0;
    juce::AudioProcessorParameter* bendParameter = nullptr;

    JUCE_DECLARE_NON_COPYABLE(SynthVoice)
};
