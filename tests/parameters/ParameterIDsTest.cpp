/*
 * Pins the text of the parameter ID constants and the content and order of the lists built from
 * them, then checks the IDs against a real parameter layout. A table pairing constants with
 * literal texts is the common ground: one test compares the two sides, and others turn the
 * constants into a set to look up list entries and suffixed IDs. The last test builds the layout
 * and asks it for the IDs in the table and for the setting IDs formed from a modulatable
 * parameter's ID and a suffix.
 */
#include "parameters/ParameterIDs.h"
#include "parameters/XModProcessorParameterGenerator.h"
#include "processor/ParameterLayoutTestHost.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace
{
// Every parameter ID beside the text it must hold: patch files, host projects and controller maps store them.
const std::vector<std::pair<juce::String, const char*>> idsAndTexts{
    {ParamIDs::GlobalA440, "GlobalA440"},
    {ParamIDs::KeyboardMode, "KeyboardMode"},
    {ParamIDs::Polyphony, "Polyphony"},
    {ParamIDs::DontTrackHostTempo, "DontTrackHostTempo"},
    {ParamIDs::Hold, "Hold"},
    {ParamIDs::Vintage, "Vintage"},
    {ParamIDs::OctaveShift, "OctaveShift"},
    {ParamIDs::BendRange, "BendRange"},
    {ParamIDs::Portamento, "Portamento"},
    {ParamIDs::VCO2Portamento, "VCO2Portamento"},
    {ParamIDs::PortamentoState, "PortamentoState"},
    {ParamIDs::PPCLfoRate, "PPCLfoRate"},
    {ParamIDs::PPCLfoDepth, "PPCLfoDepth"},
    {ParamIDs::PPCBendAmount, "PPCBendAmount"},
    {ParamIDs::VCO1FreqCoarse, "VCO1FreqCoarse"},
    {ParamIDs::VCO2FreqCoarse, "VCO2FreqCoarse"},
    {ParamIDs::VCO1FreqFine, "VCO1FreqFine"},
    {ParamIDs::VCO2FreqFine, "VCO2FreqFine"},
    {ParamIDs::VCO1FmLfoDepth, "VCO1FmLfoDepth"},
    {ParamIDs::VCO2FmLfoDepth, "VCO2FmLfoDepth"},
    {ParamIDs::VCO1FmEnvDepth, "VCO1FmEnvDepth"},
    {ParamIDs::VCO2FmEnvDepth, "VCO2FmEnvDepth"},
    {ParamIDs::VCO1FmLfoShape, "VCO1FmLfoShape"},
    {ParamIDs::VCO2FmLfoShape, "VCO2FmLfoShape"},
    {ParamIDs::VCO1FmEnvSource, "VCO1FmEnvSource"},
    {ParamIDs::VCO2FmEnvSource, "VCO2FmEnvSource"},
    {ParamIDs::VCO1PulseWidth, "VCO1PulseWidth"},
    {ParamIDs::VCO2PulseWidth, "VCO2PulseWidth"},
    {ParamIDs::VCO1PwmDepth, "VCO1PwmDepth"},
    {ParamIDs::VCO2PwmDepth, "VCO2PwmDepth"},
    {ParamIDs::VCO1PwmSource, "VCO1PwmSource"},
    {ParamIDs::VCO2PwmSource, "VCO2PwmSource"},
    {ParamIDs::VCO1Shape, "VCO1Shape"},
    {ParamIDs::VCO2Shape, "VCO2Shape"},
    {ParamIDs::VCOSync, "VCOSync"},
    {ParamIDs::VCOLfoMode, "VCOLfoMode"},
    {ParamIDs::SubOscFreqCoarse, "SubOscFreqCoarse"},
    {ParamIDs::SubOscFreqFine, "SubOscFreqFine"},
    {ParamIDs::SubOscShape, "SubOscShape"},
    {ParamIDs::NoiseType, "NoiseType"},
    {ParamIDs::LFOFreq, "LFOFreq"},
    {ParamIDs::LFOSync, "LFOSync"},
    {ParamIDs::LFORetrigger, "LFORetrigger"},
    {ParamIDs::SHLevel1, "SHLevel1"},
    {ParamIDs::SHLevel2, "SHLevel2"},
    {ParamIDs::SHSource1, "SHSource1"},
    {ParamIDs::SHSource2, "SHSource2"},
    {ParamIDs::SHTriggerSource, "SHTriggerSource"},
    {ParamIDs::SHOutputLag, "SHOutputLag"},
    {ParamIDs::VCO1Amp, "VCO1Amp"},
    {ParamIDs::VCO2Amp, "VCO2Amp"},
    {ParamIDs::SubOscAmp, "SubOscAmp"},
    {ParamIDs::NoiseAmp, "NoiseAmp"},
    {ParamIDs::NoiseRingMod, "NoiseRingMod"},
    {ParamIDs::VCFFreq, "VCFFreq"},
    {ParamIDs::VCFResonance, "VCFResonance"},
    {ParamIDs::FilterType, "FilterType"},
    {ParamIDs::HPFCutoff, "HPFCutoff"},
    {ParamIDs::KbrdTrack, "KbrdTrack"},
    {ParamIDs::KeyboardTrackSwitch, "KeyboardTrackSwitch"},
    {ParamIDs::VCFLfoModDepth, "VCFLfoModDepth"},
    {ParamIDs::VCFLfoModSource, "VCFLfoModSource"},
    {ParamIDs::VCFEnvModDepth, "VCFEnvModDepth"},
    {ParamIDs::VCFEnvModSource, "VCFEnvModSource"},
    {ParamIDs::VCAGain, "VCAGain"},
    {ParamIDs::VCAModAmount, "VCAModAmount"},
    {ParamIDs::VCAModSource, "VCAModSource"},
    {ParamIDs::ARAttack, "ARAttack"},
    {ParamIDs::ARRelease, "ARRelease"},
    {ParamIDs::ADSRAttack, "ADSRAttack"},
    {ParamIDs::ADSRDecay, "ADSRDecay"},
    {ParamIDs::ADSRSustain, "ADSRSustain"},
    {ParamIDs::ADSRRelease, "ADSRRelease"},
    {ParamIDs::AREnvTriggerSource, "AREnvTriggerSource"},
    {ParamIDs::ADSREnvTriggerSource, "ADSREnvTriggerSource"},
    {ParamIDs::ADSRAutoRepeat, "ADSRAutoRepeat"},
    {ParamIDs::VelocityDestination, "VelocityDestination"},
    {ParamIDs::VCFVelocity, "VCFVelocity"},
    {ParamIDs::VCAVelocity, "VCAVelocity"},
    {ParamIDs::VCFEnvModVelocity, "VCFEnvModVelocity"},
    {ParamIDs::Macro1Velocity, "Macro1Velocity"},
    {ParamIDs::Macro2Velocity, "Macro2Velocity"},
    {ParamIDs::Macro3Velocity, "Macro3Velocity"},
    {ParamIDs::Macro4Velocity, "Macro4Velocity"},
    {ParamIDs::ATDestination, "ATDestination"},
    {ParamIDs::VCFATAmount, "VCFATAmount"},
    {ParamIDs::VCFModDepthATAmount, "VCFModDepthATAmount"},
    {ParamIDs::VCO2FreqATAmount, "VCO2FreqATAmount"},
    {ParamIDs::VCO1FMAThAmount, "VCO1FMAThAmount"},
    {ParamIDs::VCO2FMATAmount, "VCO2FMATAmount"},
    {ParamIDs::LFOATAmount, "LFOATAmount"},
    {ParamIDs::PPCBendATAmount, "PPCBendATAmount"},
    {ParamIDs::PPCLfoDepthATAmount, "PPCLfoDepthATAmount"},
    {ParamIDs::macro1ATAmount, "macro1ATAmount"},
    {ParamIDs::macro2ATAmount, "macro2ATAmount"},
    {ParamIDs::macro3ATAmount, "macro3ATAmount"},
    {ParamIDs::macro4ATAmount, "macro4ATAmount"},
    {ParamIDs::OutputAmp, "OutputAmp"},
    {ParamIDs::PanMode, "PanMode"},
    {ParamIDs::PanSpread, "PanSpread"},
    {ParamIDs::DelayState, "DelayState"},
    {ParamIDs::DelayPPMode, "DelayPPMode"},
    {ParamIDs::DelayAmount, "DelayAmount"},
    {ParamIDs::DelayFeedback, "DelayFeedback"},
    {ParamIDs::DelayTimeL, "DelayTimeL"},
    {ParamIDs::DelayTimeR, "DelayTimeR"},
    {ParamIDs::DelayTimeSync, "DelayTimeSync"},
    {ParamIDs::ReverbState, "ReverbState"},
    {ParamIDs::ReverbSize, "ReverbSize"},
    {ParamIDs::ReverbDamping, "ReverbDamping"},
    {ParamIDs::ReverbDecay, "ReverbDecay"},
    {ParamIDs::ReverbMix, "ReverbMix"},
    {ParamIDs::ReverbModFreq, "ReverbModFreq"},
    {ParamIDs::ReverbModDepth, "ReverbModDepth"},
    {ParamIDs::ReverbPredelay, "ReverbPredelay"},
    {ParamIDs::DistState, "DistState"},
    {ParamIDs::DistortionType, "DistortionType"},
    {ParamIDs::DistGain, "DistGain"},
    {ParamIDs::DistTone, "DistTone"},
    {ParamIDs::macro1, "macro1"},
    {ParamIDs::macro2, "macro2"},
    {ParamIDs::macro3, "macro3"},
    {ParamIDs::macro4, "macro4"},
};

// Turns literals into a StringArray, so that a list can be compared as a whole; its equality takes
// in length, order and letter case.
juce::StringArray strings(std::initializer_list<const char*> texts)
{
    juce::StringArray result;
    for (auto* t : texts)
        result.add(t);
    return result;
}
} // namespace

