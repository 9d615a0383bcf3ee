#pragma once

#include <juce_core/juce_core.h>

// The string IDs of every host parameter. They are stored in patch files, in the host's project state and in
// the MIDI controller map, so each one is part of those formats and must never change, odd spellings
// included. IDs compare case-sensitively.
//
// The constants are C++17 inline variables: one shared instance each, built during static initialisation
// before any object that uses them (an inline variable is initialised before any later-defined variable of
// every file that includes this header).
namespace ParamIDs
{
// Global and performance
inline const juce::String GlobalA440{"GlobalA440"};
inline const juce::String KeyboardMode{"KeyboardMode"};
inline const juce::String Polyphony{"Polyphony"};
inline const juce::String DontTrackHostTempo{"DontTrackHostTempo"};
inline const juce::String Hold{"Hold"};
inline const juce::String Vintage{"Vintage"};
inline const juce::String OctaveShift{"OctaveShift"};
inline const juce::String BendRange{"BendRange"};
inline const juce::String Portamento{"Portamento"};
inline const juce::String VCO2Portamento{"VCO2Portamento"};
inline const juce::String PortamentoState{"PortamentoState"};
inline const juce::String PPCLfoRate{"PPCLfoRate"};
inline const juce::String PPCLfoDepth{"PPCLfoDepth"};
inline const juce::String PPCBendAmount{"PPCBendAmount"};

// Oscillators: VCO 1, VCO 2, sub-oscillator, noise
inline const juce::String VCO1FreqCoarse{"VCO1FreqCoarse"};
inline const juce::String VCO2FreqCoarse{"VCO2FreqCoarse"};
inline const juce::String VCO1FreqFine{"VCO1FreqFine"};
inline const juce::String VCO2FreqFine{"VCO2FreqFine"};
inline const juce::String VCO1FmLfoDepth{"VCO1FmLfoDepth"};
inline const juce::String VCO2FmLfoDepth{"VCO2FmLfoDepth"};
inline const juce::String VCO1FmEnvDepth{"VCO1FmEnvDepth"};
inline const juce::String VCO2FmEnvDepth{"VCO2FmEnvDepth"};
inline const juce::String VCO1FmLfoShape{"VCO1FmLfoShape"};
inline const juce::String VCO2FmLfoShape{"VCO2FmLfoShape"};
inline const juce::String VCO1FmEnvSource{"VCO1FmEnvSource"};
inline const juce::String VCO2FmEnvSource{"VCO2FmEnvSource"};
inline const juce::String VCO1PulseWidth{"VCO1PulseWidth"};
inline const juce::String VCO2PulseWidth{"VCO2PulseWidth"};
inline const juce::String VCO1PwmDepth{"VCO1PwmDepth"};
inline const juce::String VCO2PwmDepth{"VCO2PwmDepth"};
inline const juce::String VCO1PwmSource{"VCO1PwmSource"};
inline const juce::String VCO2PwmSource{"VCO2PwmSource"};
inline const juce::String VCO1Shape{"VCO1Shape"};
inline const juce::String VCO2Shape{"VCO2Shape"};
inline const juce::String VCOSync{"VCOSync"};
inline const juce::String VCOLfoMode{"VCOLfoMode"};
inline const juce::String SubOscFreqCoarse{"SubOscFreqCoarse"};
inline const juce::String SubOscFreqFine{"SubOscFreqFine"};
inline const juce::String SubOscShape{"SubOscShape"};
inline const juce::String NoiseType{"NoiseType"};

// LFO and sample-and-hold
inline const juce::String LFOFreq{"LFOFreq"};
inline const juce::String LFOSync{"LFOSync"};
inline const juce::String LFORetrigger{"LFORetrigger"};
inline const juce::String SHLevel1{"SHLevel1"};
inline const juce::String SHLevel2{"SHLevel2"};
inline const juce::String SHSource1{"SHSource1"};
inline const juce::String SHSource2{"SHSource2"};
inline const juce::String SHTriggerSource{"SHTriggerSource"};
inline const juce::String SHOutputLag{"SHOutputLag"};

// Mixer, filters and amplifier
inline const juce::String VCO1Amp{"VCO1Amp"};
inline const juce::String VCO2Amp{"VCO2Amp"};
inline const juce::String SubOscAmp{"SubOscAmp"};
inline const juce::String NoiseAmp{"NoiseAmp"};
inline const juce::String NoiseRingMod{"NoiseRingMod"};
inline const juce::String VCFFreq{"VCFFreq"};
inline const juce::String VCFResonance{"VCFResonance"};
inline const juce::String FilterType{"FilterType"};
inline const juce::String HPFCutoff{"HPFCutoff"};
inline const juce::String KbrdTrack{"KbrdTrack"};
inline const juce::String KeyboardTrackSwitch{"KeyboardTrackSwitch"};
inline const juce::String VCFLfoModDepth{"VCFLfoModDepth"};
inline const juce::String VCFLfoModSource{"VCFLfoModSource"};
inline const juce::String VCFEnvModDepth{"VCFEnvModDepth"};
inline const juce::String VCFEnvModSource{"VCFEnvModSource"};
inline const juce::String VCAGain{"VCAGain"};
inline const juce::String VCAModAmount{"VCAModAmount"};
inline const juce::String VCAModSource{"VCAModSource"};

// Envelopes
inline const juce::String ARAttack{"ARAttack"};
inline const juce::String ARRelease{"ARRelease"};
inline const juce::String ADSRAttack{"ADSRAttack"};
inline const juce::String ADSRDecay{"ADSRDecay"};
inline const juce::String ADSRSustain{"ADSRSustain"};
inline const juce::String ADSRRelease{"ADSRRelease"};
inline const juce::String AREnvTriggerSource{"AREnvTriggerSource"};
inline const juce::String ADSREnvTriggerSource{"ADSREnvTriggerSource"};
inline const juce::String ADSRAutoRepeat{"ADSRAutoRepeat"};

// Velocity and aftertouch (note the spellings: "VCO1FMAThAmount" beside "VCO2FMATAmount",
// "Macro1Velocity" beside "macro1ATAmount")
inline const juce::String VelocityDestination{"VelocityDestination"};
inline const juce::String VCFVelocity{"VCFVelocity"};
inline const juce::String VCAVelocity{"VCAVelocity"};
inline const juce::String VCFEnvModVelocity{"VCFEnvModVelocity"};
inline const juce::String Macro1Velocity{"Macro1Velocity"};
inline const juce::String Macro2Velocity{"Macro2Velocity"};
inline const juce::String Macro3Velocity{"Macro3Velocity"};
inline const juce::String Macro4Velocity{"Macro4Velocity"};
inline const juce::String ATDestination{"ATDestination"};
inline const juce::String VCFATAmount{"VCFATAmount"};
inline const juce::String VCFModDepthATAmount{"VCFModDepthATAmount"};
inline const juce::String VCO2FreqATAmount{"VCO2FreqATAmount"};
inline const juce::String VCO1FMAThAmount{"VCO1FMAThAmount"};
inline const juce::String VCO2FMATAmount{"VCO2FMATAmount"};
inline const juce::String LFOATAmount{"LFOATAmount"};
inline const juce::String PPCBendATAmount{"PPCBendATAmount"};
inline const juce::String PPCLfoDepthATAmount{"PPCLfoDepthATAmount"};
inline const juce::String macro1ATAmount{"macro1ATAmount"};
inline const juce::String macro2ATAmount{"macro2ATAmount"};
inline const juce::String macro3ATAmount{"macro3ATAmount"};
inline const juce::String macro4ATAmount{"macro4ATAmount"};

// Output and effects
inline const juce::String OutputAmp{"OutputAmp"};
inline const juce::String PanMode{"PanMode"};
inline const juce::String PanSpread{"PanSpread"};
inline const juce::String DelayState{"DelayState"};
inline const juce::String DelayPPMode{"DelayPPMode"};
inline const juce::String DelayAmount{"DelayAmount"};
inline const juce::String DelayFeedback{"DelayFeedback"};
inline const juce::String DelayTimeL{"DelayTimeL"};
inline const juce::String DelayTimeR{"DelayTimeR"};
inline const juce::String DelayTimeSync{"DelayTimeSync"};
inline const juce::String ReverbState{"ReverbState"};
inline const juce::String ReverbSize{"ReverbSize"};
inline const juce::String ReverbDamping{"ReverbDamping"};
inline const juce::String ReverbDecay{"ReverbDecay"};
inline const juce::String ReverbMix{"ReverbMix"};
inline const juce::String ReverbModFreq{"ReverbModFreq"};
inline const juce::String ReverbModDepth{"ReverbModDepth"};
inline const juce::String ReverbPredelay{"ReverbPredelay"};
inline const juce::String DistState{"DistState"};
inline const juce::String DistortionType{"DistortionType"};
inline const juce::String DistGain{"DistGain"};
inline const juce::String DistTone{"DistTone"};

// Macros
inline const juce::String macro1{"macro1"};
inline const juce::String macro2{"macro2"};
inline const juce::String macro3{"macro3"};
inline const juce::String macro4{"macro4"};

} // namespace ParamIDs

