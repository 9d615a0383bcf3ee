/*
 * Holds the tempo and the time mode, and turns times into display texts and typed texts back into
 * times. Output goes through formatTime or getBeatText, both of which rely on formatBeatFraction
 * for fractions; input goes through parseTime or readBeats, which share scanNumber. The tempo and
 * both modes are atomics read anew at each conversion, so a change affects the next call without
 * any refresh. Numbers are scanned and printed with from_chars and to_chars, which keeps a host's
 * locale out of the result.
 */
#include "TimeUnit.h"

#include "TempoSyncTables.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// One "%lf" conversion: skips white space, then reads a number. Returns the position after it, or nullptr
// when no number is there.
const char* scanNumber(const char* p, const char* end, double& number)
{
    while (p < end && isBlank(*p))
        ++p;

    bool negative = false;

    // from_chars accepts a leading minus but no plus, so either sign is consumed here and applied
    // to the magnitude at the end.
    if (p < end && (*p == '+' || *p == '-'))
    {
        negative = *p == '-';
        ++p;
    }

    // from_chars takes no sign of its own here (a second sign is no number) and ignores the C locale.
    if (p == end || *p == '+' || *p == '-')
        return nullptr;

    double magnitude = 0.0;
    const auto result = std::from_chars(p, end, magnitude, std::chars_format::general);

    if (result.ec == std::errc::result_out_of_range)
    {
        // Like strtod: too large gives infinity, too small gives zero.
        const auto exponentIsNegative = std::memchr(p, '-', (size_t)(result.ptr - p)) != nullptr;
        // On a range error from_chars leaves magnitude alone but still moves ptr past the number.
        // The search therefore covers just that number, whose own sign is already gone: "1e-400"
        // gives 0 and "1e400" infinity.
        magnitude = exponentIsNegative ? 0.0 : std::numeric_limits<double>::infinity();
    }
    else if (result.ec != std::errc())
    {
        return nullptr;
    }

    number = negative ? -magnitude : magnitude;
    return result.ptr;
}

// One "%15[/ ]" conversion: a run of one to fifteen blanks or slashes.
const char* scanSeparator(const char* p, const char* end)
{
    const auto* start = p;

    while (p < end && p - start < 15 && (*p == ' ' || *p == '/'))
        ++p;

    return p == start ? nullptr : p;
}

void copyCut(char* buffer, const char* text, int width)
{
    // A negative width counts as 0, and the buffer must have room for the terminator after the
    // copied characters.
    const auto length = std::min((size_t)std::max(width, 0), std::strlen(text));
    std::memcpy(buffer, text, length);
    buffer[length] = 0;
}
} // namespace

// When this returns false, number keeps the value it had before the call.
bool qelt::readLeadingNumber(const juce::String& text, double& number)
{
    const std::string s = text.toStdString();
    return scanNumber(s.data(), s.data() + s.size(), number) != nullptr;
}