TEST(ParameterIDs, EveryIDHoldsItsTextAndIsUnique)
{
    std::set<juce::String> seen;

    for (const auto& [constant, text] : idsAndTexts)
    {
        // The expected side is a literal and not the constant again, so a changed constant fails
        // here instead of changing both sides.
        EXPECT_EQ(constant, juce::String(text));
        // insert() reports false when the text is already in the set, which catches two constants
        // that hold the same ID.
        EXPECT_TRUE(seen.insert(constant).second) << text;
    }

    // The set drops duplicates, so this is the number of distinct IDs. A new parameter ID needs a
    // row in the table and this number raised by one.
    EXPECT_EQ(seen.size(), 123u);
}

// Pins the suffixes twice against the same literals: once as the list getAll() returns and once as
// the single constants. If the texts of two constants were swapped, the second comparison would
// show it even if the list still looked right.
TEST(ParameterIDs, XModSuffixesInTheirOrder)
{
    const auto expected =
        strings({"LfoRate", "LfoDepth", "LfoShape", "LfoSnH", "LfoSmooth", "LfoResync", "LfoFadeIn",
                 "EnvAttack", "EnvDecay", "EnvSusTime", "EnvSusLvl", "EnvRelease", "EnvAmp", "EnvVelo"});
    EXPECT_EQ(XModSuffixes::getAll(), expected);

    using namespace XModSuffixes;
    // Written in the same order as the literals above; a new suffix has to go into both at the
    // same place.
    const juce::StringArray constants{LfoRate,   LfoDepth,   LfoShape,  LfoSnH,   LfoSmooth,
                                      LfoResync, LfoFadeIn,  EnvAttack, EnvDecay, EnvSusTime,
                                      EnvSusLvl, EnvRelease, EnvAmp,    EnvVelo};
    EXPECT_EQ(constants, expected);
}

