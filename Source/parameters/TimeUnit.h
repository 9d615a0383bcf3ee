#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace qelt
{
// The tempo and the time display mode shared by everything that shows, reads or converts tempo-based times.
// Modes: 1 beats, 2 milliseconds, any other value seconds.
class TimeUnit
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;

        // Called from setBpm (the audio thread, at the start of a block).
        virtual void tempoChanged(float bpm) = 0;
    };

    static constexpr int beatsMode = 1;
    // Numbers are shown times this, so that 1 shows as 1.00001 rather than 0.99999 once cut to width.
    static constexpr double displayBias = 1.00001;
    static constexpr int millisecondsMode = 2;

    TimeUnit() = default;

    // Stores the mode used to read typed times, then the one published to displays and conversions.
    void setMode(int newMode);

    // The published mode: 0 (seconds) until the first setMode.
    int getMode() const noexcept { return publishedMode.load(); }

    // Stores the tempo and tells the listeners, the most recently added first. Tempos that are not finite or
    // not positive are ignored: every beat conversion divides by the tempo.
    void setBpm(double newBpm);
    double getBpm() const noexcept { return bpm.load(std::memory_order_relaxed); }

    void addListener(Listener* listener) { listeners.add(listener); }
    void removeListener(Listener* listener) { listeners.remove(listener); }

    double secondsToBeats(double seconds) const noexcept { return seconds * getBpm() / 60.0; }
    double beatsToSeconds(double beats) const noexcept { return beats * 60.0 / getBpm(); }

    // Seconds in the published display unit: beats, milliseconds or seconds.
    double secondsToDisplayUnit(double seconds) const noexcept;

    // Writes a time in the display unit into buffer (which must hold width + 1 characters): a beat fraction
    // in beats mode, otherwise the number (times 1.00001, so that 1 shows as 1.00001 rather than 0.99999)
    // printed with 6 significant digits and cut to width. No unit is appended.
    void formatTime(char* buffer, double seconds, int width) const;

    // Writes beats as a whole number and a fraction ("1 1/2", "3/16", "0") of at most width characters into
    // buffer (which must hold width + 1 characters). A whole number that leaves no room for a fraction is
    // written alone; one longer than width gives an empty text.
    static void formatBeatFraction(char* buffer, double beats, int width);

    // The beat-fraction text of width 10.
    static juce::String getBeatFractionText(float beats);
    // A beat length as a text that names it: the number of beats to five significant digits ("0.13042"),
    // or its beat fraction of at most width characters where that fraction is the same length to those
    // digits ("1/3"); never a fraction a few percent away. Either text reads back as itself.
    static juce::String getBeatText(double beats, int width);
    // Reads a count of beats as typed: "3", "0.75", "1/4" or "1 1/2", with anything after it (" Beats").
    // ok is false for a missing, negative or non-finite number or a zero divisor.
    static double readBeatCount(const juce::String& text, bool& ok);

    // Reads a typed time and returns seconds. A text containing "ms" is read as milliseconds; one containing
    // "beat" as beats (so that the texts the parameters show, which end in " Beats", read back); one
    // containing any other "s" as seconds; otherwise the text is read in the reading mode. Beats are typed as
    // "3", "1/4" or "1 1/2". ok is false for a missing, negative or non-finite number or a zero divisor; the
    // result is then of no use.
    double parseTime(const juce::String& text, bool& ok) const;

    // The reading that the time parameters use for typed texts; the result is in beats. In beats mode the
    // text goes through parseTime; in the other modes its leading number is taken as seconds. A valid time is
    // converted at the tempo and limited to lowestBeats..highestBeats. Otherwise the result is the text's
    // leading number unconverted (0 when there is none; the parameter then limits it to its range). A
    // non-finite number
    // ("inf", "nan") is never a valid time: it comes back as it is, and the parameters ignore it.
    float readBeats(const juce::String& text, double lowestBeats, double highestBeats) const;

private:
    std::atomic<int> mode{2};          // read only by parseTime
    std::atomic<int> publishedMode{0}; // read by getMode, secondsToDisplayUnit and formatTime
    std::atomic<double> bpm{120.0};
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE(TimeUnit)
};

// Reads the leading number of a text as "%lf" does (leading white space, optional sign, digits with an
// optional fraction and exponent, or "inf" / "nan"), independently of the C locale. Returns false when no
// number is there. The number may be non-finite.
bool readLeadingNumber(const juce::String& text, double& number);
} // namespace qelt