namespace qelt
{
// Until the first call the two modes differ: typed times without a unit read as milliseconds,
// while displays show seconds.
void TimeUnit::setMode(int newMode)
{
    mode.store(newMode, std::memory_order_relaxed);
    publishedMode.exchange(newMode);
}

void TimeUnit::setBpm(double newBpm)
{
    if (!std::isfinite(newBpm) || newBpm <= 0.0)
        return;

    bpm.store(newBpm, std::memory_order_relaxed);
    const auto asFloat = (float)newBpm;
    // Runs the listeners on the calling thread, after the store, so getBpm already gives the new
    // tempo inside tempoChanged. They are called even if the tempo is unchanged.
    listeners.call([asFloat](Listener& l) { l.tempoChanged(asFloat); });
}

double TimeUnit::secondsToDisplayUnit(double seconds) const noexcept
{
    switch (publishedMode.load())
    {
    case beatsMode:
        return seconds * getBpm() / 60.0;
    case millisecondsMode:
        return seconds * 1000.0;
    default:
        return seconds;
    }
}

void TimeUnit::formatTime(char* buffer, double seconds, int width) const
{
    if (publishedMode.load() == beatsMode)
    {
        formatBeatFraction(buffer, seconds * getBpm() / 60.0, width);
        return;
    }

    // "%g" without the C locale, so that a host's locale cannot turn the decimal point into a comma.
    char text[64];
    // to_chars writes no terminator, so one byte is held back for it. In milliseconds mode 0.5 s
    // becomes 500 * 1.00001 and prints as "500.005"; a width of 5 then cuts it to "500.0" without
    // rounding.
    const auto result =
        std::to_chars(text, text + sizeof(text) - 1, secondsToDisplayUnit(seconds) * displayBias,
                      std::chars_format::general, 6);
    *result.ptr = 0;
    copyCut(buffer, text, width);
}

void TimeUnit::formatBeatFraction(char* buffer, double beats, int width)
{
    const auto x = beats * displayBias;

    // Far beyond any time the instrument shows, and not a number at all: nothing fits.
    if (!std::isfinite(x) || std::abs(x) > 1.0e9)
    {
        copyCut(buffer, "", width);
        return;
    }

    // 2x - 0.5 rounds to twice the floor or one more, and the shift drops that last bit: 1.75
    // gives 3, then 1; 2.0 gives 3.5, rounded to 4, then 2.
    const auto whole = (long long)std::llrint(2.0 * x - 0.5) >> 1; // floor(x)
    const auto fraction = x - (double)whole;

    char wholeText[32] = {};
    int len = 0;

    // A whole part takes its digits plus one space from the width. A zero is not printed before a
    // fraction, so it takes nothing.
    if (whole > 0)
    {
        std::snprintf(wholeText, sizeof(wholeText), "%lld", whole);
        len = (int)std::strlen(wholeText) + 1;
    }

    // The last 1 is the slash, and an odd digit goes to the denominator. For 12.5 at width 7,
    // three characters are left: one for the numerator and two for the denominator.
    const auto avail = width - len - 1;
    const auto numeratorDigits = avail / 2;
    const auto denominatorDigits = avail - numeratorDigits;

    if (numeratorDigits <= 0)
    {
        // A whole number that is too long is dropped, because cutting it would show a different
        // number.
        copyCut(buffer, (int)std::strlen(wholeText) > width ? "" : wholeText, width);
        return;
    }

    const auto powerOfTen = [](int digits)
    {
        long long p = 1;
        for (int i = 0; i < std::min(digits, 4); ++i)
            p *= 10;
        return p;
    };

    const auto maxNumerator = powerOfTen(numeratorDigits) - 1;
    const auto maxDenominator = powerOfTen(denominatorDigits) - 1;

    double bestError = 1.0;
    long long bestNumerator = 0;
    long long bestDenominator = 1;

    for (const auto d : TempoSync::fractionDenominators)
    {
        const auto n = (long long)std::floor((double)d * fraction + 0.5);
        // The second test lends one numerator digit to the denominator. With two digits planned
        // for each, 3/128 fits because 3 needs only one.
        const auto fits = (n <= maxNumerator && d <= maxDenominator) ||
                          (10 * n <= maxNumerator && d <= 10 * maxDenominator + 9);

        if (!fits)
            break;

        const auto error = std::abs(fraction - (double)n / (double)d);

        // Strictly less, so equal fractions keep the smallest denominator: a half stays 1/2 when
        // 2/4 comes up.
        if (error < bestError)
        {
            // Large numerators over large denominators read badly: stop at the simpler fraction found so far.
            if (maxNumerator > 9 && d >= 16 && n > 8)
                break;

            bestError = error;
            bestNumerator = n;
            bestDenominator = d;
        }
    }

    char text[96];

    // The order of the cases matters. A rest that rounds up to a full beat has equal numerator and
    // denominator, as 2.9999 does with 2/2, and must print as "3" rather than "2 2/2".
    if (whole == 0 && bestNumerator == 0)
        std::snprintf(text, sizeof(text), "0");
    else if (bestNumerator == bestDenominator)
        std::snprintf(text, sizeof(text), "%lld", whole + 1);
    else if (bestNumerator > 0 && whole > 0)
        std::snprintf(text, sizeof(text), "%lld %lld/%lld", whole, bestNumerator, bestDenominator);
    else if (bestNumerator > 0)
        std::snprintf(text, sizeof(text), "%lld/%lld", bestNumerator, bestDenominator);
    else
        std::snprintf(text, sizeof(text), "%s", wholeText);

    copyCut(buffer, text, width);
}

juce::String TimeUnit::getBeatFractionText(float beats)
{
    char buffer[16];
    formatBeatFraction(buffer, (double)beats, 10);
    return juce::String(buffer);
}

// fields counts numbers and separators alike, so one number gives 1 or 2, two give 3 or 4 and
// three give 5. "1/4 Beats" stops at the B with 4 fields and gives 0.25; "1 1/2" reaches 5 and
// gives 1.5.
double TimeUnit::readBeatCount(const juce::String& text, bool& ok)
{
    ok = true;
    const std::string s = text.toStdString();
    const char* const begin = s.data();
    const char* const end = begin + s.size();

    double numbers[3] = {};
    int fields = 0;
    const char* p = begin;

    for (int i = 0; i < 3; ++i)
    {
        p = scanNumber(p, end, numbers[i]);

        if (p == nullptr)
            break;

        ++fields;

        if (i == 2 || (p = scanSeparator(p, end)) == nullptr)
            break;

        ++fields;
    }

    double beats = 0.0;

    // (fields + 1) / 2 is how many numbers were read, so unread slots are not tested.
    for (int i = 0; i < (fields + 1) / 2; ++i)
        if (!std::isfinite(numbers[i]) || numbers[i] < 0.0)
            ok = false;

    if (fields == 0)
        ok = false;
    else if (fields <= 2)
        beats = numbers[0];
    else if (fields <= 4)
    {
        if (std::abs(numbers[1]) < 1.0e-9)
            ok = false;
        else
            beats = numbers[0] / numbers[1];
    }
    else
    {
        if (std::abs(numbers[2]) < 1.0e-9)
            ok = false;
        else
            beats = numbers[0] + numbers[1] / numbers[2];
    }

    return beats;
}

juce::String TimeUnit::getBeatText(double beats, int width)
{
    if (!std::isfinite(beats))
        return {};

    // The number of beats to five significant digits, near enough to name what plays.
    const auto decimals = juce::jlimit(0, 8, 4 - (int)std::floor(std::log10(std::abs(beats) + 1.0e-30)));
    char text[64];
    const auto result =
        std::to_chars(text, text + sizeof(text) - 1, beats, std::chars_format::fixed, decimals);
    *result.ptr = 0;
    juce::String number(text);
    // Zeros are trimmed only after a decimal point; without this test "20000" would shrink to "2".
    if (number.containsChar('.'))
        number = number.trimCharactersAtEnd("0").trimCharactersAtEnd(".");

    // The fraction where it is that number to those digits (as 1/3 is). Decided on the number, not on the
    // length, so that either text, typed back, shows as itself again.
    const auto shown = number.getDoubleValue();
    char buffer[32] = {};
    formatBeatFraction(buffer, shown, juce::jlimit(1, 30, width));
    bool ok = false;
    // The fraction is read back and kept only if it lies within half a unit of the last printed
    // digit. For 1/3 the number is 0.33333 and the difference about 0.000003, so "1/3" is
    // returned; for 0.13042 the fraction is 1/8, too far off, so the number stays.
    const auto named = readBeatCount(buffer, ok);
    if (ok && buffer[0] != 0 && std::abs(named - shown) <= 0.5001 * std::pow(10.0, -decimals))
        return buffer;
    return number;
}

double TimeUnit::parseTime(const juce::String& text, bool& ok) const
{
    ok = true;

    const std::string s = text.toStdString();
    const char* const begin = s.data();
    const char* const end = begin + s.size();
    const auto lower = text.toLowerCase();

    const auto readNonNegative = [&](double scale)
    {
        double number = 0.0;

        if (scanNumber(begin, end, number) == nullptr || !std::isfinite(number) || number < 0.0)
        {
            ok = false;
            return number;
        }

        return number * scale;
    };

    const auto readBeatsText = [&]()
    {
        const auto beats = readBeatCount(text, ok);
        return ok ? beats * (60.0 / getBpm()) : beats;
    };

    // The order of these tests matters: "ms" and "beats" both contain an "s" and would otherwise
    // be read as seconds. A unit in the text overrides the mode.
    if (lower.contains("ms"))
        return readNonNegative(0.001);

    if (lower.contains("beat"))
        return readBeatsText();

    if (lower.contains("s"))
        return readNonNegative(1.0);

    switch (mode.load(std::memory_order_relaxed))
    {
    case beatsMode:
        return readBeatsText();
    case millisecondsMode:
        return readNonNegative(0.001);
    default:
        return readNonNegative(1.0);
    }
}

float TimeUnit::readBeats(const juce::String& text, double lowestBeats, double highestBeats) const
{
    bool ok = false;
    double seconds = 0.0;

    if (getMode() == beatsMode)
    {
        // parseTime gives seconds, which are turned back into beats below: at 120 BPM "3/4"
        // becomes 0.375 s, then 0.75 beats.
        seconds = parseTime(text, ok);
    }
    else
    {
        // parseTime is avoided here because it can take a bare number as milliseconds, while this
        // reading wants seconds in both other modes.
        ok = readLeadingNumber(text, seconds) && std::isfinite(seconds) && seconds >= 0.0;
    }

    if (ok)
        return (float)juce::jlimit(lowestBeats, highestBeats, seconds * getBpm() / 60.0);

    return (float)text.getDoubleValue();
}
} // namespace qelt