// A modulatable parameter's settings live in the same layout under its ID plus a suffix. If such a
// combination were also a plain parameter's ID, two parameters would claim one name: a parameter
// called "VCFFreqLfoRate", for example, would collide with the "LfoRate" setting of "VCFFreq".
TEST(ParameterIDs, NoSuffixedIDOrSuffixIsAParameterID)
{
    // A set for lookups by ID; count() on it gives 0 or 1.
    std::set<juce::String> ids;
    for (const auto& entry : idsAndTexts)
        ids.insert(entry.first);

    for (const auto& suffix : XModSuffixes::getAll())
    {
        EXPECT_EQ(ids.count(suffix), 0u) << suffix;

        // Tries the suffix on every ID in the table, whether or not that parameter is modulatable,
        // so a parameter can become modulatable later without a clash of names.
        for (const auto& entry : idsAndTexts)
            EXPECT_EQ(ids.count(entry.first + suffix), 0u) << entry.first + suffix;
    }
}

// The index counts from 0 but the IDs count from 1, so index 0 gives "macro1" and index 3 gives
// "macro4".
TEST(ParameterIDs, MacroIDsByIndex)
{
    const char* expected[] = {"macro1", "macro2", "macro3", "macro4"};

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(getMacroParameterID(i), juce::String(expected[i]));
}

