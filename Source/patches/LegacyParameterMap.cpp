/*
 * Spells out the position of each stored value from a compact table, so that the X-mod settings
 * need not be listed for each parameter. create() walks the table once with a running position: an
 * entry takes one position, or fifteen when X-mod settings follow it. A position is therefore
 * never written down but results from all the entries before it. Adding, removing or moving an
 * entry, or changing its modulation, shifts the entries after it and assigns their stored values
 * to the wrong parameters.
 */
#include "patches/LegacyParameterMap.h"

namespace
{
// Decides how many positions an entry takes: 1 for alone, 15 for withXMod (the parameter itself
// and its fourteen settings).
enum Modulation
{
    alone,
    // Followed by its fourteen X-mod settings, in the previous generation's order.
    withXMod
};

// One row of the table below, which stands for one position or for a run of fifteen.
struct MapEntry
{
    // The parameter's ID, and also the stem of its X-mod IDs: a suffix is appended to it directly,
    // with no separator.
    const char* id;
    // A wrong choice here moves each later position by fourteen.
    Modulation modulation;
};

// The previous generation's order of the X-mod settings (the envelope amount comes first among the
// envelope settings there).
constexpr const char* legacyXModSuffixes[] = {
    "LfoRate", "LfoDepth",  "LfoShape", "LfoSnH",     "LfoSmooth", "LfoResync",  "LfoFadeIn",
    "EnvAmp",  "EnvAttack", "EnvDecay", "EnvSusTime", "EnvSusLvl", "EnvRelease", "EnvVelo"};

// The parameters in the order of the stored values. "GlobalTempo" (today a processor setting, not a
// parameter) and "PI_PAN_POS" name no parameter of today's layout; patch loading skips them.
constexpr MapEntry legacyOrder[] = {{"GlobalTempo", alone},
                                    {"GlobalA440", alone},
                                    {"KeyboardMode", alone},
                                    {"VCO1PwmSource", alone},
                                    {"VCO1PwmDepth", withXMod},
                                    {"VCO1FmLfoShape", alone},
                                    {"VCO1FmEnvSource", alone},
                                    {"VCO1FmLfoDepth", withXMod},
                                    {"VCO1FmEnvDepth", withXMod},
                                    {"VCO2PwmSource", alone},
                                    {"VCO2PwmDepth", withXMod},
                                    {"VCO2FmLfoShape", alone},
                                    {"VCO2FmEnvSource", alone},
                                    {"VCO2FmLfoDepth", withXMod},
                                    {"VCO2FmEnvDepth", withXMod},
                                    {"Portamento", alone},
                                    {"KeyboardTrackSwitch", alone},
                                    {"KbrdTrack", withXMod},
                                    {"VCFLfoModSource", alone},
                                    {"VCFLfoModDepth", withXMod},
                                    {"VCFEnvModSource", alone},
                                    {"VCFEnvModDepth", withXMod},
                                    {"SHTriggerSource", alone},
                                    {"ADSRAttack", withXMod},
                                    {"ADSRDecay", withXMod},
                                    {"ADSRSustain", withXMod},
                                    {"ADSRRelease", withXMod},
                                    {"ADSREnvTriggerSource", alone},
                                    {"ADSRAutoRepeat", alone},
                                    {"ARAttack", withXMod},
                                    {"ARRelease", withXMod},
                                    {"AREnvTriggerSource", alone},
                                    {"LFOFreq", withXMod},
                                    {"LFOSync", alone},
                                    {"LFORetrigger", alone},
                                    {"VCO1FreqCoarse", withXMod},
                                    {"VCO1FreqFine", withXMod},
                                    {"VCO1PulseWidth", withXMod},
                                    {"VCOLfoMode", alone},
                                    {"VCO2FreqCoarse", withXMod},
                                    {"VCO2FreqFine", withXMod},
                                    {"VCO2PulseWidth", withXMod},
                                    {"VCOSync", alone},
                                    {"SubOscFreqCoarse", withXMod},
                                    {"SubOscFreqFine", withXMod},
                                    {"NoiseType", alone},
                                    {"SHOutputLag", withXMod},
                                    {"SHSource1", alone},
                                    {"SHLevel1", withXMod},
                                    {"SHSource2", alone},
                                    {"SHLevel2", withXMod},
                                    {"NoiseRingMod", alone},
                                    {"NoiseAmp", withXMod},
                                    {"VCO1Shape", alone},
                                    {"VCO1Amp", withXMod},
                                    {"VCO2Shape", alone},
                                    {"VCO2Amp", withXMod},
                                    {"SubOscShape", alone},
                                    {"SubOscAmp", withXMod},
                                    {"FilterType", alone},
                                    {"VCFFreq", withXMod},
                                    {"VCFResonance", withXMod},
                                    {"HPFCutoff", withXMod},
                                    {"VCAGain", withXMod},
                                    {"VCAModSource", alone},
                                    {"VCAModAmount", withXMod},
                                    {"VCAVelocity", withXMod},
                                    {"VCFVelocity", withXMod},
                                    {"OutputAmp", withXMod},
                                    {"PanMode", alone},
                                    {"PanSpread", alone},
                                    {"PI_PAN_POS", withXMod},
                                    {"PPCLfoDepth", alone},
                                    {"PPCLfoRate", alone},
                                    {"DontTrackHostTempo", alone},
                                    {"OctaveShift", alone},
                                    {"DelayPPMode", alone},
                                    {"DelayAmount", withXMod},
                                    {"DelayTimeL", withXMod},
                                    {"DelayTimeR", withXMod},
                                    {"DelayFeedback", withXMod}};
} // namespace

namespace LegacyParameterMap
{
// Builds a new map on each call, with the keys running from 0 without gaps. Entries that name no
// parameter of today's layout are included, because they hold their places: "PI_PAN_POS" takes 617
// to 631, and without it "PPCLfoDepth" would land on 617 instead of 632.
Map create()
{
    Map map;
    // The next free position, carried across entries and never reset; each emplace below uses it
    // and then moves it on by one.
    int position = 0;
    for (const auto& entry : legacyOrder)
    {
        const juce::String id{entry.id};
        // The parameter itself comes before its X-mod settings. The first four entries are alone
        // and take 0 to 3, so "VCO1PwmDepth" gets 4.
        map.emplace(position++, id);
        // The settings follow at once, in the order of the suffixes: "VCO1PwmDepthLfoRate" gets 5,
        // "VCO1PwmDepthEnvAmp" 12 and "VCO1PwmDepthEnvVelo" 18, so the next entry,
        // "VCO1FmLfoShape", starts at 19.
        if (entry.modulation == withXMod)
            for (const auto* suffix : legacyXModSuffixes)
                map.emplace(position++, id + suffix);
    }
    // The table's 81 entries, 44 of them with X-mod, give 81 + 44 * 14 = 697. Debug builds notice
    // a changed total this way, but not two entries that swapped places.
    jassert(position == size);
    return map;
}
} // namespace LegacyParameterMap
