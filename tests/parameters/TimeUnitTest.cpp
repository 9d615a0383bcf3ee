/*
 * Pins down how time is converted, shown, typed and snapped to tempo-synced lengths. Seconds go
 * through the unit's tempo and display mode to become text, and typed text comes back either as
 * seconds from parseTime or as beats from readBeats. The beat texts have two forms: a fraction
 * that may only be close, and a text that falls back to decimals when no fraction matches the
 * length. The later tests cover the tables that lengths snap to and the order in which listeners
 * hear of a new tempo.
 */
#include "parameters/TempoSyncTables.h"
#include "parameters/TimeUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>

namespace
{
// Width is the largest number of characters in the text, as 1.0 shows as "1.00001" at width 7 and
// "1.0000" at width 6. The buffer of 32 leaves ample room for the widths used here.
std::string format(const qelt::TimeUnit& unit, double seconds, int width)
{
    char buffer[32];
    unit.formatTime(buffer, seconds, width);
    return buffer;
}

std::string fraction(double beats, int width)
{
    char buffer[32];
    qelt::TimeUnit::formatBeatFraction(buffer, beats, width);
    return buffer;
}

// The value a beat-fraction text stands for: "3", "3/16" or "1 1/2".
double valueOfFraction(const std::string& text)
{
    // The plain number must be tried last, because atof would read "3/16" as 3. The mixed pattern
    // stops at the slash of "3/16" with one field read, so that text falls through to the second
    // pattern.
    int whole = 0, numerator = 0, denominator = 1;

    if (std::sscanf(text.c_str(), "%d %d/%d", &whole, &numerator, &denominator) == 3)
        return whole + (double)numerator / denominator;

    if (std::sscanf(text.c_str(), "%d/%d", &numerator, &denominator) == 2)
        return (double)numerator / denominator;

    return std::atof(text.c_str());
}
} // namespace

TEST(TimeUnit, StartsAt120BeatsPerMinuteShowingSecondsAndReadingMilliseconds)
{
    qelt::TimeUnit unit;
    EXPECT_EQ(unit.getMode(), 0);
    EXPECT_EQ(unit.getBpm(), 120.0);
    EXPECT_EQ(format(unit, 1.0, 7), "1.00001");

    // A bare number is read as milliseconds in mode 0 although the same mode shows seconds: "250"
    // gives 0.25. In beats mode "1/4" is a quarter of the 0.5 s beat at 120 BPM, which is 0.125 s.
    bool ok = false;
    EXPECT_DOUBLE_EQ(unit.parseTime("250", ok), 0.25);
    EXPECT_TRUE(ok);

    unit.setMode(qelt::TimeUnit::beatsMode);
    EXPECT_EQ(unit.getMode(), 1);
    EXPECT_DOUBLE_EQ(unit.parseTime("1/4", ok), 0.125);
}