// Compares with literal texts in a fixed order, so adding, dropping or moving an entry in one of
// the lists fails here, and so does a change to the text of a listed constant.
TEST(ParameterIDs, FixedListsHoldTheIDsInOrder)
{
    EXPECT_EQ(getDistortionParameterIDs(), strings({"DistGain", "DistState", "DistTone", "DistortionType"}));
    EXPECT_FALSE(getDistortionParameterIDs().contains("CompThresh"));

    // The on/off state comes near the end of this list, while the reverb list begins with its own;
    // the order follows no common pattern and has to be kept list by list.
    EXPECT_EQ(getDelayParameterIDs(), strings({"DelayPPMode", "DelayAmount", "DelayFeedback", "DelayTimeL",
                                               "DelayTimeR", "DelayState", "DelayTimeSync"}));

    EXPECT_EQ(getReverbParameterIDs(),
              strings({"ReverbState", "ReverbSize", "ReverbDamping", "ReverbModFreq", "ReverbModDepth",
                       "ReverbPredelay", "ReverbDecay", "ReverbMix"}));

    // This is not the three lists above joined together. It holds the eight reverb IDs in their
    // own order, the four distortion IDs with the last two swapped, and only "DelayState" and
    // "DelayTimeSync" of the seven delay IDs. It also holds IDs from none of those lists, such as
    // "macro1" and "VCO2Portamento". Building it from the other lists would change both its
    // content and its order.
    EXPECT_EQ(getFxParameterIDs(), strings({"ReverbState",
                                            "ReverbSize",
                                            "ReverbDamping",
                                            "ReverbModFreq",
                                            "ReverbModDepth",
                                            "ReverbPredelay",
                                            "ReverbDecay",
                                            "ReverbMix",
                                            "DistGain",
                                            "DistState",
                                            "DistortionType",
                                            "DistTone",
                                            "DelayState",
                                            "DelayTimeSync",
                                            "macro1",
                                            "macro2",
                                            "macro3",
                                            "macro4",
                                            "VCO2Portamento",
                                            "VCFATAmount",
                                            "VCO1FMAThAmount",
                                            "VCO2FMATAmount",
                                            "VCO2FreqATAmount",
                                            "VCFModDepthATAmount",
                                            "LFOATAmount",
                                            "PPCBendATAmount",
                                            "PPCLfoDepthATAmount",
                                            "macro1ATAmount",
                                            "macro2ATAmount",
                                            "macro3ATAmount",
                                            "macro4ATAmount",
                                            "VCFEnvModVelocity",
                                            "Macro1Velocity",
                                            "Macro2Velocity",
                                            "Macro3Velocity",
                                            "Macro4Velocity"}));
}

// Catches a list entry that matches no ID in the table, such as a misspelt one, even if the
// literal lists above were written with the same mistake.
TEST(ParameterIDs, EveryListedIDIsAParameterID)
{
    std::set<juce::String> ids;
    for (const auto& entry : idsAndTexts)
        ids.insert(entry.first);

    // The four lists are copied into one temporary initializer list, which lives until the outer
    // loop ends, so the references into it stay valid.
    for (const auto& list :
         {getDistortionParameterIDs(), getDelayParameterIDs(), getReverbParameterIDs(), getFxParameterIDs()})
        for (const auto& id : list)
            EXPECT_EQ(ids.count(id), 1u) << id;
}

// Asks the layout for parameters by ID in two passes: first the IDs in the table, then the
// settings of each modulatable parameter found in the processor.
TEST(ParameterIDs, EveryIDAndEverySettingIDNamesAParameterOfTheLayout)
{
    test::ParameterLayoutHost host;

    // getParameter() returns null for an ID that the layout does not have, so a constant without a
    // parameter behind it shows up here, named by its literal text.
    for (const auto& entry : idsAndTexts)
        EXPECT_NE(host.tree->getParameter(entry.first), nullptr) << entry.second;

    int modulatable = 0;

    for (auto* p : host.processor.getParameters())
    {
        // The cast gives null for a parameter of another type, so only those derived from
        // ParameterBase, the modulatable ones, are counted and looked into.
        if (auto* base = dynamic_cast<XModProcessorParameterGenerator::ParameterBase*>(p))
        {
            ++modulatable;

            // Each of them needs a parameter for all 14 suffixes, which makes 69 * 14 = 966
            // lookups in all.
            for (const auto& suffix : XModSuffixes::getAll())
                EXPECT_NE(host.tree->getParameter(base->parentID + suffix), nullptr)
                    << base->parentID + suffix;
        }
    }

    // Without this total the loop could pass having checked nothing: if the cast matched no
    // parameter, no suffix would be looked up. The number changes when a modulatable parameter is
    // added or removed.
    EXPECT_EQ(modulatable, 69);
}
