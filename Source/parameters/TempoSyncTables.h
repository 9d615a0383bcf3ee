#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <utility>
#include <vector>

// Beat lengths that time sliders snap to while they follow the tempo, the named beat divisions of the
// delay-time text and the denominators of the beat-fraction text. All ascending; 1/3 and the like are the
// nearest floats.
namespace TempoSync
{
// "DelayTimeL", "DelayTimeR": slider snapping and the delay-time text (13 entries).
inline const std::vector<float> delayBeats{1.0f / 32.0f, 1.0f / 16.0f, 1.0f / 8.0f, 3.0f / 16.0f, 1.0f / 4.0f,
                                           1.0f / 3.0f,  3.0f / 8.0f,  1.0f / 2.0f, 2.0f / 3.0f,  3.0f / 4.0f,
                                           1.0f,         3.0f / 2.0f,  2.0f};

// "LFOFreq" slider while "LFOSync" is on; in hertz (24 entries).
inline const std::vector<float> lfoRates{
    1.0f / 10.0f, 1.0f / 8.0f, 1.0f / 6.0f, 1.0f / 5.0f, 1.0f / 4.0f, 1.0f / 3.0f, 3.0f / 8.0f, 1.0f / 2.0f,
    2.0f / 3.0f,  3.0f / 4.0f, 1.0f,        4.0f / 3.0f, 3.0f / 2.0f, 2.0f,        3.0f,        4.0f,
    6.0f,         8.0f,        10.0f,       12.0f,       14.0f,       16.0f,       18.0f,       20.0f};

// "PPCLfoRate" and every "LfoRate" XMod setting (31 entries).
inline const std::vector<float> rateBeats{
    1.0f / 64.0f, 1.0f / 32.0f, 1.0f / 24.0f, 1.0f / 16.0f, 1.0f / 12.0f, 1.0f / 8.0f, 1.0f / 6.0f,
    1.0f / 4.0f,  1.0f / 3.0f,  3.0f / 8.0f,  1.0f / 2.0f,  2.0f / 3.0f,  3.0f / 4.0f, 1.0f,
    4.0f / 3.0f,  3.0f / 2.0f,  2.0f,         3.0f,         4.0f,         6.0f,        8.0f,
    12.0f,        16.0f,        24.0f,        32.0f,        48.0f,        64.0f,       96.0f,
    128.0f,       192.0f,       256.0f};

// Every "LfoFadeIn" XMod setting (27 entries).
inline const std::vector<float> fadeBeats{
    0.0f,        1.0f / 16.0f, 1.0f / 8.0f, 1.0f / 4.0f, 1.0f / 3.0f, 3.0f / 8.0f, 1.0f / 2.0f,
    2.0f / 3.0f, 3.0f / 4.0f,  1.0f,        4.0f / 3.0f, 3.0f / 2.0f, 2.0f,        3.0f,
    4.0f,        6.0f,         8.0f,        12.0f,       16.0f,       24.0f,       32.0f,
    48.0f,       64.0f,        96.0f,       128.0f,      192.0f,      256.0f};

// Every "EnvAttack", "EnvDecay", "EnvSusTime" and "EnvRelease" XMod setting (36 entries).
inline const std::vector<float> envelopeBeats{
    0.0f,         1.0f / 256.0f, 1.0f / 192.0f, 1.0f / 128.0f, 1.0f / 96.0f, 1.0f / 64.0f,
    1.0f / 32.0f, 1.0f / 24.0f,  1.0f / 16.0f,  1.0f / 12.0f,  1.0f / 8.0f,  1.0f / 6.0f,
    1.0f / 4.0f,  1.0f / 3.0f,   3.0f / 8.0f,   1.0f / 2.0f,   2.0f / 3.0f,  3.0f / 4.0f,
    1.0f,         4.0f / 3.0f,   3.0f / 2.0f,   2.0f,          3.0f,         4.0f,
    6.0f,         8.0f,          12.0f,         16.0f,         24.0f,        32.0f,
    48.0f,        64.0f,         96.0f,         128.0f,        192.0f,       256.0f};

// Beat lengths with their names, looked up by exact equality of the length (21 entries).
inline const std::vector<std::pair<float, const char*>> namedDivisions{{1.0f / 32.0f, "1/32"},
                                                                       {1.0f / 16.0f, "1/16"},
                                                                       {1.0f / 10.0f, "1/10"},
                                                                       {1.0f / 8.0f, "1/8"},
                                                                       {3.0f / 16.0f, "3/16"},
                                                                       {1.0f / 6.0f, "1/6"},
                                                                       {1.0f / 4.0f, "1/4"},
                                                                       {1.0f / 3.0f, "1/3"},
                                                                       {3.0f / 8.0f, "3/8"},
                                                                       {1.0f / 2.0f, "1/2"},
                                                                       {2.0f / 3.0f, "2/3"},
                                                                       {3.0f / 4.0f, "3/4"},
                                                                       {1.0f, "1"},
                                                                       {4.0f / 3.0f, "4/3"},
                                                                       {3.0f / 2.0f, "1 1/2"},
                                                                       {2.0f, "2"},
                                                                       {3.0f, "3"},
                                                                       {4.0f, "4"},
                                                                       {6.0f, "6"},
                                                                       {8.0f, "8"},
                                                                       {10.0f, "10"}};

// The denominators that the beat-fraction text tries, in search order.
inline constexpr std::array<int, 21> fractionDenominators{2,  3,  4,  5,  6,  7,  8,  9,   10,  12, 14,
                                                          16, 20, 24, 32, 48, 64, 96, 128, 192, 256};

// The name of a beat length that is exactly one of the named divisions; empty otherwise.
juce::String getDivisionName(float beats);
} // namespace TempoSync

// The table entry nearest to value; a value exactly halfway between two entries gives the upper one. The
// table must be sorted ascending; an empty table gives the value back. Terminates for any input: a NaN gives
// the first entry.
float snapToNearestTableValue(const std::vector<float>& table, float value);
