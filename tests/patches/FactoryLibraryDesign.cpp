/*
 * Holds the factory sound library as code and turns each design into a patch tree. makeDesigns
 * starts every entry with patch(), chains the builder methods that add macros, keys and settings,
 * and collects the results; factoryLibraryDesigns builds that list once and hands out a reference
 * to it. makeFactoryPatch replays one design on a new ParameterLayoutHost: Init's values first,
 * the design's own over them, then the macro mappings, which need the final values. It then copies
 * metadata, parameters and macro state into an empty patch tree. The keys and the pitched flag
 * stay on the design and do not reach the patch.
 */
#include "patches/FactoryLibraryDesign.h"

#include "TestHelpers.h"
#include "parameters/MacroManager.h"
#include "parameters/MacroTreeIDs.h"
#include "parameters/ParameterIDs.h"
#include "parameters/TK_MacroProcessorParameter.h"
#include "patches/PatchIdentifiers.h"
#include "patches/PatchTrees.h"
#include "processor/ParameterLayoutTestHost.h"

namespace test
{
// Sets the flag that makes makeFactoryPatch write the alpha property. Like the other builder
// methods it returns *this, so calls chain on the temporary that patch() returns. That temporary
// lives to the end of the full statement, long enough for push_back to copy it; a reference bound
// to the chain's result would dangle afterwards.
FactoryPatchDesign& FactoryPatchDesign::markAlpha()
{
    alpha = true;
    return *this;
}

// Stores the three key numbers in the order given, without sorting or checking them; a second call
// replaces the first. Rubber Bass, for example, asks for 28, 40 and 52, an octave between
// neighbours.
FactoryPatchDesign& FactoryPatchDesign::playedAt(int low, int middle, int high)
{
    keys = {low, middle, high};
    return *this;
}

// Turns pitched off for designs without a steady note, such as noise (Wind), a falling pitch
// (Laser Zap) or an inharmonic drone (Ring Drone).
FactoryPatchDesign& FactoryPatchDesign::unpitched()
{
    pitched = false;
    return *this;
}

// Fills one macro slot with a label and its targets. Numbers count from 1 and are not checked
// here: makeFactoryPatch reads slots 1 to 4, and 0 would become -1 and then a huge index. Each
// target pairs a parameter id with a signed amount that is passed on unconverted, so it is not in
// the parameter's own unit: Init's -0.45 on VCFFreq is no frequency.
FactoryPatchDesign& FactoryPatchDesign::macro(int number, const juce::String& label,
                                              std::initializer_list<std::pair<juce::String, float>> targets)
{
    auto& m = macros[static_cast<size_t>(number - 1)];
    m.label = label;
    // assign drops the former targets, so a second call for the same number starts afresh instead
    // of adding to them. It also copies the pairs, because the storage behind an initializer list
    // ends with the calling statement.
    m.amounts.assign(targets.begin(), targets.end());
    return *this;
}

// Takes values in the parameters' own units, such as 220 for VCFFreq; makeFactoryPatch converts
// them. Only departures from initValues need listing, though a repeat does no harm: Rubber Bass
// gives VCO1Amp the 0.2 it already has.
FactoryPatchDesign& FactoryPatchDesign::set(std::initializer_list<std::pair<juce::String, float>> settings)
{
    // Appends, so several calls add up. An id listed twice is applied twice in makeFactoryPatch,
    // and the later value wins.
    values.insert(values.end(), settings.begin(), settings.end());
    return *this;
}

namespace
{
using namespace ParamIDs;

/** The plain voice every design starts from, and the whole of "Init": one sawtooth through the open
    filter, the ADSR on the amplifier, eight voices, no effects. */
std::vector<std::pair<juce::String, float>> initValues()
{
    // KeyboardMode 3 is the polyphonic mode; designs override it with 0 for mono, 1 for legato and
    // 2 for duo. Delay and reverb are switched off here, so a design that uses either must set its
    // State to 1, and a macro on DelayAmount or ReverbMix depends on that too. Parameters left
    // out, such as VCFFreq, keep the value a new ParameterLayoutHost gives them. A change here
    // reaches every design that does not override the value.
    return {
        {KeyboardMode, 3.0f},    {Polyphony, 8.0f},    {VCO1Shape, 1.0f},    {VCO1Amp, 0.2f},
        {VCFEnvModSource, 1.0f}, {VCAModSource, 1.0f}, {VCAModAmount, 1.0f}, {ADSRAttack, 0.005f},
        {ADSRDecay, 0.4f},       {ADSRSustain, 0.7f},  {ADSRRelease, 0.25f}, {ARAttack, 0.005f},
        {ARRelease, 0.25f},      {DelayState, 0.0f},   {DelayAmount, 0.2f},  {DelayTimeL, 0.75f},
        {DelayTimeR, 0.5f},      {ReverbState, 0.0f},
    };
}

// Starts a design with its texts and tags only; sound, keys and macros come from the chained
// calls. types and timbres are comma-separated lists.
FactoryPatchDesign patch(const juce::String& name, const juce::String& collection,
                         const juce::String& category, const juce::String& types, const juce::String& timbres,
                         const juce::String& notes)
{
    FactoryPatchDesign design;
    design.name = name;
    design.collection = collection;
    design.category = category;
    // Splits at commas only, with no quote characters and no trimming. "Mono,Sample & Hold,Noise"
    // gives three tags and keeps the spaces inside "Sample & Hold", while a space after a comma
    // would become part of the next tag.
    design.types = juce::StringArray::fromTokens(types, ",", {});
    design.timbres = juce::StringArray::fromTokens(timbres, ",", {});
    design.notes = notes;
    return design;
}

// clang-format off
std::vector<FactoryPatchDesign> makeDesigns()
{
    // Some codes recur in the entries. FilterType 0 is the four-pole filter, 1 the 7130 and 2 the
    // two-pole. VCO shape 1 is a sawtooth, 0 a square or pulse. NoiseRingMod 0 selects the ring
    // modulator and 1 the noise, so NoiseAmp is the level of whichever is chosen; NoiseType 0 is
    // pink and 1 white. Quoted ids belong to the X-mod LFOs and envelopes; as they are plain
    // strings, a typo in one shows only when makeFactoryPatch looks it up.
    std::vector<FactoryPatchDesign> d;

    //==== Init =====================================================================================
    d.push_back(patch("Init", "Init", "Init", "Poly", "Plain",
                      "One sawtooth through the open filter, a plain ADSR, no effects: the starting point.")
        .macro(1, "Darken", {{VCFFreq, -0.45f}})
        .macro(2, "Resonance", {{VCFResonance, 0.6f}})
        .macro(3, "Attack", {{ADSRAttack, 0.6f}})
        .macro(4, "Release", {{ADSRRelease, 0.5f}}));

    //==== Factory: the everyday sounds ================================================================
    d.push_back(patch("Rubber Bass", "Factory", "Bass", "Mono,Glide", "Warm,Punchy",
                      "Sawtooth and square sub through the four-pole filter, plucked by the ADSR, with a short "
                      "glide between held notes.")
        .markAlpha().playedAt(28, 40, 52)
        .macro(1, "Cutoff", {{VCFFreq, 0.2f}})
        .macro(2, "Resonance", {{VCFResonance, 0.5f}})
        .macro(3, "Glide", {{Portamento, 0.35f}})
        .macro(4, "Decay", {{ADSRDecay, 0.25f}, {ADSRRelease, 0.15f}})
        .set({{KeyboardMode, 0.0f}, {Portamento, 0.06f},
              {VCO1Amp, 0.2f}, {SubOscShape, 0.0f}, {SubOscAmp, 0.16f},
              {FilterType, 0.0f}, {VCFFreq, 220.0f}, {VCFResonance, 0.25f}, {VCFEnvModDepth, 0.35f},
              {KeyboardTrackSwitch, 1.0f}, {KbrdTrack, 0.5f}, {VCFVelocity, 0.2f},
              {ADSRDecay, 0.35f}, {ADSRSustain, 0.45f}, {ADSRRelease, 0.12f}}));

    // VCO1Amp is 0, yet VCO 1 still matters: as sync master it restarts VCO 2's cycle and so sets
    // the pitch that is heard. Sweeping VCO 2 with the ADSR therefore changes the overtones and
    // not the note. With VCOSync off, the same sweep would be a plain pitch glide.
    d.push_back(patch("Sync Growl", "Factory", "Bass", "Mono,Legato,Osc Sync", "Aggressive,Bright",
                      "VCO 2 hard-synced to VCO 1, its pitch swept by the ADSR, through the distortion. Legato: "
                      "notes played together slide without a new attack.")
        .playedAt(31, 43, 55)
        .macro(1, "Sync Sweep", {{VCO2FmEnvDepth, 0.3f}})
        .macro(2, "Drive", {{DistGain, 0.35f}})
        .macro(3, "Cutoff", {{VCFFreq, 0.2f}})
        .macro(4, "Glide", {{Portamento, 0.3f}})
        .set({{KeyboardMode, 1.0f}, {Portamento, 0.03f},
              {VCO1Amp, 0.0f}, {VCOSync, 1.0f}, {VCO2Shape, 1.0f}, {VCO2Amp, 0.2f}, {VCO2FreqCoarse, 7.0f},
              {VCO2FmEnvDepth, 0.25f}, {SubOscShape, 0.0f}, {SubOscAmp, 0.1f},
              {FilterType, 1.0f}, {VCFFreq, 900.0f}, {VCFResonance, 0.2f}, {VCFEnvModDepth, 0.2f},
              {ADSRDecay, 0.6f}, {ADSRSustain, 0.5f}, {ADSRRelease, 0.15f},
              {DistState, 1.0f}, {DistGain, 0.35f}, {DistTone, 0.35f}}));

    // The sub at 0.22 is almost twice as strong as VCO 1 at 0.12, and the cutoff of 260 with a
    // small envelope depth keeps the upper harmonics down. KeyboardTrackSwitch and KbrdTrack
    // belong together: the first turns tracking on, the second sets how far the cutoff follows the
    // key.
    d.push_back(patch("Sub Floor", "Factory", "Bass", "Mono", "Dark,Deep",
                      "The sub-oscillator an octave down with a soft square through the two-pole filter: "
                      "weight without buzz.")
        .playedAt(28, 40, 52)
        .macro(1, "Body", {{SubOscAmp, 0.2f}})
        .macro(2, "Cutoff", {{VCFFreq, 0.2f}})
        .macro(3, "Punch", {{VCFEnvModDepth, 0.3f}})
        .macro(4, "Release", {{ADSRRelease, 0.3f}})
        .set({{KeyboardMode, 0.0f}, {VCO1Shape, 0.0f}, {VCO1Amp, 0.12f},
              {SubOscShape, 0.0f}, {SubOscAmp, 0.22f},
              {FilterType, 2.0f}, {VCFFreq, 260.0f}, {VCFResonance, 0.1f}, {VCFEnvModDepth, 0.12f},
              {KeyboardTrackSwitch, 1.0f}, {KbrdTrack, 0.6f},
              {ADSRDecay, 0.8f}, {ADSRSustain, 0.75f}, {ADSRRelease, 0.1f}}));

    // The cutoff starts at only 180 and two depths open it: VCFEnvModDepth for the envelope itself
    // and VCFEnvModVelocity for how hard the key is struck. With DelayTimeSync 1 the echo times
    // count in beats, so 0.75 on both sides is a dotted eighth, three sixteenths.
    d.push_back(patch("Acid Line", "Factory", "Bass", "Mono,Resonant", "Squelchy,Bright",
                      "A sawtooth into the resonant 7130 filter, opened hard by the envelope and by the velocity, "
                      "with an echo in time with the song.")
        .markAlpha().playedAt(33, 45, 57)
        .macro(1, "Cutoff", {{VCFFreq, 0.25f}})
        .macro(2, "Resonance", {{VCFResonance, 0.25f}})
        .macro(3, "Env Mod", {{VCFEnvModDepth, 0.3f}})
        .macro(4, "Echo", {{DelayAmount, 0.3f}})
        .set({{KeyboardMode, 0.0f}, {Portamento, 0.04f}, {VCO1Amp, 0.22f},
              {FilterType, 1.0f}, {VCFFreq, 180.0f}, {VCFResonance, 0.7f}, {VCFEnvModDepth, 0.45f},
              {VCFEnvModVelocity, 0.4f}, {KeyboardTrackSwitch, 1.0f}, {KbrdTrack, 0.3f},
              {ADSRDecay, 0.25f}, {ADSRSustain, 0.3f}, {ADSRRelease, 0.08f},
              {DelayState, 1.0f}, {DelayTimeSync, 1.0f}, {DelayTimeL, 0.75f}, {DelayTimeR, 0.75f},
              {DelayAmount, 0.15f}, {DelayFeedback, 0.35f}}));

    // VCO2FmLfoShape 0 feeds VCO 2's modulation from the sample-and-hold mixer, where SHSource1
    // and SHLevel1 bring in VCO 1; the vibrato designs use shape 1 for the LFO. VCO1Amp is 0
    // because VCO 1 serves as modulator and is not meant to be heard. The X-mod envelope adds its
    // 0.12 to the steady depth of 0.03 and then dies away. Changing SHLevel1 or the steady depth
    // also changes the offset, so VCO2FreqFine has to follow.
    d.push_back(patch("FM Pluck Bass", "Factory", "Bass", "Poly,FM", "Metallic,Punchy",
                      "VCO 1 frequency-modulates VCO 2 at audio rate through the sample-and-hold mixer; the "
                      "modulation depth dies away with its own envelope, leaving a round tone.")
        .playedAt(31, 43, 55)
        .macro(1, "FM Amount", {{VCO2FmLfoDepth, 0.15f}})
        .macro(2, "Cutoff", {{VCFFreq, 0.2f}})
        .macro(3, "Decay", {{ADSRDecay, 0.2f}})
        .macro(4, "Sub", {{SubOscAmp, 0.2f}})
        // The sample-and-hold mix carries half its input level as an offset, which raises VCO 2 by a few
        // cents through the FM depth; its fine tuning takes them back.
        .set({{Polyphony, 6.0f}, {VCO1Shape, 0.0f}, {VCO1Amp, 0.0f},
              {VCO2Shape, 1.0f}, {VCO2Amp, 0.2f}, {VCO2FreqFine, -0.085f}, {VCO2FmLfoShape, 0.0f}, {VCO2FmLfoDepth, 0.03f},
              {"VCO2FmLfoDepthEnvAmp", 0.12f}, {"VCO2FmLfoDepthEnvDecay", 0.5f},
              {SHSource1, 1.0f}, {SHLevel1, 0.3f},
              {SubOscShape, 0.0f}, {SubOscAmp, 0.1f},
              {FilterType, 0.0f}, {VCFFreq, 700.0f}, {VCFEnvModDepth, 0.2f},
              {ADSRDecay, 0.5f}, {ADSRSustain, 0.35f}, {ADSRRelease, 0.15f}}));

    // The fine tunings of -0.05 and 0.05 lie evenly about the note, so the pair beats without
    // pulling the pitch to one side. Each VCO has its own vibrato depth, which is why macro 2
    // names both. On VCO 1 an X-mod envelope with an attack of 2 adds vibrato while the note is
    // held, and its sustain level of 1 keeps it there.
    d.push_back(patch("Solo Saw Lead", "Factory", "Lead", "Mono,Legato,Glide", "Bright,Warm",
                      "Two sawtooths a few cents apart, legato glide, a vibrato that fades in on held notes and an "
                      "echo in time with the song.")
        .markAlpha().playedAt(48, 64, 79)
        .macro(1, "Brightness", {{VCFFreq, 0.2f}})
        .macro(2, "Vibrato", {{VCO1FmLfoDepth, 0.04f}, {VCO2FmLfoDepth, 0.04f}})
        .macro(3, "Glide", {{Portamento, 0.3f}})
        .macro(4, "Echo", {{DelayAmount, 0.3f}})
        .set({{KeyboardMode, 1.0f}, {Portamento, 0.08f},
              {VCO1Amp, 0.15f}, {VCO1FreqFine, -0.05f}, {VCO1FmLfoShape, 1.0f}, {VCO1FmLfoDepth, 0.01f},
              {VCO2Shape, 1.0f}, {VCO2Amp, 0.15f}, {VCO2FreqFine, 0.05f}, {VCO2FmLfoShape, 1.0f},
              {VCO2FmLfoDepth, 0.01f}, {LFOFreq, 5.5f},
              {"VCO1FmLfoDepthEnvAmp", 0.01f}, {"VCO1FmLfoDepthEnvAttack", 2.0f},
              {"VCO1FmLfoDepthEnvSusTime", 2000.0f}, {"VCO1FmLfoDepthEnvSusLvl", 1.0f},
              {FilterType, 0.0f}, {VCFFreq, 2500.0f}, {VCFResonance, 0.15f}, {VCFEnvModDepth, 0.1f},
              {KeyboardTrackSwitch, 1.0f}, {KbrdTrack, 0.5f},
              {ADSRAttack, 0.01f}, {ADSRSustain, 0.8f}, {ADSRRelease, 0.2f},
              {DelayState, 1.0f}, {DelayTimeSync, 1.0f}, {DelayTimeL, 0.75f}, {DelayTimeR, 0.5f},
              {DelayAmount, 0.14f}, {DelayFeedback, 0.3f},
              {ReverbState, 1.0f}, {ReverbMix, 0.1f}, {ReverbDecay, 0.35f}}));

    // VCO1Amp 0.05 leaves only a trace of the sync master in the mix. Because of the sync, moving
    // VCO 2's coarse tuning around 12 semitones gives moving overtones, not vibrato. X-mod LFO
    // rates count in beats per cycle, so a larger number is slower: 4 is one sweep in four beats.
    // The Cutoff macro is negative, as it closes a filter that starts at 5000.
    d.push_back(patch("Sync Scream", "Factory", "Lead", "Mono,Osc Sync", "Aggressive,Bright",
                      "A synced VCO 2 whose coarse tuning is swept by its own slow LFO, so the overtones sing up "
                      "and down, driven into the distortion.")
        .playedAt(48, 64, 76)
        .macro(1, "Sweep Depth", {{VCO2FreqCoarse, 0.08f}})
        .macro(2, "Drive", {{DistGain, 0.3f}})
        .macro(3, "Tone", {{DistTone, 0.3f}})
        .macro(4, "Cutoff", {{VCFFreq, -0.2f}})
        .set({{KeyboardMode, 0.0f}, {VCO1Amp, 0.05f}, {VCOSync, 1.0f},
              {VCO2Shape, 1.0f}, {VCO2Amp, 0.18f}, {VCO2FreqCoarse, 12.0f},
              {"VCO2FreqCoarseLfoDepth", 0.12f}, {"VCO2FreqCoarseLfoRate", 4.0f}, {"VCO2FreqCoarseLfoShape", 1.0f},
              {FilterType, 0.0f}, {VCFFreq, 5000.0f}, {VCFResonance, 0.1f},
              {ADSRSustain, 0.8f}, {ADSRRelease, 0.2f},
              {DistState, 1.0f}, {DistGain, 0.4f}, {DistTone, 0.4f},
              {ReverbState, 1.0f}, {ReverbMix, 0.08f}}));

    // VCO1PwmSource 1 lets the LFO move the width around 0.25. The same LFO is ready for vibrato
    // through VCO1FmLfoShape 1, but set() gives that no depth; macro 4 supplies it. LFOFreq sets
    // the speed of both movements, so a change for one alters the other.
    d.push_back(patch("Square Whistle", "Factory", "Lead", "Mono,PWM", "Hollow,Soft",
                      "A narrow pulse whose width the LFO moves, through the gentle two-pole filter.")
        .playedAt(55, 67, 84)
        .macro(1, "PWM", {{VCO1PwmDepth, 0.4f}})
        .macro(2, "Width", {{VCO1PulseWidth, 0.3f}})
        .macro(3, "Cutoff", {{VCFFreq, 0.15f}})
        .macro(4, "Vibrato", {{VCO1FmLfoDepth, 0.04f}})
        .set({{KeyboardMode, 0.0f}, {Portamento, 0.02f},
              {VCO1Shape, 0.0f}, {VCO1Amp, 0.25f}, {VCO1PulseWidth, 0.25f},
              {VCO1PwmSource, 1.0f}, {VCO1PwmDepth, 0.5f}, {VCO1FmLfoShape, 1.0f}, {LFOFreq, 4.0f},
              {FilterType, 2.0f}, {VCFFreq, 3000.0f}, {VCFResonance, 0.1f},
              {ADSRAttack, 0.03f}, {ADSRSustain, 0.85f}, {ADSRRelease, 0.2f},
              {ReverbState, 1.0f}, {ReverbMix, 0.12f}}));

    // VCO2FreqCoarse 7 puts a square seven semitones, a fifth, above each voice's sawtooth.
    // Holding 60 and 64 therefore sounds 60 with 67 and 64 with 71. Macro 1 works on VCO2Amp, so
    // it makes the fifth louder and leaves the interval alone.
    d.push_back(patch("Duo Fifths", "Factory", "Lead", "Duo,Detuned", "Bright,Thick",
                      "Duo mode: two held keys each get a voice, so a line can carry its own harmony. Each voice "
                      "is a sawtooth and a square a fifth above.")
        .playedAt(48, 60, 72)
        .macro(1, "Fifth", {{VCO2Amp, 0.2f}})
        .macro(2, "Cutoff", {{VCFFreq, 0.2f}})
        .macro(3, "Glide", {{Portamento, 0.3f}})
        .macro(4, "Space", {{ReverbMix, 0.25f}})
        .set({{KeyboardMode, 2.0f}, {Portamento, 0.05f},
              {VCO1Amp, 0.16f}, {VCO2Shape, 0.0f}, {VCO2Amp, 0.1f}, {VCO2FreqCoarse, 7.0f},
              {FilterType, 0.0f}, {VCFFreq, 1800.0f}, {VCFResonance, 0.2f}, {VCFEnvModDepth, 0.15f},
              {ADSRSustain, 0.75f},
              {ReverbState, 1.0f}, {ReverbMix, 0.12f}}));

    // NoiseRingMod is 0, so NoiseAmp and macro 1 set the ring modulator's level, not noise. With
    // VCO 2 twelve semitones up, the fundamentals run at f and 2f, and their product lies at the
    // difference and the sum, f and 3f. Both are harmonics of the note, so the metallic edge stays
    // in tune.
    d.push_back(patch("Ring Lead", "Factory", "Lead", "Legato,Ring Mod", "Metallic,Bright",
                      "The ring modulator multiplies the two pulse waves an octave apart under a plain sawtooth: a "
                      "bright, bell-edged lead.")
        .playedAt(48, 64, 79)
        .macro(1, "Ring", {{NoiseAmp, 0.2f}})
        .macro(2, "Cutoff", {{VCFFreq, 0.15f}})
        .macro(3, "Glide", {{Portamento, 0.3f}})
        .macro(4, "Echo", {{DelayAmount, 0.3f}})
        .set({{KeyboardMode, 1.0f}, {Portamento, 0.04f},
              {VCO1Amp, 0.14f}, {VCO2FreqCoarse, 12.0f}, {NoiseRingMod, 0.0f}, {NoiseAmp, 0.12f},
              {FilterType, 1.0f}, {VCFFreq, 3500.0f}, {VCFResonance, 0.1f},
              {ADSRSustain, 0.8f}, {ADSRRelease, 0.2f},
              {DelayState, 1.0f}, {DelayTimeSync, 1.0f}, {DelayTimeL, 0.5f}, {DelayTimeR, 0.75f},
              {DelayAmount, 0.12f}, {DelayFeedback, 0.3f}, {DelayPPMode, 1.0f}}));

    // The main LFO at 0.7 moves both widths, and an X-mod LFO with a rate of 6 moves VCO 2's as
    // well, so the two pulses do not simply repeat in step. Macro 1 maps both PWM depths, since a
    // single target would leave the other pulse as it was.
    d.push_back(patch("PWM Pad", "Factory", "Pad", "Poly,PWM", "Warm,Lush",
                      "Two pulse waves whose widths two LFOs move, a slow attack and a wide room.")
        .markAlpha().playedAt(40, 60, 76)
        .macro(1, "PWM Depth", {{VCO1PwmDepth, 0.4f}, {VCO2PwmDepth, 0.4f}})
        .macro(2, "Cutoff", {{VCFFreq, 0.15f}})
        .macro(3, "Attack", {{ADSRAttack, 0.2f}})
        .macro(4, "Space", {{ReverbMix, 0.2f}})
        .set({{VCO1Shape, 0.0f}, {VCO1Amp, 0.1f}, {VCO1PulseWidth, 0.1f}, {VCO1PwmSource, 1.0f}, {VCO1PwmDepth, 0.5f},
              {VCO2Shape, 0.0f}, {VCO2Amp, 0.1f}, {VCO2FreqFine, 0.06f}, {VCO2PulseWidth, 0.15f},
              {VCO2PwmSource, 1.0f}, {VCO2PwmDepth, 0.4f}, {LFOFreq, 0.7f},
              {"VCO2PulseWidthLfoDepth", 0.2f}, {"VCO2PulseWidthLfoRate", 6.0f},
              {FilterType, 0.0f}, {VCFFreq, 2200.0f}, {VCFResonance, 0.1f},
              {ADSRAttack, 0.6f}, {ADSRDecay, 1.0f}, {ADSRSustain, 0.8f}, {ADSRRelease, 1.0f},
              {PanSpread, 0.4f},
              {ReverbState, 1.0f}, {ReverbMix, 0.25f}, {ReverbSize, 1.2f}, {ReverbDecay, 0.4f}}));

    // The X-mod rates 8 and 13 share no common factor, so cutoff and resonance return to the same
    // joint position only after 8 x 13 = 104 beats; with 8 and 16 it would be 16. Macro 1 widens
    // the swing of the cutoff, while macro 2 moves the point it swings around.
    d.push_back(patch("Evolving Sweep", "Factory", "Pad", "Poly,Filter Sweep", "Evolving,Dark",
                      "Detuned sawtooths under the 7130 filter, whose cutoff a slow X-mod LFO opens and closes "
                      "over eight beats while its resonance drifts with another.")
        .playedAt(40, 60, 76)
        .macro(1, "Sweep Depth", {{"VCFFreqLfoDepth", 0.15f}})
        .macro(2, "Cutoff", {{VCFFreq, 0.15f}})
        .macro(3, "Resonance", {{VCFResonance, 0.3f}})
        .macro(4, "Space", {{ReverbMix, 0.2f}})
        .set({{VCO1Amp, 0.12f}, {VCO1FreqFine, -0.08f}, {VCO2Shape, 1.0f}, {VCO2Amp, 0.12f}, {VCO2FreqFine, 0.08f},
              {FilterType, 1.0f}, {VCFFreq, 700.0f}, {VCFResonance, 0.35f},
              {"VCFFreqLfoDepth", 0.2f}, {"VCFFreqLfoRate", 8.0f}, {"VCFFreqLfoShape", 1.0f},
              {"VCFResonanceLfoDepth", 0.2f}, {"VCFResonanceLfoRate", 13.0f},
              {ADSRAttack, 1.2f}, {ADSRDecay, 2.0f}, {ADSRSustain, 0.8f}, {ADSRRelease, 1.5f},
              {PanSpread, 0.5f}, {Vintage, 0.3f},
              {ReverbState, 1.0f}, {ReverbMix, 0.25f}, {ReverbSize, 1.3f}, {ReverbDecay, 0.4f}}));

    // HPFCutoff 200 and VCFFreq 1600 leave a band between them: macro 3 narrows it from below,
    // macro 2 widens it at the top. VCO 2 is 12 semitones up plus a fine tuning of 0.05, so the
    // octave is slightly off and beats slowly.
    d.push_back(patch("Breath Choir", "Factory", "Pad", "Poly,Noise", "Airy,Soft",
                      "A soft sawtooth with pink noise breathing through the high-pass filter: a distant choir.")
        .playedAt(48, 60, 76)
        .macro(1, "Breath", {{NoiseAmp, 0.2f}})
        .macro(2, "Cutoff", {{VCFFreq, 0.15f}})
        .macro(3, "Thin", {{HPFCutoff, 0.25f}})
        .macro(4, "Space", {{ReverbMix, 0.2f}})
        .set({{VCO1Amp, 0.12f}, {VCO2Shape, 1.0f}, {VCO2Amp, 0.08f}, {VCO2FreqCoarse, 12.0f}, {VCO2FreqFine, 0.05f},
              {NoiseRingMod, 1.0f}, {NoiseType, 0.0f}, {NoiseAmp, 0.1f},
              {FilterType, 2.0f}, {VCFFreq, 1600.0f}, {VCFResonance, 0.3f}, {HPFCutoff, 200.0f},
              {ADSRAttack, 0.8f}, {ADSRSustain, 0.85f}, {ADSRRelease, 1.2f},
              {PanSpread, 0.3f},
              {ReverbState, 1.0f}, {ReverbMix, 0.3f}, {ReverbSize, 1.3f}, {ReverbDecay, 0.4f}}));

    // The Chorus macro works on pitch and uses no effect: VCO 2 is tuned 0.04 away from VCO 1, an
    // X-mod LFO with a rate of 3 moves that detuning, and the macro deepens the movement.
    // VCFVelocity and VCAVelocity together make a harder key both brighter and louder.
    d.push_back(patch("Poly Keys", "Factory", "Keys", "Poly,PWM", "Warm,Vintage",
                      "A pulse and a sawtooth with a decaying filter: the all-round polyphonic keyboard.")
        .playedAt(36, 60, 84)
        .macro(1, "Brightness", {{VCFFreq, 0.2f}})
        .macro(2, "Decay", {{ADSRDecay, 0.2f}})
        .macro(3, "PWM", {{VCO1PwmDepth, 0.5f}})
        .macro(4, "Chorus", {{"VCO2FreqFineLfoDepth", 0.15f}})
        .set({{VCO1Shape, 0.0f}, {VCO1Amp, 0.07f}, {VCO1PulseWidth, 0.15f}, {VCO1PwmSource, 1.0f}, {VCO1PwmDepth, 0.2f},
              {VCO2Shape, 1.0f}, {VCO2Amp, 0.06f}, {VCO2FreqFine, 0.04f}, {LFOFreq, 1.5f},
              {"VCO2FreqFineLfoDepth", 0.05f}, {"VCO2FreqFineLfoRate", 3.0f},
              {FilterType, 0.0f}, {VCFFreq, 1200.0f}, {VCFEnvModDepth, 0.25f}, {KeyboardTrackSwitch, 1.0f},
              {KbrdTrack, 0.5f}, {VCFVelocity, 0.2f}, {VCAVelocity, 0.3f},
              {ADSRDecay, 1.5f}, {ADSRSustain, 0.4f}, {ADSRRelease, 0.35f},
              {Vintage, 0.25f}, {PanSpread, 0.3f},
              {ReverbState, 1.0f}, {ReverbMix, 0.15f}}));

    // VCO2FreqFine cancels the same mixer offset as in FM Pluck Bass, and scales with it. Half of
    // SHLevel1 times the FM depth is 0.175 x 0.02 = 0.0035 here and 0.15 x 0.03 = 0.0045 there, a
    // ratio of 0.78; the tunings -0.065 and -0.085 have a ratio of 0.76. The tremolo gets only its
    // rate from set(); macro 3 supplies the depth.
    d.push_back(patch("FM Electric Piano", "Factory", "Keys", "Poly,FM", "Bell,Soft",
                      "VCO 1 modulates VCO 2 at audio rate an octave up; an X-mod envelope lets the FM fade, so "
                      "each note starts with a tine and settles into a round tone.")
        .markAlpha().playedAt(40, 60, 84)
        .macro(1, "Tine", {{VCO2FmLfoDepth, 0.1f}})
        .macro(2, "Decay", {{ADSRDecay, 0.2f}})
        .macro(3, "Tremolo", {{"VCAModAmountLfoDepth", 0.1f}})
        .macro(4, "Space", {{ReverbMix, 0.2f}})
        .set({{VCO1Shape, 0.0f}, {VCO1Amp, 0.0f},
              {VCO2Shape, 1.0f}, {VCO2Amp, 0.1f}, {VCO2FreqFine, -0.065f}, {VCO2FmLfoShape, 0.0f}, {VCO2FmLfoDepth, 0.02f},
              {"VCO2FmLfoDepthEnvAmp", 0.1f}, {"VCO2FmLfoDepthEnvDecay", 1.0f},
              {SHSource1, 0.0f}, {SHLevel1, 0.35f}, {SubOscShape, 0.0f}, {SubOscAmp, 0.035f},
              {FilterType, 2.0f}, {VCFFreq, 3000.0f}, {KeyboardTrackSwitch, 1.0f}, {KbrdTrack, 0.5f},
              {VCAVelocity, 0.4f},
              {ADSRDecay, 2.5f}, {ADSRSustain, 0.15f}, {ADSRRelease, 0.4f},
              {"VCAModAmountLfoRate", 0.5f},
              {PanSpread, 0.3f},
              {ReverbState, 1.0f}, {ReverbMix, 0.14f}}));

    // One narrow pulse carries the sound, and at 0.32 it has the highest VCO 1 level in the
    // library, while the high-pass filter at 180 takes out its low end. KbrdTrack 0.7 moves the
    // cutoff with the key, so the bite stays similar from key 40 to key 79.
    d.push_back(patch("Clav Pulse", "Factory", "Keys", "Poly,PWM", "Bright,Funky",
                      "A narrow pulse through the two-pole filter with a fast decay and the high-pass filter "
                      "taking out the body: a clavinet-like bite.")
        .playedAt(40, 60, 79)
        .macro(1, "Width", {{VCO1PulseWidth, 0.3f}})
        .macro(2, "Cutoff", {{VCFFreq, 0.2f}})
        .macro(3, "Decay", {{ADSRDecay, 0.3f}})
        .macro(4, "Thin", {{HPFCutoff, 0.2f}})
        .set({{VCO1Shape, 0.0f}, {VCO1Amp, 0.32f}, {VCO1PulseWidth, 0.35f},
              {VCO1PwmSource, 0.0f}, {VCO1PwmDepth, 0.15f},
              {FilterType, 2.0f}, {VCFFreq, 900.0f}, {VCFResonance, 0.35f}, {VCFEnvModDepth, 0.35f},
              {KeyboardTrackSwitch, 1.0f}, {KbrdTrack, 0.7f}, {HPFCutoff, 180.0f},
              {ADSRDecay, 0.7f}, {ADSRSustain, 0.3f}, {ADSRRelease, 0.1f}}));

    // VCO2FreqCoarse 19 is an octave and a fifth, a frequency ratio of about 3. The ring modulator
    // turns fundamentals at f and 3f into roughly 2f and 4f, close to harmonics of the note, so
    // the bell still has a clear pitch. ADSRSustain 0.05 lets a held note fade almost to nothing.
    d.push_back(patch("Bell Ring", "Factory", "Keys", "Poly,Ring Mod", "Bell,Metallic",
                      "The ring modulator on two pulses a twelfth apart over a soft sawtooth, with a long decay.")
        .playedAt(48, 72, 84)
        .macro(1, "Ring", {{NoiseAmp, 0.2f}})
        .macro(2, "Decay", {{ADSRDecay, 0.2f}})
        .macro(3, "Cutoff", {{VCFFreq, 0.15f}})
        .macro(4, "Space", {{ReverbMix, 0.25f}})
        .set({{VCO1Amp, 0.1f}, {VCO2FreqCoarse, 19.0f}, {NoiseRingMod, 0.0f}, {NoiseAmp, 0.12f},
              {FilterType, 0.0f}, {VCFFreq, 5000.0f}, {KeyboardTrackSwitch, 1.0f}, {KbrdTrack, 0.5f},
              {ADSRDecay, 2.0f}, {ADSRSustain, 0.05f}, {ADSRRelease, 0.6f},
              {ReverbState, 1.0f}, {ReverbMix, 0.2f}, {ReverbDecay, 0.45f}}));

    // Filter and amplifier both follow the ADSR, through the VCFEnvModSource and VCAModSource of 1
    // that come from initValues. Macro 2, which lengthens ADSRAttack, therefore slows loudness and
    // brightness together, and ADSRSustain 0.65 is the level where both settle.
    d.push_back(patch("Brass Section", "Factory", "Brass", "Poly", "Bright,Warm",
                      "Two sawtooths with a filter that swells open on every note and settles: a brass section.")
        .markAlpha().playedAt(43, 60, 79)
        .macro(1, "Brightness", {{VCFFreq, 0.15f}})
        .macro(2, "Swell", {{ADSRAttack, 0.2f}})
        .macro(3, "Bite", {{VCFEnvModDepth, 0.2f}})
        .macro(4, "Space", {{ReverbMix, 0.2f}})
        .set({{VCO1Amp, 0.14f}, {VCO1FreqFine, -0.05f}, {VCO2Shape, 1.0f}, {VCO2Amp, 0.12f}, {VCO2FreqFine, 0.05f},
              {FilterType, 0.0f}, {VCFFreq, 600.0f}, {VCFResonance, 0.1f}, {VCFEnvModDepth, 0.3f},
              {KeyboardTrackSwitch, 1.0f}, {KbrdTrack, 0.4f}, {VCFVelocity, 0.2f},
              {ADSRAttack, 0.08f}, {ADSRDecay, 0.6f}, {ADSRSustain, 0.65f}, {ADSRRelease, 0.3f},
              {Vintage, 0.3f}, {PanSpread, 0.3f},
              {ReverbState, 1.0f}, {ReverbMix, 0.15f}}));

    // The vibrato comes from an X-mod LFO on VCO 1's fine tuning, so its rate of 0.4 counts in
    // beats and follows the tempo; the LfoFadeIn of 2 keeps the start of the note straight. Only
    // VCO 1 moves, against a square that holds its pitch.
    d.push_back(patch("Solo Horn", "Factory", "Brass", "Legato", "Warm,Round",
                      "A sawtooth and a square with a slow filter opening, and an X-mod vibrato on the fine tuning "
                      "that fades in while the note is held.")
        .playedAt(43, 55, 72)
        .macro(1, "Brightness", {{VCFFreq, 0.15f}})
        .macro(2, "Vibrato", {{"VCO1FreqFineLfoDepth", 0.1f}})
        .macro(3, "Glide", {{Portamento, 0.25f}})
        .macro(4, "Space", {{ReverbMix, 0.2f}})
        .set({{KeyboardMode, 1.0f}, {Portamento, 0.05f},
              {VCO1Amp, 0.14f}, {VCO2Shape, 0.0f}, {VCO2Amp, 0.1f},
              {"VCO1FreqFineLfoDepth", 0.08f}, {"VCO1FreqFineLfoRate", 0.4f}, {"VCO1FreqFineLfoFadeIn", 2.0f},
              {FilterType, 0.0f}, {VCFFreq, 450.0f}, {VCFEnvModDepth, 0.25f}, {KeyboardTrackSwitch, 1.0f},
              {KbrdTrack, 0.5f},
              {ADSRAttack, 0.12f}, {ADSRDecay, 0.8f}, {ADSRSustain, 0.7f}, {ADSRRelease, 0.3f},
              {ReverbState, 1.0f}, {ReverbMix, 0.18f}}));

    // The two fine-tuning LFOs run at 0.6 and 0.85 beats per cycle. 17 cycles of the first and 12
    // of the second both take 10.2 beats, so the shimmer repeats only after that long. Macro 1
    // deepens both, to keep the VCOs equally restless. Ten voices in place of Init's eight leave
    // more room for the 0.8 release when chords change.
    d.push_back(patch("String Ensemble", "Factory", "Strings", "Poly,Detuned", "Lush,Warm",
                      "Sawtooths whose fine tunings two X-mod LFOs keep moving, for an ensemble shimmer, with a "
                      "slow bow and a large hall.")
        .markAlpha().playedAt(43, 60, 79)
        .macro(1, "Ensemble", {{"VCO1FreqFineLfoDepth", 0.1f}, {"VCO2FreqFineLfoDepth", 0.1f}})
        .macro(2, "Brightness", {{VCFFreq, 0.15f}})
        .macro(3, "Bow", {{ADSRAttack, 0.15f}})
        .macro(4, "Hall", {{ReverbMix, 0.2f}})
        .set({{Polyphony, 10.0f}, {VCO1Amp, 0.11f}, {VCO2Shape, 1.0f}, {VCO2Amp, 0.11f},
              {"VCO1FreqFineLfoDepth", 0.07f}, {"VCO1FreqFineLfoRate", 0.6f},
              {"VCO2FreqFineLfoDepth", 0.07f}, {"VCO2FreqFineLfoRate", 0.85f}, {"VCO2FreqFineLfoShape", 1.0f},
              {FilterType, 2.0f}, {VCFFreq, 2500.0f}, {VCFResonance, 0.1f}, {HPFCutoff, 120.0f},
              {ADSRAttack, 0.45f}, {ADSRDecay, 1.0f}, {ADSRSustain, 0.85f}, {ADSRRelease, 0.8f},
              {PanSpread, 0.6f}, {Vintage, 0.2f},
              {ReverbState, 1.0f}, {ReverbMix, 0.25f}, {ReverbSize, 1.3f}, {ReverbDecay, 0.4f}}));

    // KeyboardMode 1 joins overlapping notes without a new attack. That matters with ADSRAttack at
    // 0.25: in a mode that restarts the envelope, each note of a slurred line would swell anew.
    d.push_back(patch("Cello Legato", "Factory", "Strings", "Legato", "Dark,Warm",
                      "A single sawtooth through the two-pole filter, bowed slowly, with a delayed vibrato: a "
                      "solo low string.")
        .playedAt(36, 48, 60)
        .macro(1, "Brightness", {{VCFFreq, 0.15f}})
        .macro(2, "Vibrato", {{VCO1FmLfoDepth, 0.03f}})
        .macro(3, "Bow", {{ADSRAttack, 0.2f}})
        .macro(4, "Glide", {{Portamento, 0.25f}})
        .set({{KeyboardMode, 1.0f}, {Portamento, 0.06f}, {VCO1Amp, 0.2f},
              {VCO1FmLfoShape, 1.0f}, {VCO1FmLfoDepth, 0.012f}, {LFOFreq, 5.0f},
              {FilterType, 2.0f}, {VCFFreq, 900.0f}, {VCFResonance, 0.15f}, {KeyboardTrackSwitch, 1.0f},
              {KbrdTrack, 0.6f},
              {ADSRAttack, 0.25f}, {ADSRSustain, 0.9f}, {ADSRRelease, 0.4f},
              {ReverbState, 1.0f}, {ReverbMix, 0.15f}}));

    // ADSRSustain 0 makes this a pluck: the note dies within its decay even while the key is held,
    // and the release counts only for a key let go earlier. The left echo at 0.75 beat is a dotted
    // eighth, and the right at 0.375 is half of it, a dotted sixteenth.
    d.push_back(patch("Pluck Echo", "Factory", "Pluck", "Poly", "Bright,Short",
                      "A short sawtooth pluck with a dotted echo in time with the song.")
        .markAlpha().playedAt(48, 64, 84)
        .macro(1, "Cutoff", {{VCFFreq, 0.2f}})
        .macro(2, "Decay", {{ADSRDecay, 0.25f}})
        .macro(3, "Echo", {{DelayAmount, 0.25f}})
        .macro(4, "Feedback", {{DelayFeedback, 0.3f}})
        .set({{VCO1Amp, 0.24f}, {VCO2Shape, 0.0f}, {VCO2Amp, 0.1f}, {VCO2FreqCoarse, 12.0f},
              {FilterType, 0.0f}, {VCFFreq, 500.0f}, {VCFResonance, 0.2f}, {VCFEnvModDepth, 0.4f},
              {KeyboardTrackSwitch, 1.0f}, {KbrdTrack, 0.6f},
              {ADSRDecay, 1.0f}, {ADSRSustain, 0.0f}, {ADSRRelease, 0.3f},
              {DelayState, 1.0f}, {DelayTimeSync, 1.0f}, {DelayTimeL, 0.75f}, {DelayTimeR, 0.375f},
              {DelayAmount, 0.2f}, {DelayFeedback, 0.4f}, {DelayPPMode, 1.0f},
              {ReverbState, 1.0f}, {ReverbMix, 0.1f}}));

    // Noise enters the sample-and-hold through SHSource2, SHTriggerSource 1 takes a new sample at
    // each LFO beat, and VCFLfoModSource 1 sends the held value to the cutoff. SHLevel2 and
    // VCFLfoModDepth both scale how far the cutoff jumps; macro 1 raises the second. Macro 4 adds
    // lag to the sampled value, so the steps turn into slides.
    d.push_back(patch("Random Bleeps", "Factory", "Sequence", "Poly,Sample & Hold", "Bright,Rhythmic",
                      "The sample-and-hold takes noise at every LFO beat and sets the resonant filter to it: a "
                      "held note plays a random filter sequence in time.")
        .playedAt(48, 60, 72)
        .macro(1, "Randomness", {{VCFLfoModDepth, 0.2f}})
        .macro(2, "Rate", {{LFOFreq, 0.2f}})
        .macro(3, "Resonance", {{VCFResonance, 0.25f}})
        .macro(4, "Glide", {{SHOutputLag, 0.3f}})
        .set({{VCO1Amp, 0.18f}, {VCO2Shape, 0.0f}, {VCO2Amp, 0.08f},
              {SHSource2, 1.0f}, {SHLevel2, 0.6f}, {SHTriggerSource, 1.0f}, {LFOFreq, 8.0f}, {LFOSync, 1.0f},
              {VCFLfoModSource, 1.0f}, {VCFLfoModDepth, 0.45f},
              {FilterType, 1.0f}, {VCFFreq, 1200.0f}, {VCFResonance, 0.55f},
              {ADSRSustain, 0.8f}, {ADSRRelease, 0.2f},
              {DelayState, 1.0f}, {DelayTimeSync, 1.0f}, {DelayTimeL, 0.5f}, {DelayTimeR, 0.75f},
              {DelayAmount, 0.12f}, {DelayFeedback, 0.3f}}));

    // VCO1Amp 0 has to be set, as the sawtooth from initValues would otherwise sound under the
    // noise. The X-mod rates 6 and 9 bring cutoff and resonance back to the same joint position
    // every 18 beats. Resonance 0.5 gives the noise a hint of pitch, which macro 3 sharpens to a
    // whistle.
    d.push_back(patch("Wind", "Factory", "Noise", "Poly,Noise", "Airy,Evolving",
                      "Pink noise through the two-pole filter, whose cutoff and resonance two slow X-mod LFOs "
                      "keep moving: gusts of wind.")
        .unpitched().playedAt(48, 60, 72)
        .macro(1, "Gusts", {{"VCFFreqLfoDepth", 0.15f}})
        .macro(2, "Cutoff", {{VCFFreq, 0.15f}})
        .macro(3, "Whistle", {{VCFResonance, 0.25f}})
        .macro(4, "Space", {{ReverbMix, 0.2f}})
        .set({{VCO1Amp, 0.0f}, {NoiseRingMod, 1.0f}, {NoiseType, 0.0f}, {NoiseAmp, 0.5f},
              {FilterType, 2.0f}, {VCFFreq, 700.0f}, {VCFResonance, 0.5f},
              {"VCFFreqLfoDepth", 0.2f}, {"VCFFreqLfoRate", 6.0f}, {"VCFFreqLfoShape", 8.0f},
              {"VCFResonanceLfoDepth", 0.2f}, {"VCFResonanceLfoRate", 9.0f},
              {ADSRAttack, 0.8f}, {ADSRSustain, 0.9f}, {ADSRRelease, 1.5f},
              {ReverbState, 1.0f}, {ReverbMix, 0.25f}, {ReverbSize, 1.3f}, {ReverbDecay, 0.4f}}));

    // The X-mod envelope starts the note high and its decay brings VCO 1 back to the key played.
    // Three octaves for an amount of 0.72 work out at 0.24 an octave, the amount that Tom Drum and
    // Riser use. The filter starts almost open at 6000, so its macro closes it.
    d.push_back(patch("Laser Zap", "Factory", "FX", "Mono", "Bright,Short",
                      "An X-mod envelope drops VCO 1's coarse tuning by three octaves in a blink: a zap.")
        .unpitched().playedAt(48, 60, 72)
        .macro(1, "Sweep", {{"VCO1FreqCoarseEnvAmp", 0.2f}})
        .macro(2, "Speed", {{"VCO1FreqCoarseEnvDecay", 0.2f}})
        .macro(3, "Cutoff", {{VCFFreq, -0.2f}})
        .macro(4, "Echo", {{DelayAmount, 0.3f}})
        .set({{KeyboardMode, 0.0f}, {VCO1Shape, 0.0f}, {VCO1Amp, 0.2f},
              {"VCO1FreqCoarseEnvAmp", 0.72f}, {"VCO1FreqCoarseEnvDecay", 0.3f},
              {FilterType, 1.0f}, {VCFFreq, 6000.0f}, {VCFResonance, 0.3f},
              {ADSRDecay, 0.8f}, {ADSRSustain, 0.15f}, {ADSRRelease, 0.2f},
              {DelayState, 1.0f}, {DelayTimeSync, 1.0f}, {DelayTimeL, 0.5f}, {DelayTimeR, 0.25f},
              {DelayAmount, 0.2f}, {DelayFeedback, 0.35f}}));

    // The sample-and-hold is fed and triggered as in Random Bleeps, but here VCO1FmEnvSource 1
    // sends the held value to VCO 1's pitch and not to the filter. SHLevel2 and VCO1FmEnvDepth
    // together set the range of the jumps, and macro 1 widens it through the second.
    d.push_back(patch("Random Computer", "Factory", "FX", "Mono,Sample & Hold", "Bright,Rhythmic",
                      "The sample-and-hold sets VCO 1's pitch from noise at every LFO beat: the computer of "
                      "old films.")
        .unpitched().playedAt(48, 60, 72)
        .macro(1, "Range", {{VCO1FmEnvDepth, 0.1f}})
        .macro(2, "Rate", {{LFOFreq, 0.2f}})
        .macro(3, "Slide", {{SHOutputLag, 0.3f}})
        .macro(4, "Echo", {{DelayAmount, 0.3f}})
        .set({{KeyboardMode, 0.0f}, {VCO1Shape, 0.0f}, {VCO1Amp, 0.2f},
              {VCO1FmEnvSource, 1.0f}, {VCO1FmEnvDepth, 0.5f},
              {SHSource2, 1.0f}, {SHLevel2, 0.8f}, {SHTriggerSource, 1.0f}, {LFOFreq, 6.0f},
              {FilterType, 2.0f}, {VCFFreq, 4000.0f}, {VCFResonance, 0.2f},
              {ADSRSustain, 0.9f}, {ADSRRelease, 0.15f},
              {DelayState, 1.0f}, {DelayTimeSync, 1.0f}, {DelayTimeL, 0.375f}, {DelayTimeR, 0.5f},
              {DelayAmount, 0.12f}, {DelayFeedback, 0.3f}}));

    //==== Stage: for playing live ====================================================================
    d.push_back(patch("Rave Stab", "Stage", "Keys", "Poly,Detuned", "Aggressive,Bright",
                      "Detuned sawtooths with a fast filter stab through the distortion and an echo in time with "
                      "the song.")
        .markAlpha().playedAt(48, 60, 76)
        .macro(1, "Cutoff", {{VCFFreq, 0.15f}})
        .macro(2, "Drive", {{DistGain, 0.3f}})
        .macro(3, "Decay", {{ADSRDecay, 0.2f}})
        .macro(4, "Echo", {{DelayAmount, 0.25f}})
        .set({{VCO1Amp, 0.1f}, {VCO1FreqFine, -0.15f}, {VCO2Shape, 1.0f}, {VCO2Amp, 0.1f}, {VCO2FreqFine, 0.15f},
              {SubOscAmp, 0.05f},
              {FilterType, 1.0f}, {VCFFreq, 800.0f}, {VCFResonance, 0.3f}, {VCFEnvModDepth, 0.35f},
              {ADSRDecay, 0.4f}, {ADSRSustain, 0.25f}, {ADSRRelease, 0.2f},
              {DistState, 1.0f}, {DistGain, 0.25f}, {DistTone, 0.5f},
              {DelayState, 1.0f}, {DelayTimeSync, 1.0f}, {DelayTimeL, 0.75f}, {DelayTimeR, 0.75f},
              {DelayAmount, 0.12f}, {DelayFeedback, 0.3f}}));

    // With VCOSync on, VCO2FreqCoarse 5 is not heard as a fourth above the note: VCO 1 sets the
    // pitch, and the 5 only chooses where the sweep of overtones starts. In Duo Fifths, which has
    // no sync, the same parameter is heard as an interval.
    d.push_back(patch("Duo Sync Brass", "Stage", "Brass", "Duo,Osc Sync", "Bright,Brassy",
                      "Duo mode with a synced VCO 2 swept by the ADSR: two-voice brass lines.")
        .playedAt(48, 60, 72)
        .macro(1, "Sync Sweep", {{VCO2FmEnvDepth, 0.2f}})
        .macro(2, "Brightness", {{VCFFreq, 0.15f}})
        .macro(3, "Swell", {{ADSRAttack, 0.2f}})
        .macro(4, "Glide", {{Portamento, 0.25f}})
        .set({{KeyboardMode, 2.0f}, {Portamento, 0.03f},
              {VCO1Amp, 0.1f}, {VCOSync, 1.0f}, {VCO2Shape, 1.0f}, {VCO2Amp, 0.14f}, {VCO2FreqCoarse, 5.0f},
              {VCO2FmEnvDepth, 0.12f},
              {FilterType, 0.0f}, {VCFFreq, 1500.0f}, {VCFEnvModDepth, 0.2f},
              {ADSRAttack, 0.05f}, {ADSRDecay, 0.7f}, {ADSRSustain, 0.6f}, {ADSRRelease, 0.25f},
              {ReverbState, 1.0f}, {ReverbMix, 0.12f}}));

    // VCFLfoModSource 0 sends the LFO itself to the cutoff, where 1 would send the
    // sample-and-hold. LFOSync locks the rate to the tempo and LFORetrigger restarts the cycle, so
    // notes begin at the same point of the swing. ADSRSustain 0.9 keeps the level almost flat,
    // which leaves the movement to the filter.
    d.push_back(patch("Wobble Bass", "Stage", "Bass", "Mono,Wobble", "Aggressive,Dark",
                      "The LFO, locked to the song's tempo, swings the filter of a sawtooth and sub under the "
                      "distortion.")
        .playedAt(28, 40, 52)
        .macro(1, "Wobble", {{VCFLfoModDepth, 0.25f}})
        .macro(2, "Rate", {{LFOFreq, 0.15f}})
        .macro(3, "Drive", {{DistGain, 0.3f}})
        .macro(4, "Cutoff", {{VCFFreq, 0.15f}})
        .set({{KeyboardMode, 0.0f}, {VCO1Amp, 0.18f}, {SubOscShape, 0.0f}, {SubOscAmp, 0.12f},
              {LFOFreq, 4.0f}, {LFOSync, 1.0f}, {LFORetrigger, 1.0f},
              {VCFLfoModSource, 0.0f}, {VCFLfoModDepth, 0.5f},
              {FilterType, 0.0f}, {VCFFreq, 300.0f}, {VCFResonance, 0.4f},
              {ADSRSustain, 0.9f}, {ADSRRelease, 0.1f},
              {DistState, 1.0f}, {DistGain, 0.3f}, {DistTone, 0.3f}}));

    // The speed of the beating depends on the detuning. The X-mod LFO moves VCO 2's fine tuning
    // around 0.15 with a rate of 8, so the beating quickens and slows over eight beats. Macro 1
    // shifts the centre of that movement, not its depth.
    d.push_back(patch("Reese Bass", "Stage", "Bass", "Legato,Detuned", "Dark,Evolving",
                      "Two sawtooths drifting against each other, their detune moved by a slow X-mod LFO, under a "
                      "low filter.")
        .playedAt(28, 40, 52)
        .macro(1, "Detune", {{VCO2FreqFine, 0.05f}})
        .macro(2, "Cutoff", {{VCFFreq, 0.15f}})
        .macro(3, "Drive", {{DistGain, 0.3f}})
        .macro(4, "Glide", {{Portamento, 0.25f}})
        .set({{KeyboardMode, 1.0f}, {Portamento, 0.05f},
              {VCO1Amp, 0.15f}, {VCO2Shape, 1.0f}, {VCO2Amp, 0.15f}, {VCO2FreqFine, 0.15f},
              {"VCO2FreqFineLfoDepth", 0.1f}, {"VCO2FreqFineLfoRate", 8.0f},
              {FilterType, 0.0f}, {VCFFreq, 500.0f}, {VCFResonance, 0.15f},
              {ADSRSustain, 0.9f}, {ADSRRelease, 0.12f},
              {DistState, 1.0f}, {DistGain, 0.1f}, {DistTone, 0.25f}}));

    // With ADSRSustain at 1.0 the decay has nothing to fall to, so the level stays flat while a
    // key is held. The short attack and the release of 0.06 remain as small ramps that soften the
    // clicks of a hard gate. The tremolo acts on OutputAmp, after the envelope has done its work.
    d.push_back(patch("Pulse Organ", "Stage", "Keys", "Poly,Organ", "Hollow,Vintage",
                      "Square, pulse and sub with no envelope shape: keys that gate like an organ, with a slow "
                      "X-mod tremolo on the output.")
        .playedAt(36, 60, 84)
        .macro(1, "Tremolo", {{"OutputAmpLfoDepth", 0.1f}})
        .macro(2, "Sub", {{SubOscAmp, 0.15f}})
        .macro(3, "Brightness", {{VCFFreq, 0.15f}})
        .macro(4, "Space", {{ReverbMix, 0.2f}})
        .set({{VCO1Shape, 0.0f}, {VCO1Amp, 0.1f}, {VCO2Shape, 0.0f}, {VCO2Amp, 0.07f}, {VCO2FreqCoarse, 12.0f},
              {VCO2PulseWidth, 0.2f}, {SubOscShape, 0.0f}, {SubOscAmp, 0.06f},
              {"OutputAmpLfoDepth", 0.05f}, {"OutputAmpLfoRate", 0.3f},
              {FilterType, 2.0f}, {VCFFreq, 3500.0f},
              {ADSRAttack, 0.005f}, {ADSRSustain, 1.0f}, {ADSRRelease, 0.06f},
              {ReverbState, 1.0f}, {ReverbMix, 0.15f}}));

    // The white noise at 0.04 is a fifth of the square's 0.2, enough for a breath without hiding
    // the note. KbrdTrack 0.8 raises the cutoff nearly as fast as the key, so the tone at 88 is
    // not much duller than at 60.
    d.push_back(patch("Soft Flute", "Stage", "Lead", "Mono,Noise", "Airy,Soft",
                      "A square wave with a breath of noise and a gentle delayed vibrato through the two-pole "
                      "filter.")
        .playedAt(60, 72, 88)
        .macro(1, "Breath", {{NoiseAmp, 0.15f}})
        .macro(2, "Vibrato", {{VCO1FmLfoDepth, 0.03f}})
        .macro(3, "Brightness", {{VCFFreq, 0.12f}})
        .macro(4, "Space", {{ReverbMix, 0.2f}})
        .set({{KeyboardMode, 0.0f}, {Portamento, 0.02f},
              {VCO1Shape, 0.0f}, {VCO1Amp, 0.2f}, {VCO1FmLfoShape, 1.0f}, {VCO1FmLfoDepth, 0.01f}, {LFOFreq, 5.0f},
              {NoiseRingMod, 1.0f}, {NoiseType, 1.0f}, {NoiseAmp, 0.04f},
              {FilterType, 2.0f}, {VCFFreq, 1500.0f}, {KeyboardTrackSwitch, 1.0f}, {KbrdTrack, 0.8f},
              {ADSRAttack, 0.06f}, {ADSRSustain, 0.85f}, {ADSRRelease, 0.2f},
              {ReverbState, 1.0f}, {ReverbMix, 0.2f}}));

    // VCO 2 starts 19 semitones up but is synced, so the pad keeps VCO 1's pitch while the X-mod
    // LFO moves only the overtones. A rate of 16 makes one cycle last sixteen beats, long enough
    // to change under a held chord.
    d.push_back(patch("Glass Pad", "Stage", "Pad", "Poly,Osc Sync", "Glassy,Bright",
                      "A synced VCO 2 whose coarse tuning a slow X-mod LFO moves, so the pad's overtones glisten; "
                      "a long attack and a big hall.")
        .playedAt(48, 60, 79)
        .macro(1, "Glisten", {{"VCO2FreqCoarseLfoDepth", 0.08f}})
        .macro(2, "Brightness", {{VCFFreq, 0.12f}})
        .macro(3, "Attack", {{ADSRAttack, 0.15f}})
        .macro(4, "Hall", {{ReverbMix, 0.2f}})
        .set({{VCO1Amp, 0.06f}, {VCOSync, 1.0f}, {VCO2Shape, 1.0f}, {VCO2Amp, 0.12f}, {VCO2FreqCoarse, 19.0f},
              {"VCO2FreqCoarseLfoDepth", 0.06f}, {"VCO2FreqCoarseLfoRate", 16.0f},
              {FilterType, 2.0f}, {VCFFreq, 4000.0f}, {HPFCutoff, 150.0f},
              {ADSRAttack, 0.9f}, {ADSRDecay, 2.0f}, {ADSRSustain, 0.8f}, {ADSRRelease, 1.2f},
              {PanSpread, 0.5f},
              {ReverbState, 1.0f}, {ReverbMix, 0.3f}, {ReverbSize, 1.3f}, {ReverbDecay, 0.4f}}));

    // VCO 2 sits 24 semitones, two octaves, up at 0.035 against VCO 1's 0.09, so it adds an edge
    // and is hardly heard as a note of its own. Filter and amplifier share the ADSR: the tone
    // darkens as it fades, and macro 3 stretches both.
    d.push_back(patch("Tine Keys", "Stage", "Keys", "Poly", "Bell,Soft",
                      "A square and a sub with a fast filter decay and a touch of ADSR pitch bloom on VCO 2.")
        .playedAt(40, 64, 84)
        .macro(1, "Bloom", {{VCO2FmEnvDepth, 0.02f}})
        .macro(2, "Brightness", {{VCFFreq, 0.15f}})
        .macro(3, "Decay", {{ADSRDecay, 0.2f}})
        .macro(4, "Space", {{ReverbMix, 0.2f}})
        .set({{VCO1Shape, 0.0f}, {VCO1Amp, 0.09f}, {VCO2Shape, 1.0f}, {VCO2Amp, 0.035f}, {VCO2FreqCoarse, 24.0f},
              {SubOscShape, 0.0f}, {SubOscAmp, 0.03f},
              {FilterType, 0.0f}, {VCFFreq, 1500.0f}, {VCFEnvModDepth, 0.3f}, {KeyboardTrackSwitch, 1.0f},
              {KbrdTrack, 0.6f}, {VCAVelocity, 0.3f},
              {ADSRDecay, 1.8f}, {ADSRSustain, 0.1f}, {ADSRRelease, 0.4f},
              {ReverbState, 1.0f}, {ReverbMix, 0.12f}}));

    // ADSRSustain 0 with a release of 1.0 lets a string ring on after its key is let go. Those
    // tails occupy voices, and twelve in place of Init's eight give fast runs more room before an
    // old note is cut off.
    d.push_back(patch("Harp Pluck", "Stage", "Pluck", "Poly", "Soft,Short",
                      "A sawtooth and a square plucked through the two-pole filter into a soft hall.")
        .playedAt(43, 67, 91)
        .macro(1, "Brightness", {{VCFFreq, 0.15f}})
        .macro(2, "Decay", {{ADSRDecay, 0.2f}})
        .macro(3, "Body", {{VCO2Amp, 0.15f}})
        .macro(4, "Hall", {{ReverbMix, 0.2f}})
        .set({{Polyphony, 12.0f}, {VCO1Amp, 0.16f}, {VCO2Shape, 0.0f}, {VCO2Amp, 0.08f},
              {FilterType, 2.0f}, {VCFFreq, 700.0f}, {VCFEnvModDepth, 0.3f}, {KeyboardTrackSwitch, 1.0f},
              {KbrdTrack, 0.7f},
              {ADSRDecay, 1.2f}, {ADSRSustain, 0.0f}, {ADSRRelease, 1.0f},
              {PanSpread, 0.5f},
              {ReverbState, 1.0f}, {ReverbMix, 0.2f}}));

    // The ADSR drives both filter and amplifier, so macro 2 lengthens brightness and loudness
    // together. The release of 0.3, against 1.0 in Harp Pluck, ends a note soon after its key is
    // let go, which keeps it short and dry.
    d.push_back(patch("Pizzicato", "Stage", "Strings", "Poly", "Short,Warm",
                      "Short plucked strings: two sawtooths with a quick filter and amplifier decay.")
        .playedAt(43, 60, 79)
        .macro(1, "Brightness", {{VCFFreq, 0.15f}})
        .macro(2, "Length", {{ADSRDecay, 0.2f}})
        .macro(3, "Detune", {{VCO2FreqFine, 0.05f}})
        .macro(4, "Hall", {{ReverbMix, 0.2f}})
        .set({{VCO1Amp, 0.17f}, {VCO2Shape, 1.0f}, {VCO2Amp, 0.13f}, {VCO2FreqFine, 0.06f},
              {FilterType, 0.0f}, {VCFFreq, 900.0f}, {VCFEnvModDepth, 0.25f}, {KeyboardTrackSwitch, 1.0f},
              {KbrdTrack, 0.8f},
              {ADSRDecay, 1.1f}, {ADSRSustain, 0.0f}, {ADSRRelease, 0.3f},
              {PanSpread, 0.4f},
              {ReverbState, 1.0f}, {ReverbMix, 0.2f}}));

    // A tighter relative of Brass Section: the attack is 0.02 instead of 0.08, the decay 0.35
    // instead of 0.6 and the sustain 0.3 instead of 0.65, so the hit is over where the section
    // would still be swelling. VCFVelocity 0.3 lets accents open the filter further.
    d.push_back(patch("Brass Stab", "Stage", "Brass", "Poly", "Punchy,Bright",
                      "A short, bright brass hit for riffs and accents.")
        .playedAt(48, 60, 76)
        .macro(1, "Brightness", {{VCFFreq, 0.15f}})
        .macro(2, "Length", {{ADSRDecay, 0.2f}})
        .macro(3, "Bite", {{VCFEnvModDepth, 0.2f}})
        .macro(4, "Space", {{ReverbMix, 0.2f}})
        .set({{VCO1Amp, 0.14f}, {VCO2Shape, 1.0f}, {VCO2Amp, 0.12f}, {VCO2FreqFine, 0.07f},
              {FilterType, 1.0f}, {VCFFreq, 700.0f}, {VCFEnvModDepth, 0.35f}, {VCFVelocity, 0.3f},
              {ADSRAttack, 0.02f}, {ADSRDecay, 0.35f}, {ADSRSustain, 0.3f}, {ADSRRelease, 0.2f},
              {ReverbState, 1.0f}, {ReverbMix, 0.12f}}));

    // ADSREnvTriggerSource 1 lets the LFO restart the envelope, so a held chord keeps pulsing.
    // ADSRSustain 0 and the decay of 0.15 make the gaps: a sustain above 0 would fill them, and
    // macro 1 narrows them by lengthening the decay. VCO2FreqCoarse -12 puts the square an octave
    // below the sawtooth.
    d.push_back(patch("Gated Pulse", "Stage", "Sequence", "Poly,Rhythmic", "Bright,Rhythmic",
                      "The ADSR is retriggered by the LFO, locked to the song's tempo: a held chord pulses in "
                      "sixteenths, with a ping-pong echo.")
        .playedAt(48, 60, 72)
        .macro(1, "Gate Length", {{ADSRDecay, 0.2f}})
        .macro(2, "Rate", {{LFOFreq, 0.15f}})
        .macro(3, "Cutoff", {{VCFFreq, 0.15f}})
        .macro(4, "Echo", {{DelayAmount, 0.25f}})
        .set({{VCO1Amp, 0.2f}, {VCO2Shape, 0.0f}, {VCO2Amp, 0.08f}, {VCO2FreqCoarse, -12.0f},
              {LFOFreq, 8.0f}, {LFOSync, 1.0f}, {ADSREnvTriggerSource, 1.0f},
              {FilterType, 0.0f}, {VCFFreq, 900.0f}, {VCFResonance, 0.3f}, {VCFEnvModDepth, 0.3f},
              {ADSRDecay, 0.15f}, {ADSRSustain, 0.0f}, {ADSRRelease, 0.08f},
              {DelayState, 1.0f}, {DelayTimeSync, 1.0f}, {DelayTimeL, 0.75f}, {DelayTimeR, 0.5f},
              {DelayAmount, 0.15f}, {DelayFeedback, 0.3f}, {DelayPPMode, 1.0f}}));

    // Both echo sides are at 0.75 beat, so the repeats of a stab on the beat fall at 0.75, 1.5,
    // 2.25 and 3, and meet the beat again only at the fourth. DelayFeedback 0.45 makes the tail
    // long, and macro 3 adds to it.
    d.push_back(patch("Techno Chord", "Stage", "Sequence", "Poly", "Dark,Rhythmic",
                      "A short filtered chord stab with a long echo in time with the song.")
        .playedAt(48, 60, 72)
        .macro(1, "Cutoff", {{VCFFreq, 0.15f}})
        .macro(2, "Resonance", {{VCFResonance, 0.3f}})
        .macro(3, "Feedback", {{DelayFeedback, 0.2f}})
        .macro(4, "Space", {{ReverbMix, 0.2f}})
        .set({{VCO1Amp, 0.26f}, {VCO2Shape, 1.0f}, {VCO2Amp, 0.2f}, {VCO2FreqFine, 0.08f},
              {FilterType, 2.0f}, {VCFFreq, 1200.0f}, {VCFResonance, 0.4f}, {VCFEnvModDepth, 0.25f},
              {KeyboardTrackSwitch, 1.0f}, {KbrdTrack, 0.7f},
              {ADSRDecay, 1.0f}, {ADSRSustain, 0.0f}, {ADSRRelease, 0.15f},
              {DelayState, 1.0f}, {DelayTimeSync, 1.0f}, {DelayTimeL, 0.75f}, {DelayTimeR, 0.75f},
              {DelayAmount, 0.2f}, {DelayFeedback, 0.45f},
              {ReverbState, 1.0f}, {ReverbMix, 0.12f}}));

    // The X-mod envelope starts each hit above the key played and drops back to it with a decay of
    // 0.15, well before the sound itself has died away. Macro 1 raises the envelope's amount, so
    // the fall starts higher and still ends on the same pitch.
    d.push_back(patch("Tom Drum", "Stage", "FX", "Poly,Drum", "Punchy,Short",
                      "An X-mod envelope on VCO 1's coarse tuning makes the pitch fall at every hit: a synth tom.")
        .unpitched().playedAt(36, 48, 60)
        .macro(1, "Pitch Drop", {{"VCO1FreqCoarseEnvAmp", 0.15f}})
        .macro(2, "Decay", {{ADSRDecay, 0.2f}})
        .macro(3, "Noise", {{NoiseAmp, 0.15f}})
        .macro(4, "Space", {{ReverbMix, 0.2f}})
        .set({{VCO1Shape, 0.0f}, {VCO1Amp, 0.3f},
              {"VCO1FreqCoarseEnvAmp", 0.24f}, {"VCO1FreqCoarseEnvDecay", 0.15f},
              {NoiseRingMod, 1.0f}, {NoiseType, 1.0f}, {NoiseAmp, 0.04f},
              {FilterType, 2.0f}, {VCFFreq, 1200.0f}, {VCFEnvModDepth, 0.2f},
              {ADSRDecay, 0.8f}, {ADSRSustain, 0.0f}, {ADSRRelease, 0.3f},
              {ReverbState, 1.0f}, {ReverbMix, 0.12f}}));

    //==== Soundscapes: textures and effects =============================================================
    d.push_back(patch("Dark Drone", "Soundscapes", "Pad", "Poly,Drone", "Dark,Evolving",
                      "Sub and detuned sawtooths under a low four-pole filter whose resonance an X-mod LFO "
                      "slowly raises and lowers.")
        .markAlpha().playedAt(36, 48, 60)
        .macro(1, "Cutoff", {{VCFFreq, 0.15f}})
        .macro(2, "Movement", {{"VCFResonanceLfoDepth", 0.2f}})
        .macro(3, "Sub", {{SubOscAmp, 0.15f}})
        .macro(4, "Space", {{ReverbMix, 0.2f}})
        .set({{VCO1Amp, 0.12f}, {VCO1FreqFine, -0.08f}, {VCO2Shape, 1.0f}, {VCO2Amp, 0.12f}, {VCO2FreqFine, 0.08f},
              {SubOscAmp, 0.08f},
              {FilterType, 0.0f}, {VCFFreq, 350.0f}, {VCFResonance, 0.3f},
              {"VCFResonanceLfoDepth", 0.25f}, {"VCFResonanceLfoRate", 16.0f},
              {ADSRAttack, 1.5f}, {ADSRSustain, 1.0f}, {ADSRRelease, 2.0f},
              {Vintage, 0.25f}, {PanSpread, 0.5f},
              {ReverbState, 1.0f}, {ReverbMix, 0.3f}, {ReverbSize, 1.4f}, {ReverbDecay, 0.4f}}));

    // Noise level and cutoff both move with an X-mod rate of 12, so each wave of twelve beats
    // changes in loudness and brightness at the same pace; giving one a different rate would let
    // them drift apart. VCO1Amp 0 removes Init's sawtooth.
    d.push_back(patch("Surf", "Soundscapes", "Noise", "Poly,Noise", "Airy,Evolving",
                      "White noise that swells and recedes with a slow X-mod LFO on the noise level, under a "
                      "moving filter: waves on a shore.")
        .unpitched().playedAt(48, 60, 72)
        .macro(1, "Waves", {{"NoiseAmpLfoDepth", 0.15f}})
        .macro(2, "Cutoff", {{VCFFreq, 0.15f}})
        .macro(3, "Thin", {{HPFCutoff, 0.2f}})
        .macro(4, "Space", {{ReverbMix, 0.2f}})
        .set({{VCO1Amp, 0.0f}, {NoiseRingMod, 1.0f}, {NoiseType, 1.0f}, {NoiseAmp, 0.25f},
              {"NoiseAmpLfoDepth", 0.25f}, {"NoiseAmpLfoRate", 12.0f},
              {"VCFFreqLfoDepth", 0.15f}, {"VCFFreqLfoRate", 12.0f},
              {FilterType, 0.0f}, {VCFFreq, 1500.0f}, {VCFResonance, 0.1f},
              {ADSRAttack, 1.0f}, {ADSRSustain, 1.0f}, {ADSRRelease, 1.5f},
              {PanSpread, 0.5f},
              {ReverbState, 1.0f}, {ReverbMix, 0.3f}, {ReverbSize, 1.3f}, {ReverbDecay, 0.4f}}));

    // Two envelopes divide the work. The X-mod envelope on VCFFreq opens the low filter for the
    // crack and is soon gone, while the ADSR's decay of 2.5 and sustain of 0.3 carry the rumble.
    // Macro 1 raises the resting cutoff, macro 3 only the opening at the strike.
    d.push_back(patch("Thunder", "Soundscapes", "Noise", "Mono,Noise", "Dark,Deep",
                      "Low pink noise through the distortion, with an X-mod envelope that opens the filter at the "
                      "strike and a slow rumble after it.")
        .unpitched().playedAt(36, 48, 60)
        .macro(1, "Rumble", {{VCFFreq, 0.15f}})
        .macro(2, "Drive", {{DistGain, 0.3f}})
        .macro(3, "Crack", {{"VCFFreqEnvAmp", 0.2f}})
        .macro(4, "Space", {{ReverbMix, 0.2f}})
        .set({{KeyboardMode, 0.0f}, {VCO1Amp, 0.0f}, {NoiseRingMod, 1.0f}, {NoiseType, 0.0f}, {NoiseAmp, 0.5f},
              {FilterType, 0.0f}, {VCFFreq, 200.0f}, {VCFResonance, 0.2f},
              {"VCFFreqEnvAmp", 0.3f}, {"VCFFreqEnvDecay", 1.0f},
              {ADSRAttack, 0.01f}, {ADSRDecay, 2.5f}, {ADSRSustain, 0.3f}, {ADSRRelease, 1.5f},
              {DistState, 1.0f}, {DistGain, 0.5f}, {DistTone, 0.2f},
              {ReverbState, 1.0f}, {ReverbMix, 0.3f}, {ReverbSize, 1.4f}, {ReverbDecay, 0.4f}}));

    // VCO2FreqCoarse 6, a tritone, is a frequency ratio of about 1.41. The ring modulator turns
    // fundamentals at f and 1.41f into about 0.41f and 2.41f, neither of them a harmonic of the
    // note, hence the clangour and unpitched(). Compare Ring Lead, where the octave gives f and
    // 3f.
    d.push_back(patch("Ring Drone", "Soundscapes", "Pad", "Poly,Ring Mod", "Metallic,Evolving",
                      "The ring modulator on two pulses a tritone apart, whose level an X-mod LFO moves, over a "
                      "dark sawtooth.")
        .unpitched().playedAt(36, 48, 60)
        .macro(1, "Ring", {{NoiseAmp, 0.15f}})
        .macro(2, "Cutoff", {{VCFFreq, 0.15f}})
        .macro(3, "Movement", {{"NoiseAmpLfoDepth", 0.15f}})
        .macro(4, "Space", {{ReverbMix, 0.2f}})
        .set({{VCO1Amp, 0.1f}, {VCO2FreqCoarse, 6.0f}, {NoiseRingMod, 0.0f}, {NoiseAmp, 0.12f},
              {"NoiseAmpLfoDepth", 0.2f}, {"NoiseAmpLfoRate", 8.0f},
              {FilterType, 1.0f}, {VCFFreq, 1500.0f}, {VCFResonance, 0.2f},
              {ADSRAttack, 1.0f}, {ADSRSustain, 1.0f}, {ADSRRelease, 1.5f},
              {PanSpread, 0.4f},
              {ReverbState, 1.0f}, {ReverbMix, 0.3f}, {ReverbSize, 1.3f}, {ReverbDecay, 0.4f}}));

    // The filter jumps by the same route as in Random Bleeps: noise sampled at each LFO beat and
    // sent to the cutoff by VCFLfoModSource 1. Resonance 0.6 makes every new position stand out,
    // and HPFCutoff 300 removes the low end for a small-speaker sound.
    d.push_back(patch("Radio Static", "Soundscapes", "Noise", "Mono,Sample & Hold,Noise", "Lo-Fi,Rhythmic",
                      "Noise and a ring-modulated whine, the filter jumping to a new random place at every beat "
                      "of the LFO: a radio between stations.")
        .unpitched().playedAt(48, 60, 72)
        .macro(1, "Static", {{NoiseAmp, 0.15f}})
        .macro(2, "Jumps", {{VCFLfoModDepth, 0.2f}})
        .macro(3, "Rate", {{LFOFreq, 0.15f}})
        .macro(4, "Drive", {{DistGain, 0.3f}})
        .set({{KeyboardMode, 0.0f}, {VCO1Amp, 0.05f}, {NoiseRingMod, 1.0f}, {NoiseType, 1.0f}, {NoiseAmp, 0.2f},
              {SHSource2, 1.0f}, {SHLevel2, 0.7f}, {SHTriggerSource, 1.0f}, {LFOFreq, 7.0f},
              {VCFLfoModSource, 1.0f}, {VCFLfoModDepth, 0.3f},
              {FilterType, 2.0f}, {VCFFreq, 1500.0f}, {VCFResonance, 0.6f}, {HPFCutoff, 300.0f},
              {ADSRSustain, 1.0f}, {ADSRRelease, 0.2f},
              {DistState, 1.0f}, {DistGain, 0.3f}, {DistTone, 0.3f}}));

    // The pitch and filter envelopes both have an attack of 4, so they reach the top together
    // after four beats; a new length for the preset needs both changed. Their sustain level of 1
    // with a sustain time of 2000 holds the top while the key stays down, where a plain decay
    // would let the riser fall back.
    d.push_back(patch("Riser", "Soundscapes", "FX", "Mono,Noise", "Bright,Evolving",
                      "Noise and a sawtooth rise together: an X-mod envelope with a four-beat attack opens the "
                      "filter and lifts the pitch.")
        .unpitched().playedAt(48, 60, 72)
        .macro(1, "Rise", {{"VCFFreqEnvAmp", 0.2f}})
        .macro(2, "Length", {{"VCFFreqEnvAttack", 0.15f}})
        .macro(3, "Noise", {{NoiseAmp, 0.15f}})
        .macro(4, "Space", {{ReverbMix, 0.2f}})
        .set({{KeyboardMode, 0.0f}, {VCO1Amp, 0.12f}, {NoiseRingMod, 1.0f}, {NoiseType, 1.0f}, {NoiseAmp, 0.15f},
              {"VCO1FreqCoarseEnvAmp", 0.24f}, {"VCO1FreqCoarseEnvAttack", 4.0f},
              {"VCO1FreqCoarseEnvSusTime", 2000.0f}, {"VCO1FreqCoarseEnvSusLvl", 1.0f},
              {"VCFFreqEnvAmp", 0.5f}, {"VCFFreqEnvAttack", 4.0f},
              {"VCFFreqEnvSusTime", 2000.0f}, {"VCFFreqEnvSusLvl", 1.0f},
              {FilterType, 1.0f}, {VCFFreq, 300.0f}, {VCFResonance, 0.4f},
              {ADSRSustain, 1.0f}, {ADSRRelease, 0.5f},
              {ReverbState, 1.0f}, {ReverbMix, 0.25f}, {ReverbDecay, 0.45f}}));

    // ReverbSize 1.5 is the largest in the library, and this is the only design that sets
    // ReverbPredelay: the short gap of 0.05 lets a note speak before the hall answers. HPFCutoff
    // 100 keeps low notes from building up in that long tail.
    d.push_back(patch("Cathedral Pad", "Soundscapes", "Pad", "Poly", "Lush,Bright",
                      "Sawtooths an octave apart with a slow attack in a huge, long hall.")
        .playedAt(48, 60, 76)
        .macro(1, "Brightness", {{VCFFreq, 0.15f}})
        .macro(2, "Octave", {{VCO2Amp, 0.15f}})
        .macro(3, "Attack", {{ADSRAttack, 0.15f}})
        .macro(4, "Hall", {{ReverbMix, 0.2f}})
        .set({{VCO1Amp, 0.12f}, {VCO2Shape, 1.0f}, {VCO2Amp, 0.07f}, {VCO2FreqCoarse, 12.0f}, {VCO2FreqFine, 0.04f},
              {FilterType, 2.0f}, {VCFFreq, 2500.0f}, {HPFCutoff, 100.0f},
              {ADSRAttack, 1.0f}, {ADSRSustain, 0.9f}, {ADSRRelease, 1.5f},
              {PanSpread, 0.6f},
              {ReverbState, 1.0f}, {ReverbMix, 0.3f}, {ReverbSize, 1.5f}, {ReverbDecay, 0.42f},
              {ReverbPredelay, 0.05f}}));

    // The echo times are 1.0 beat on the left and 0.75 on the right, a quarter and a dotted
    // eighth, so the sides answer at different moments. DelayFeedback 0.5 is the highest in the
    // library before macro 2 adds to it.
    d.push_back(patch("Space Echo Lead", "Soundscapes", "Lead", "Mono,Glide", "Warm,Spacey",
                      "A sawtooth lead in a long ping-pong echo in time with the song.")
        .playedAt(55, 67, 79)
        .macro(1, "Echo", {{DelayAmount, 0.25f}})
        .macro(2, "Feedback", {{DelayFeedback, 0.2f}})
        .macro(3, "Cutoff", {{VCFFreq, 0.15f}})
        .macro(4, "Glide", {{Portamento, 0.3f}})
        .set({{KeyboardMode, 0.0f}, {Portamento, 0.08f}, {VCO1Amp, 0.18f},
              {FilterType, 2.0f}, {VCFFreq, 2000.0f}, {VCFResonance, 0.2f},
              {ADSRSustain, 0.85f}, {ADSRRelease, 0.25f},
              {DelayState, 1.0f}, {DelayTimeSync, 1.0f}, {DelayTimeL, 1.0f}, {DelayTimeR, 0.75f},
              {DelayAmount, 0.2f}, {DelayFeedback, 0.5f}, {DelayPPMode, 1.0f},
              {ReverbState, 1.0f}, {ReverbMix, 0.15f}}));

    // VCO2FreqCoarse 24 is two octaves, a ratio of 4, so the ring modulator turns fundamentals at
    // f and 4f into 3f and 5f: high harmonics that sparkle yet fit the note. DelayTimeL 0.25 of a
    // beat is a sixteenth and DelayTimeR 0.5 an eighth.
    d.push_back(patch("Crystal Arp", "Soundscapes", "Pluck", "Poly,Ring Mod", "Glassy,Short",
                      "Ring-modulated plucks two octaves up over a sine-like square, echoed in sixteenths.")
        .playedAt(60, 72, 84)
        .macro(1, "Ring", {{NoiseAmp, 0.15f}})
        .macro(2, "Decay", {{ADSRDecay, 0.2f}})
        .macro(3, "Echo", {{DelayAmount, 0.25f}})
        .macro(4, "Space", {{ReverbMix, 0.2f}})
        .set({{VCO1Shape, 0.0f}, {VCO1Amp, 0.16f}, {VCO2FreqCoarse, 24.0f}, {NoiseRingMod, 0.0f}, {NoiseAmp, 0.14f},
              {FilterType, 2.0f}, {VCFFreq, 3000.0f}, {VCFEnvModDepth, 0.2f},
              {ADSRDecay, 1.2f}, {ADSRSustain, 0.0f}, {ADSRRelease, 0.4f},
              {DelayState, 1.0f}, {DelayTimeSync, 1.0f}, {DelayTimeL, 0.25f}, {DelayTimeR, 0.5f},
              {DelayAmount, 0.15f}, {DelayFeedback, 0.35f},
              {ReverbState, 1.0f}, {ReverbMix, 0.2f}}));

    // The FM takes the route of FM Pluck Bass, but an X-mod LFO with a rate of 16 sweeps the
    // depth, one cycle in sixteen beats, in place of a fading envelope. VCO1FreqCoarse 7 retunes
    // the modulator alone; VCO 1 itself stays silent at VCO1Amp 0.
    d.push_back(patch("Sci-Fi Drone", "Soundscapes", "FX", "Poly,FM", "Metallic,Evolving",
                      "Audio-rate FM whose depth a slow X-mod LFO sweeps, under the 7130 filter: a machine hum "
                      "that keeps changing.")
        .unpitched().playedAt(36, 48, 60)
        .macro(1, "FM Depth", {{VCO2FmLfoDepth, 0.15f}})
        .macro(2, "Cutoff", {{VCFFreq, 0.15f}})
        .macro(3, "Movement", {{"VCO2FmLfoDepthLfoDepth", 0.15f}})
        .macro(4, "Space", {{ReverbMix, 0.2f}})
        .set({{VCO1Shape, 0.0f}, {VCO1Amp, 0.0f}, {VCO1FreqCoarse, 7.0f},
              {VCO2Shape, 1.0f}, {VCO2Amp, 0.15f}, {VCO2FmLfoShape, 0.0f}, {VCO2FmLfoDepth, 0.2f},
              {"VCO2FmLfoDepthLfoDepth", 0.1f}, {"VCO2FmLfoDepthLfoRate", 16.0f},
              {SHSource1, 1.0f}, {SHLevel1, 0.4f},
              {FilterType, 1.0f}, {VCFFreq, 1200.0f}, {VCFResonance, 0.3f},
              {ADSRAttack, 0.8f}, {ADSRSustain, 1.0f}, {ADSRRelease, 1.5f},
              {ReverbState, 1.0f}, {ReverbMix, 0.25f}, {ReverbDecay, 0.5f}}));

    // Two separate sources of movement make the sound: the LFO at 0.5 moves VCO 1's pulse width
    // through VCO1PwmSource 1, and Vintage 0.5 adds the drift that macro 3 deepens. VCO 2 adds a
    // quiet sawtooth an octave up, at 0.06 against 0.14.
    d.push_back(patch("Vintage Strings", "Soundscapes", "Strings", "Poly,PWM", "Vintage,Warm",
                      "Pulse waves with slow PWM, analogue drift and a soft attack, like the string machines of "
                      "old.")
        .playedAt(43, 60, 79)
        .macro(1, "PWM", {{VCO1PwmDepth, 0.3f}})
        .macro(2, "Brightness", {{VCFFreq, 0.15f}})
        .macro(3, "Drift", {{Vintage, 0.3f}})
        .macro(4, "Hall", {{ReverbMix, 0.2f}})
        .set({{Polyphony, 10.0f}, {VCO1Shape, 0.0f}, {VCO1Amp, 0.14f}, {VCO1PulseWidth, 0.05f},
              {VCO1PwmSource, 1.0f}, {VCO1PwmDepth, 0.6f}, {LFOFreq, 0.5f},
              {VCO2Shape, 1.0f}, {VCO2Amp, 0.06f}, {VCO2FreqCoarse, 12.0f},
              {FilterType, 2.0f}, {VCFFreq, 2000.0f}, {HPFCutoff, 150.0f},
              {ADSRAttack, 0.35f}, {ADSRSustain, 0.9f}, {ADSRRelease, 0.9f},
              {Vintage, 0.5f}, {PanSpread, 0.5f},
              {ReverbState, 1.0f}, {ReverbMix, 0.25f}, {ReverbSize, 1.4f}}));

    // The decay of 0.25 and the release of 0.08 end each note quickly, so the steps of a sequence
    // stay apart. The cutoff rests at 250 and the envelope lifts it at each note; that lift gives
    // the percussive start, and macro 2 lengthens it together with the loudness.
    d.push_back(patch("Mono Sequence Bass", "Soundscapes", "Sequence", "Mono,Rhythmic", "Punchy,Dark",
                      "A short square bass with a percussive filter, made for sequenced lines.")
        .playedAt(28, 40, 52)
        .macro(1, "Cutoff", {{VCFFreq, 0.2f}})
        .macro(2, "Decay", {{ADSRDecay, 0.2f}})
        .macro(3, "Resonance", {{VCFResonance, 0.3f}})
        .macro(4, "Sub", {{SubOscAmp, 0.2f}})
        .set({{KeyboardMode, 0.0f}, {VCO1Shape, 0.0f}, {VCO1Amp, 0.2f}, {SubOscShape, 0.0f}, {SubOscAmp, 0.08f},
              {FilterType, 0.0f}, {VCFFreq, 250.0f}, {VCFResonance, 0.3f}, {VCFEnvModDepth, 0.35f},
              {KeyboardTrackSwitch, 1.0f}, {KbrdTrack, 0.5f},
              {ADSRDecay, 0.25f}, {ADSRSustain, 0.35f}, {ADSRRelease, 0.08f}}));

    return d;
}
// clang-format on
} // namespace

// Builds the list on the first call and returns that same list from then on, so a reference to a
// design stays valid between calls.
const std::vector<FactoryPatchDesign>& factoryLibraryDesigns()
{
    // C++ initialises a local static once even when several threads make the first call together.
    static const auto designs = makeDesigns();
    return designs;
}

// Sends the values through actual parameters and a MacroManager and does not write them into the
// tree by hand, so the stored form is the one those classes produce. The design is only read.
juce::ValueTree makeFactoryPatch(const FactoryPatchDesign& design)
{
    // A new host for each call starts from its own defaults, so no value or mapping of one design
    // can leak into the next.
    ParameterLayoutHost host;
    auto setValue = [&host](const juce::String& id, float value)
    {
        auto& parameter = host.parameter(id);
        // setValueNotifyingHost expects a normalised value, while the designs hold the parameter's
        // own units: a VCFFreq of 220 passed on directly would lie far outside 0..1.
        parameter.setValueNotifyingHost(parameter.convertTo0to1(value));
    };
    // Init's values must come before the design's. For Harp Pluck, Polyphony first becomes 8 and
    // then 12, while ADSRAttack stays at 0.005 because the design does not name it.
    for (const auto& [id, value] : initValues())
        setValue(id, value);
    // Init lists no values of its own, so this loop does nothing for it and the plain voice
    // remains.
    for (const auto& [id, value] : design.values)
        setValue(id, value);

    // The macros map after every value is in place: a mapping's amount is limited by its target's value.
    MacroManager macros(*host.tree);
    for (int i = 0; i < 4; ++i)
    {
        // getMacro counts from 0 while the designs count from 1. macro() has already subtracted
        // the one, so "Darken", number 1, sits at index 0 on both sides.
        auto* macro = macros.getMacro(i);
        const auto& macroDesign = design.macros[static_cast<size_t>(i)];
        macro->getMappings().setProperty(MacroTreeIDs::name, macroDesign.label, nullptr);
        // A macro can have several targets. Rubber Bass's "Decay" makes two passes here, one for
        // ADSRDecay with 0.25 and one for ADSRRelease with 0.15; a macro without targets keeps
        // only its label.
        for (const auto& [id, amount] : macroDesign.amounts)
        {
            host.parameter(id); // an unknown target is a fault of the design
            // The mapping has to exist before its amount can be set, so these two calls must keep
            // their order.
            macro->addMapping(id);
            macro->setMappingAmount(id, amount);
        }
    }

    auto patch = PatchTrees::createEmptyPatchTree();
    // A juce::ValueTree is a handle to shared data, so the properties set on metadata below land
    // in patch itself and nothing has to be written back.
    auto metadata = patch.getChildWithName(PatchIds::metadata);
    metadata.setProperty(PatchIds::name, design.name, nullptr);
    metadata.setProperty(PatchIds::author, "Tarvik", nullptr);
    metadata.setProperty(PatchIds::collection, design.collection, nullptr);
    metadata.setProperty(PatchIds::category, design.category, nullptr);
    // Tags are written as the save form writes them: each followed by a comma.
    metadata.setProperty(PatchIds::types, design.types.joinIntoString(",") + ",", nullptr);
    // joinIntoString puts commas only between the tags, so the last one is added by hand: "Warm"
    // and "Punchy" become "Warm,Punchy,".
    metadata.setProperty(PatchIds::timbres, design.timbres.joinIntoString(",") + ",", nullptr);
    metadata.setProperty(PatchIds::notes, design.notes, nullptr);
    // Written only for designs that called markAlpha(); for the others this function leaves the
    // property untouched.
    if (design.alpha)
        metadata.setProperty(PatchIds::alpha, 1, nullptr);

    // Replaces the contents of the parameter_data child that the empty patch already has, and
    // leaves the host's own tree as it is. It has to run after both value loops, because it copies
    // the state at this moment.
    patch.getChildWithName(PatchIds::parameter_data)
        .copyPropertiesAndChildrenFrom(PatchTrees::getParameterData(*host.tree), nullptr);

    const auto macroData = patch.getChildWithName(PatchIds::macro_data);
    // The empty patch's own macro_data child goes first, so that the patch does not end up with
    // two. The replacement is appended, so it becomes the last child; look the children up by
    // name, not by position.
    patch.removeChild(macroData, nullptr);
    patch.appendChild(macros.getMacroState(), nullptr);
    return patch;
}

// Names the folder beside the test data directory, under their common parent. It only builds the
// path and neither creates the folder nor checks that it exists.
juce::File factoryPatchFolder()
{
    return testDataDir().getParentDirectory().getChildFile("Resources/Patches");
}
} // namespace test