// The suffixes that name the fourteen XMod settings of a modulatable parameter: a setting's ID is the
// parameter's ID immediately followed by the suffix ("VCFFreq" + "LfoRate" = "VCFFreqLfoRate"). A suffix is
// never a parameter ID on its own.
namespace XModSuffixes
{
inline const juce::String LfoRate{"LfoRate"};
inline const juce::String LfoDepth{"LfoDepth"};
inline const juce::String LfoShape{"LfoShape"};
inline const juce::String LfoSnH{"LfoSnH"};
inline const juce::String LfoSmooth{"LfoSmooth"};
inline const juce::String LfoResync{"LfoResync"};
inline const juce::String LfoFadeIn{"LfoFadeIn"};
inline const juce::String EnvAttack{"EnvAttack"};
inline const juce::String EnvDecay{"EnvDecay"};
inline const juce::String EnvSusTime{"EnvSusTime"};
inline const juce::String EnvSusLvl{"EnvSusLvl"};
inline const juce::String EnvRelease{"EnvRelease"};
inline const juce::String EnvAmp{"EnvAmp"};
inline const juce::String EnvVelo{"EnvVelo"};

/** The fourteen suffixes in the order in which the settings are generated, listed and copied: the seven LFO
    settings, then the seven envelope settings. */
juce::StringArray getAll();
} // namespace XModSuffixes

/** "macro1" to "macro4" for the indexes 0 to 3 (the only valid indexes). */
juce::String getMacroParameterID(int index);

/** The parameters that the distortion lock keeps while patches change. */
juce::StringArray getDistortionParameterIDs();

/** The parameters that the delay lock keeps while patches change. */
juce::StringArray getDelayParameterIDs();

/** The parameters that the reverb lock keeps while patches change. */
juce::StringArray getReverbParameterIDs();

/** The parameters that the patch manager sets back to their defaults (each with its XMod settings when it
    has them) before it applies a patch of certain collections. */
juce::StringArray getFxParameterIDs();