TEST(TimeUnit, ConvertsBetweenSecondsAndBeatsAtTheTempo)
{
    qelt::TimeUnit unit;
    // 90 beats per minute are 1.5 beats per second, so 2 s are 3 beats.
    unit.setBpm(90.0);
    EXPECT_DOUBLE_EQ(unit.secondsToBeats(2.0), 3.0);
    EXPECT_DOUBLE_EQ(unit.beatsToSeconds(3.0), 2.0);

    unit.setMode(qelt::TimeUnit::beatsMode);
    EXPECT_DOUBLE_EQ(unit.secondsToDisplayUnit(2.0), 3.0);
    unit.setMode(qelt::TimeUnit::millisecondsMode);
    EXPECT_DOUBLE_EQ(unit.secondsToDisplayUnit(2.0), 2000.0);
    unit.setMode(3);
    EXPECT_DOUBLE_EQ(unit.secondsToDisplayUnit(2.0), 2.0);

    // A tempo of zero, below zero or not a number would break every conversion: it is ignored.
    for (auto bad :
         {0.0, -10.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        unit.setBpm(bad);

    EXPECT_EQ(unit.getBpm(), 90.0);
}

TEST(TimeUnit, FormatsTimesInTheDisplayUnit)
{
    struct Case
    {
        int mode;
        double seconds;
        int width;
        const char* text;
    };

    // The expected digits are those of the value times 1.00001, cut to the width: 300 ms becomes
    // 300.003, and 0.5 s becomes 0.500005, which is cut to "0.50000". In mode 1 the time is first
    // turned into beats, so 0.125 s at 120 BPM is 0.25 beats, "1/4".
    const Case cases[] = {
        {0, 1.0, 7, "1.00001"},   {0, 1.0, 6, "1.0000"},     {0, 0.5, 7, "0.50000"},
        {0, 128.0, 7, "128.001"}, {2, 0.0005, 7, "0.50000"}, {2, 0.3, 7, "300.003"},
        {1, 0.125, 7, "1/4"},     {1, 0.75, 7, "1 1/2"},     {1, 0.0, 7, "0"},
    };

    for (const auto& c : cases)
    {
        qelt::TimeUnit unit;
        unit.setMode(c.mode);
        EXPECT_EQ(format(unit, c.seconds, c.width), c.text) << c.mode << " " << c.seconds;
    }
}

TEST(TimeUnit, BeatFractions)
{
    struct Case
    {
        double beats;
        int width;
        const char* text;
    };

    // The fraction is an approximation: 0.5625 shows as "5/9" and 0.999 as "1". When the fraction
    // does not fit, the whole number stands alone, as "12345 1/2" would need nine characters. When
    // even the whole number is too wide, the text is empty rather than a cut and misleading
    // number.
    const Case cases[] = {
        {0.125, 7, "1/8"},     {1.5, 7, "1 1/2"},       {4.0 / 3.0, 7, "1 1/3"}, {3.0 / 16.0, 7, "3/16"},
        {0.1, 7, "1/10"},      {1.0 / 96.0, 7, "1/96"}, {0.5625, 7, "5/9"},      {7.3, 7, "7 3/10"},
        {256.0, 7, "256"},     {0.0, 7, "0"},           {0.999, 7, "1"},         {255.5, 7, "255 1/2"},
        {12345.5, 7, "12345"}, {1234567.0, 6, ""},      {1.0 / 64.0, 7, "1/64"}, {1.5, 10, "1 1/2"},
    };

    for (const auto& c : cases)
        EXPECT_EQ(fraction(c.beats, c.width), c.text) << c.beats << " at width " << c.width;

    EXPECT_EQ(qelt::TimeUnit::getBeatFractionText(0.75f), "3/4");
    EXPECT_EQ(fraction(std::numeric_limits<double>::quiet_NaN(), 7), "");
}

// A beat text names the length: its fraction where the fraction is the length, otherwise the number of beats
// to five digits, never a fraction a few percent away.
TEST(TimeUnit, BeatTextsNameTheLengthItself)
{
    struct Case
    {
        double beats;
        int width;
        const char* text;
    };
    // The same lengths as above part ways here: 0.5625 and 0.999 keep their decimals because no
    // short fraction equals them, while 7.3 is exactly 7 3/10. Five digits also round large
    // lengths, so 12345.5 becomes "12346".
    const Case cases[] = {
        {0.125, 7, "1/8"},     {1.0 / 3.0, 7, "1/3"},  {1.5, 6, "1 1/2"},           {0.0, 7, "0"},
        {256.0, 6, "256"},     {0.13, 10, "0.13"},     {0.5625, 7, "0.5625"},       {0.999, 7, "0.999"},
        {255.5, 6, "255.5"},   {0.0039, 7, "0.0039"},  {2.0 / 15.0, 10, "0.13333"}, {10000.0, 7, "10000"},
        {12345.5, 7, "12346"}, {1.0 / 7.0, 10, "1/7"}, {7.3, 7, "7 3/10"},          {100.25, 6, "100.25"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qelt::TimeUnit::getBeatText(c.beats, c.width), c.text)
            << c.beats << " at width " << c.width;

    bool ok = false;
    EXPECT_DOUBLE_EQ(qelt::TimeUnit::readBeatCount("1 1/2 Beats", ok), 1.5);
    EXPECT_TRUE(ok);
    EXPECT_DOUBLE_EQ(qelt::TimeUnit::readBeatCount("0.13042", ok), 0.13042);
    EXPECT_TRUE(ok);
    qelt::TimeUnit::readBeatCount("1/0", ok);
    EXPECT_FALSE(ok);
}

TEST(TimeUnit, BeatFractionsOfTheEnvelopeTableShowTheirOwnLength)
{
    // Snapped envelope times take their values from this table, so a seven-character fraction has
    // to name each entry to within a millionth of a beat, not just come near it.
    for (const auto beats : TempoSync::envelopeBeats)
    {
        const auto text = fraction(beats, 7);
        EXPECT_LE(text.size(), 7u);
        EXPECT_NEAR(valueOfFraction(text), beats, 1e-6) << text;
    }
}

TEST(TimeUnit, BeatFractionsStayWithinTheirWidth)
{
    // The sweep grows by 7 percent a step to cover small and large lengths alike; the added 0.001
    // is what gets it away from zero, where multiplying alone would stay for ever.
    for (int width = 1; width <= 10; ++width)
        for (double beats = 0.0; beats < 300.0; beats = beats * 1.07 + 0.001)
            EXPECT_LE(fraction(beats, width).size(), (size_t)width) << beats;
}

TEST(TimeUnit, ReadsTypedTimes)
{
    struct Case
    {
        int mode;
        const char* text;
        bool ok;
        double seconds;
    };

    // Beats are turned into seconds at the default 120 BPM, so "1 1/2" is 1.5 times 0.5 s, or
    // 0.75. Negative, non-finite and zero-denominator texts are refused, including "1e999s", whose
    // number is too large for a double.
    const Case cases[] = {
        // Units typed with the number win over the mode.
        {1, "250ms", true, 0.25},
        {0, "250 MS", true, 0.25},
        {1, "2s", true, 2.0},
        {2, "2 sec", true, 2.0},
        // Beats: whole numbers, fractions and mixed fractions.
        {1, "1/4", true, 0.125},
        {1, "1 1/2", true, 0.75},
        {1, "3", true, 1.5},
        {1, "  1 / 8", true, 0.0625},
        // The texts the parameters show read back as beats, whatever the mode.
        {1, "1/8 Beats", true, 0.0625},
        {1, "1 1/2 Beats", true, 0.75},
        {2, "2 beats", true, 1.0},
        // Numbers alone by mode.
        {2, "500", true, 0.5},
        {3, "1.5", true, 1.5},
        // Failures.
        {1, "-1", false, 0.0},
        {1, "1/0", false, 0.0},
        {1, "1 1/0", false, 0.0},
        {1, "1/-4", false, 0.0},
        {2, "-5ms", false, 0.0},
        {1, "abc", false, 0.0},
        {3, "", false, 0.0},
        {1, "nan", false, 0.0},
        {1, "inf", false, 0.0},
        {2, "inf ms", false, 0.0},
        {3, "-inf", false, 0.0},
        {1, "1/inf", false, 0.0},
        {0, "1e999s", false, 0.0},
    };

    for (const auto& c : cases)
    {
        qelt::TimeUnit unit;
        unit.setMode(c.mode);
        // Starts as the opposite of the expected result, so a parse that never sets the flag fails
        // the check.
        bool ok = !c.ok;
        const auto seconds = unit.parseTime(c.text, ok);
        EXPECT_EQ(ok, c.ok) << c.text;

        // After a failure only the flag is checked; the seconds listed for those cases are
        // placeholders.
        if (c.ok)
        {
            EXPECT_NEAR(seconds, c.seconds, 1e-12) << c.text;
        }
    }
}

TEST(TimeUnit, ReadsBeatsForTheTimeParameters)
{
    qelt::TimeUnit unit;
    unit.setMode(qelt::TimeUnit::millisecondsMode);

    // Unlike parseTime, readBeats takes a bare number in milliseconds mode as seconds: "2" is 2 s,
    // or 4 beats at 120 BPM. "1000" would be 2000 beats and is held to the upper limit of 256, and
    // 0.001 s is 0.002 beats and is raised to the lower limit of 1/64.
    EXPECT_FLOAT_EQ(unit.readBeats("2", 0.0, 256.0), 4.0f);
    EXPECT_FLOAT_EQ(unit.readBeats("1000", 0.0, 256.0), 256.0f);
    EXPECT_FLOAT_EQ(unit.readBeats("0.001 S", 1.0 / 64.0, 256.0), 1.0f / 64.0f);
    EXPECT_FLOAT_EQ(unit.readBeats("abc", 0.0, 256.0), 0.0f);
    EXPECT_FLOAT_EQ(unit.readBeats("-1", 0.0, 256.0), -1.0f); // the parameter then limits it to its range
    // Non-finite input passes through both limits unchanged, so a caller must test the result with
    // isfinite before using it.
    EXPECT_FALSE(std::isfinite(unit.readBeats("inf", 0.0, 256.0)));
    EXPECT_FALSE(std::isfinite(unit.readBeats("nan", 0.0, 256.0)));

    unit.setMode(qelt::TimeUnit::beatsMode);
    EXPECT_FLOAT_EQ(unit.readBeats("1/4", 0.0, 256.0), 0.25f);
    EXPECT_FLOAT_EQ(unit.readBeats("1 1/2", 0.0, 256.0), 1.5f);
    // A typed unit wins over beats mode: 0.25 s at 120 BPM is half a beat.
    EXPECT_FLOAT_EQ(unit.readBeats("250ms", 0.0, 256.0), 0.5f);
    EXPECT_FLOAT_EQ(unit.readBeats("0 Beats", 0.0, 256.0), 0.0f);
    EXPECT_FLOAT_EQ(unit.readBeats("1/0", 0.0, 256.0), 1.0f); // not a time: the leading number
    EXPECT_FALSE(std::isfinite(unit.readBeats("inf", 0.0, 256.0)));
}

TEST(TimeUnit, SnapsToTheNearestTableValue)
{
    struct Case
    {
        const std::vector<float>* table;
        float value;
        float snapped;
    };

    // Values outside a table go to its nearest end, such as 5 to 2 and 0 to 0.03125 in the delay
    // table. A tie goes up: 1.75 lies midway between 1.5 and 2 and gives 2.
    const Case cases[] = {
        {&TempoSync::delayBeats, 0.2f, 0.1875f}, {&TempoSync::delayBeats, 0.3f, 1.0f / 3.0f},
        {&TempoSync::delayBeats, 5.0f, 2.0f},    {&TempoSync::delayBeats, 0.0f, 0.03125f},
        {&TempoSync::delayBeats, 0.13f, 0.125f}, {&TempoSync::delayBeats, 1.75f, 2.0f}, // halfway: upper
        {&TempoSync::delayBeats, 1.0f, 1.0f},    {&TempoSync::envelopeBeats, 0.0115f, 1.0f / 96.0f},
        {&TempoSync::rateBeats, 100.0f, 96.0f},  {&TempoSync::lfoRates, 19.0f, 20.0f},
        {&TempoSync::fadeBeats, 0.01f, 0.0f},
    };

    for (const auto& c : cases)
        EXPECT_EQ(snapToNearestTableValue(*c.table, c.value), c.snapped) << c.value;

    // Every input ends the search, and every result is an entry of the table.
    for (const auto* table : {&TempoSync::delayBeats, &TempoSync::lfoRates, &TempoSync::rateBeats,
                              &TempoSync::fadeBeats, &TempoSync::envelopeBeats})
    {
        for (auto v : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity(), -1.0f, 0.7f, 33.0f})
        {
            const auto snapped = snapToNearestTableValue(*table, v);
            EXPECT_NE(std::find(table->begin(), table->end(), snapped), table->end()) << v;
        }

        // Compared exactly, so snapping a value that is already snapped never moves it.
        for (auto entry : *table)
            EXPECT_EQ(snapToNearestTableValue(*table, entry), entry);
    }
}

TEST(TimeUnit, TablesAreSortedAndNamed)
{
    // The sizes are fixed here, so adding or dropping a table entry has to be matched in this
    // list.
    const std::pair<const std::vector<float>*, size_t> tables[] = {{&TempoSync::delayBeats, 13},
                                                                   {&TempoSync::lfoRates, 24},
                                                                   {&TempoSync::rateBeats, 31},
                                                                   {&TempoSync::fadeBeats, 27},
                                                                   {&TempoSync::envelopeBeats, 36}};

    for (const auto& [table, size] : tables)
    {
        EXPECT_EQ(table->size(), size);
        EXPECT_TRUE(std::is_sorted(table->begin(), table->end()));
    }

    EXPECT_EQ(TempoSync::namedDivisions.size(), 21u);

    for (auto beats : TempoSync::delayBeats)
        EXPECT_TRUE(TempoSync::getDivisionName(beats).isNotEmpty()) << beats;

    EXPECT_EQ(TempoSync::getDivisionName(1.5f), "1 1/2");
    EXPECT_EQ(TempoSync::getDivisionName(4.0f / 3.0f), "4/3");
    EXPECT_EQ(TempoSync::getDivisionName(0.13f), "");
}

namespace
{
// Counts the calls and keeps the last tempo, then runs an optional hook. The hook runs inside the
// notification, which lets a test change the listener list while the unit is still going through
// it.
struct Recorder : qelt::TimeUnit::Listener
{
    void tempoChanged(float bpm) override
    {
        ++calls;
        lastBpm = bpm;
        if (onCall)
            onCall();
    }
    int calls = 0;
    float lastBpm = 0.0f;
    std::function<void()> onCall;
};
} // namespace

TEST(TimeUnit, TellsEachListenerOnceAboutATempoChange)
{
    qelt::TimeUnit unit;
    Recorder first, second, third;
    unit.addListener(&first);
    unit.addListener(&second);
    // Adding the same listener twice must not make it hear twice; its count is checked as 1 below.
    unit.addListener(&second);
    unit.addListener(&third);

    // The most recently added is told first; it removes one still to be told, which is then skipped.
    third.onCall = [&] { unit.removeListener(&first); };
    // The order is third, second, first. Third removes first before its turn, so first ends with
    // no calls.
    unit.setBpm(133.0);

    EXPECT_EQ(third.calls, 1);
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(first.calls, 0);
    EXPECT_FLOAT_EQ(second.lastBpm, 133.0f);

    // One told last removes one already told: nobody hears twice.
    unit.addListener(&first);
    third.onCall = nullptr;
    // First was added again and is now the newest, so the order is first, third, second. Second
    // removes an entry the loop has already passed, which must not shift the rest so that one of
    // them is told again.
    second.onCall = [&] { unit.removeListener(&first); };
    unit.setBpm(100.0);
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 2);
    EXPECT_EQ(third.calls, 2);
    EXPECT_EQ(unit.getBpm(), 100.0);
}
