/*
 * Groups the string IDs of the header into ordered lists. Each function builds a new array or
 * string on every call and keeps no state, so a caller may change its copy freely. An ID added to
 * the header joins one of these groups only once it is listed here as well.
 */
#include "ParameterIDs.h"

juce::StringArray XModSuffixes::getAll()
{
    // The position is the meaning: ParameterIndex fills slot i of a settings table from suffix i
    // and asserts that there are fourteen, so slot 7 is EnvAttack. A new order here would swap
    // settings for whoever reads a slot by number.
    return {LfoRate,   LfoDepth, LfoShape,   LfoSnH,    LfoSmooth,  LfoResync, LfoFadeIn,
            EnvAttack, EnvDecay, EnvSusTime, EnvSusLvl, EnvRelease, EnvAmp,    EnvVelo};
}

juce::String getMacroParameterID(int index)
{
    switch (index)
    {
    case 0:
        return ParamIDs::macro1;
    case 1:
        return ParamIDs::macro2;
    case 2:
        return ParamIDs::macro3;
    case 3:
        return ParamIDs::macro4;
    default:
        // Callers only ever pass 0 to 3; an empty ID names no parameter, so a stray index finds nothing.
        jassertfalse;
        return {};
    }
}

juce::StringArray getDistortionParameterIDs()
{
    using namespace ParamIDs;
    return {DistGain, DistState, DistTone, DistortionType};
}

juce::StringArray getDelayParameterIDs()
{
    using namespace ParamIDs;
    return {DelayPPMode, DelayAmount, DelayFeedback, DelayTimeL, DelayTimeR, DelayState, DelayTimeSync};
}

juce::StringArray getReverbParameterIDs()
{
    using namespace ParamIDs;
    return {ReverbState,    ReverbSize,     ReverbDamping, ReverbModFreq,
            ReverbModDepth, ReverbPredelay, ReverbDecay,   ReverbMix};
}

juce::StringArray getFxParameterIDs()
{
    using namespace ParamIDs;
    // All IDs of the reverb and distortion lists are here, but of the delay list only DelayState
    // and DelayTimeSync: its times, amount, feedback and DelayPPMode are not part of this group.
    return {ReverbState,
            ReverbSize,
            ReverbDamping,
            ReverbModFreq,
            ReverbModDepth,
            ReverbPredelay,
            ReverbDecay,
            ReverbMix,
            DistGain,
            DistState,
            DistortionType,
            DistTone,
            DelayState,
            DelayTimeSync,
            macro1,
            macro2,
            macro3,
            macro4,
            VCO2Portamento,
            VCFATAmount,
            VCO1FMAThAmount,
            VCO2FMATAmount,
            VCO2FreqATAmount,
            VCFModDepthATAmount,
            LFOATAmount,
            PPCBendATAmount,
            PPCLfoDepthATAmount,
            macro1ATAmount,
            macro2ATAmount,
            macro3ATAmount,
            macro4ATAmount,
            VCFEnvModVelocity,
            Macro1Velocity,
            Macro2Velocity,
            Macro3Velocity,
            Macro4Velocity};
}
