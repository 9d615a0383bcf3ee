/*
 * Checks how the float, integer and boolean parameters answer a host: which values they accept,
 * how they write and read texts, and what they report about steps, names and flags. The parameters
 * are built directly, without a processor, and are addressed with normalised positions from 0 to
 * 1. Reading a text returns a position and sets nothing; a separate call stores it. Where
 * acceptance matters, a counting subclass records the change callback, so a refused value must
 * leave both the stored value and the count alone.
 */
#include "parameters/ModulatorParameters.h"
#include "parameters/TK_ProcessorParameterFloat.h"
#include "parameters/TK_ProcessorParameterInt.h"
#include "parameters/TimebaseProcessorParameterFloat.h"
#include "processor/TK_ProcessorParameterBool.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace
{
const auto generic = juce::AudioProcessorParameter::genericParameter;

// Counts the accepted changes that reach valueChanged.
template <typename Base, typename ValueType> struct Counting : Base
{
    using Base::Base;
    // ValueType must match the argument of the base's virtual function, or the override does not
    // compile.
    void valueChanged(ValueType v) override
    {
        ++changes;
        last = v;
    }
    int changes = 0;
    ValueType last{};
};

// With a range of 0 to 1 the real value and the normalised position are the same number, so the
// tests can pass a value where a position is expected.
std::unique_ptr<TK_ProcessorParameterFloat> unitFloat(float interval)
{
    return std::make_unique<TK_ProcessorParameterFloat>("f", "F",
                                                        juce::NormalisableRange<float>(0.0f, 1.0f, interval),
                                                        0.0f, juce::String(), generic, nullptr, nullptr);
}

// Both limits belong to the range. The null text functions select the built-in texts and reading.
std::unique_ptr<TK_ProcessorParameterInt> intParameter(int minimum, int maximum, int defaultValue)
{
    return std::make_unique<TK_ProcessorParameterInt>("i", "I", minimum, maximum, defaultValue,
                                                      juce::String(), nullptr, nullptr);
}

std::unique_ptr<TK_ProcessorParameterBool> boolParameter(bool defaultValue)
{
    return std::make_unique<TK_ProcessorParameterBool>("b", "B", defaultValue, juce::String(), nullptr,
                                                       nullptr);
}

// Limiting to the range would not be enough for these: it would turn an infinity into an end of
// the range, and NaN fails every ordered comparison.
const float nonFinite[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity()};
} // namespace

TEST(HostParameterClasses, LockedParametersRefuseNewValues)
{
    Counting<TK_ProcessorParameterFloat, float> f("f", "F", {0.0f, 1.0f}, 0.2f, {}, generic, nullptr,
                                                  nullptr);
    // The default of 2 in 0 to 10 lies at position 0.2, the same position as the float's default.
    Counting<TK_ProcessorParameterInt, int> i("i", "I", 0, 10, 2, {}, nullptr, nullptr);
    Counting<TK_ProcessorParameterBool, bool> b("b", "B", false, {}, nullptr, nullptr);

    f.locked = true;
    i.locked = true;
    b.locked = true;
    // The offered values differ from the stored ones, so an accepted change could not go
    // unnoticed.
    f.setValue(0.7f);
    i.setValue(0.7f);
    b.setValue(1.0f);

    EXPECT_FLOAT_EQ(f.getValue(), 0.2f);
    EXPECT_FLOAT_EQ(i.getValue(), 0.2f);
    EXPECT_FLOAT_EQ(b.getValue(), 0.0f);
    EXPECT_EQ(f.changes + i.changes + b.changes, 0);

    // The host is still told the offered value; the parameter keeps its own.
    f.setValueNotifyingHost(0.9f);
    EXPECT_FLOAT_EQ(f.getValue(), 0.2f);

    f.locked = false;
    i.locked = false;
    b.locked = false;
    f.setValue(0.7f);
    i.setValue(0.7f);
    b.setValue(1.0f);

    EXPECT_FLOAT_EQ(f.getValue(), 0.7f);
    EXPECT_FLOAT_EQ(f.last, 0.7f);
    // Position 0.7 in 0 to 10 is the whole number 7.
    EXPECT_EQ(i.get(), 7);
    EXPECT_EQ(i.last, 7);
    EXPECT_TRUE(b.get());
    EXPECT_TRUE(b.last);
    // One change for each parameter: the 0.9 offered while the float was locked was not counted.
    EXPECT_EQ(f.changes + i.changes + b.changes, 3);
}

TEST(HostParameterClasses, NonFiniteValuesAndTextsLeaveTheValueAlone)
{
    // The defaults here and below are not the lowest value of their range, so a fall to the bottom
    // would show.
    Counting<TK_ProcessorParameterFloat, float> f("f", "F", {0.0f, 1.0f}, 0.25f, {}, generic, nullptr,
                                                  nullptr);
    Counting<TK_ProcessorParameterInt, int> i("i", "I", 0, 4, 1, {}, nullptr, nullptr);
    Counting<TK_ProcessorParameterBool, bool> b("b", "B", true, {}, nullptr, nullptr);

    for (auto x : nonFinite)
    {
        f.setValue(x);
        i.setValue(x);
        b.setValue(x);
    }

    EXPECT_FLOAT_EQ(f.getValue(), 0.25f);
    EXPECT_EQ(i.get(), 1);
    EXPECT_TRUE(b.get());
    EXPECT_EQ(f.changes + i.changes + b.changes, 0);

    for (auto* text : {"nan", "inf", "-inf", "NaN", "INF", "1e999"})
    {
        // "1e999" is written as a number but is too large for a float and becomes infinite, so it
        // is treated like "inf".
        EXPECT_FLOAT_EQ(f.getValueForText(text), 0.25f) << text;

        // Typed back by a host, the position keeps the value.
        f.setValue(f.getValueForText(text));
        EXPECT_FLOAT_EQ(f.get(), 0.25f) << text;
    }

    // The text for NaN must read back as a finite number; which number it is stays open.
    EXPECT_TRUE(std::isfinite(f.getText(std::numeric_limits<float>::quiet_NaN(), 0).getFloatValue()));
}

TEST(HostParameterClasses, FloatDefaultTextsFollowTheInterval)
{
    struct Case
    {
        float interval;
        float value;
        int maximumLength;
        const char* text;
    };

    // An interval of 0.01 needs two decimals, so 0.333 becomes "0.33"; an interval of 0 gives
    // seven. A maximum length of 0 sets no limit. A length of 5 leaves three decimals after "0.",
    // so 0.99996 rounds up to "1.000".
    const Case cases[] = {
        {0.01f, 0.333f, 0, "0.33"},
        {0.0f, 0.333f, 0, "0.3330000"},
        {0.0f, 0.333f, 3, "0.3"},
        {0.5f, 0.5f, 0, "0.5"},
        {0.001f, 0.25f, 0, "0.250"},
        {0.00001f, 0.2f, 0, "0.20000"},
        {1.0f, 1.0f, 0, "1"},
        // Within a maximum length the number is rounded, not cut: the float nearest 0.388 is 0.38799998.
        {0.0f, 0.38799998f, 5, "0.388"},
        {0.0f, 0.99996f, 5, "1.000"},
        {0.0f, 0.00004f, 6, "0.0000"},
    };

    for (const auto& c : cases)
    {
        auto p = unitFloat(c.interval);
        EXPECT_EQ(p->getText(c.value, c.maximumLength), c.text) << c.interval << " " << c.value;
    }

    EXPECT_EQ(TK_ProcessorParameterFloat::decimalPlacesForInterval(0.01f), 2);
    EXPECT_EQ(TK_ProcessorParameterFloat::decimalPlacesForInterval(0.5f), 1);
    EXPECT_EQ(TK_ProcessorParameterFloat::decimalPlacesForInterval(0.001f), 3);
    // An interval of 0 means no fixed step and gets seven decimals, while a whole-number interval
    // such as 3 gets none.
    EXPECT_EQ(TK_ProcessorParameterFloat::decimalPlacesForInterval(0.0f), 7);
    EXPECT_EQ(TK_ProcessorParameterFloat::decimalPlacesForInterval(3.0f), 0);
}

TEST(HostParameterClasses, FloatReadsTheLeadingNumberAndLimitsItToTheRange)
{
    TK_ProcessorParameterFloat p("f", "F", {-2.0f, 2.0f}, 0.0f, {}, generic, nullptr, nullptr);

    // Text after the number is ignored. The position is the distance from the minimum over the
    // width: (1.5 + 2) / 4 = 0.875.
    EXPECT_FLOAT_EQ(p.getValueForText("1.5 units"), 0.875f);
    EXPECT_FLOAT_EQ(p.getValueForText("-1"), 0.25f);
    // Text without a number reads as 0, which is the middle of this range and not its bottom.
    EXPECT_FLOAT_EQ(p.getValueForText("abc"), 0.5f);
    // 7 is limited to the maximum of 2, which is position 1.
    EXPECT_FLOAT_EQ(p.getValueForText("7"), 1.0f);
}

TEST(HostParameterClasses, FloatAnswersTheHostAsAContinuousParameter)
{
    auto p = unitFloat(0.01f);
    // The interval of 0.01 shapes the texts and values but is not reported as steps; the host is
    // given the largest int instead.
    EXPECT_EQ(p->getNumSteps(), 2147483647);
    EXPECT_FALSE(p->isDiscrete());
    EXPECT_FALSE(p->isBoolean());
    EXPECT_TRUE(p->isAutomatable());
    EXPECT_FALSE(p->isMetaParameter());
    EXPECT_EQ(p->getVersionHint(), 1);
    EXPECT_EQ(p->getParameterID(), "f");

    // The short constructor fills in an interval of 0.01, an empty label and the generic category.
    // The default of 0.5 lies at (0.5 + 1) / 2 = 0.75.
    TK_ProcessorParameterFloat short_("s", "Short", -1.0f, 1.0f, 0.5f);
    EXPECT_FLOAT_EQ(short_.getNormalisableRange().interval, 0.01f);
    EXPECT_FLOAT_EQ(short_.getDefaultValue(), 0.75f);
    EXPECT_EQ(short_.getLabel(), "");
    EXPECT_EQ(short_.getCategory(), generic);

    TK_ProcessorParameterFloat out("o", "Out", {0.0f, 1.0f}, 1.0f, "dB",
                                   juce::AudioProcessorParameter::outputGain, nullptr, nullptr);
    EXPECT_EQ(out.getCategory(), juce::AudioProcessorParameter::outputGain);
    EXPECT_EQ(out.getLabel(), "dB");
}

TEST(HostParameterClasses, IntegerStepsTextsAndReading)
{
    auto p = intParameter(-2, 2, 0);
    // Both ends count: 2 - (-2) + 1 = 5.
    EXPECT_EQ(p->getNumSteps(), 5);
    EXPECT_TRUE(p->isDiscrete());
    EXPECT_EQ(p->getText(0.5f, 0), "0");
    EXPECT_EQ(p->getText(1.0f, 0), "2");
    EXPECT_FLOAT_EQ(p->getDefaultValue(), 0.5f);
    EXPECT_EQ(p->getVersionHint(), 1);

    // The leading integer as atoi reads it.
    struct Case
    {
        const char* text;
        int value;
    };
    // The expected position is (value + 2) / 4. "x1" has no leading integer and reads as 0,
    // position 0.5. "-7" is limited to -2, and a number too large for an int ends at the maximum
    // of 2.
    const Case cases[] = {{"1.9", 1}, {" -1", -1}, {"+2", 2}, {"x1", 0}, {"-7", -2}, {"99999999999", 2}};

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(p->getValueForText(c.text), (float)(c.value + 2) / 4.0f) << c.text;

    // Positions snap to the nearest whole number.
    p->setValue(0.6f); // -2 + 2.4 = 0.4
    EXPECT_EQ(p->get(), 0);
    p->setValue(0.65f); // 0.6
    EXPECT_EQ(p->get(), 1);
    // The stored position is that of the snapped value, (1 + 2) / 4 = 0.75, and not the 0.65 that
    // was set.
    EXPECT_FLOAT_EQ(p->getValue(), 0.75f);
}

TEST(HostParameterClasses, BooleanTextsAndReading)
{
    auto p = boolParameter(true);
    EXPECT_FLOAT_EQ(p->getDefaultValue(), 1.0f);
    EXPECT_EQ(p->getNumSteps(), 2);
    EXPECT_TRUE(p->isBoolean());
    EXPECT_EQ(p->getText(1.0f, 1), "On");
    EXPECT_EQ(p->getText(0.49f, 0), "Off");
    // The switching point itself counts as on.
    EXPECT_EQ(p->getText(0.5f, 0), "On");

    struct Case
    {
        const char* text;
        bool on;
    };
    // The words match in upper or lower case. Other text is read as a number, and a number other
    // than zero is on, so "-3" is on. A leading space is not skipped before a word: " on" matches
    // none, holds no number and is off.
    const Case cases[] = {{"on", true},   {"YES", true},    {"True", true}, {"no", false},
                          {"OFF", false}, {"False", false}, {"2", true},    {"0", false},
                          {" on", false}, {"maybe", false}, {"-3", true}};

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(p->getValueForText(c.text), c.on ? 1.0f : 0.0f) << c.text;

    p->setValue(0.3f);
    EXPECT_FALSE(p->get());
    // The position is stored as 0 or 1, so the 0.3 does not survive.
    EXPECT_FLOAT_EQ(p->getValue(), 0.0f);
}

TEST(HostParameterClasses, CustomTextFunctionsAreUsed)
{
    TK_ProcessorParameterBool b(
        "b", "B", false, {}, [](bool on, int) { return on ? "MS" : "BEATS"; }, nullptr);
    EXPECT_EQ(b.getText(0.0f, 0), "BEATS");
    EXPECT_EQ(b.getText(1.0f, 0), "MS");

    TK_ProcessorParameterInt i(
        "i", "I", 0, 3, 0, {}, [](int v, int) { return "#" + juce::String(v); },
        [](const juce::String& t) { return t.substring(1).getIntValue(); });
    // The text function receives the real value 3 and not the position 1.
    EXPECT_EQ(i.getText(1.0f, 0), "#3");
    // The reading function returns a real value, which the parameter then normalises: 2 of 3 is
    // 2/3.
    EXPECT_FLOAT_EQ(i.getValueForText("#2"), 2.0f / 3.0f);
}

TEST(HostParameterClasses, FlagsAreReachedThroughTheBase)
{
    std::unique_ptr<juce::RangedAudioParameter> parameters[] = {
        unitFloat(0.0f),
        intParameter(0, 1, 0),
        boolParameter(false),
        std::make_unique<TimebaseProcessorParameterFloat>("t", "T",
                                                          juce::NormalisableRange<float>(0.0f, 1.0f), 0.0f,
                                                          juce::String(), generic, nullptr, nullptr),
        std::make_unique<ModulatorParameterFloat>("mf", "VCF Cutoff", "LFO Rate",
                                                  juce::NormalisableRange<float>(0.0f, 1.0f), 0.0f,
                                                  juce::String(), generic, nullptr, nullptr),
        std::make_unique<ModulatorParameterInt>("mi", "VCF Cutoff", "LFO Shape", 0, 9, 0, juce::String(),
                                                nullptr, nullptr)};

    for (auto& p : parameters)
    {
        // The flags are read through this pointer, so the check after the cast has to end the test
        // on null.
        auto* base = dynamic_cast<TK_ProcessorParameterBase*>(p.get());
        ASSERT_NE(base, nullptr) << p->getParameterID();
        EXPECT_FALSE(base->locked);
        EXPECT_TRUE(base->patchable);
    }
}

TEST(HostParameterClasses, ModulatorSettingsCarryTheirNames)
{
    ModulatorParameterFloat f("VCFFreqLfoRate", "VCF Cutoff", "LFO Rate", {0.0f, 1.0f}, 0.0f, {}, generic,
                              nullptr, nullptr);
    // The host sees the parent name and the setting name joined by a space.
    EXPECT_EQ(f.getName(100), "VCF Cutoff LFO Rate");
    EXPECT_EQ(f.parentName, "VCF Cutoff");
    EXPECT_EQ(f.settingName, "LFO Rate");

    // The integer setting's text function takes the value as a float.
    ModulatorParameterInt i(
        "VCFFreqLfoShape", "VCF Cutoff", "LFO Shape", 0, 9, 0, {},
        [](float v, int) { return juce::String(v * 0.5f); }, nullptr);
    EXPECT_EQ(i.getName(100), "VCF Cutoff LFO Shape");
    // Position 1 is the value 9, and half of it is 4.5.
    EXPECT_EQ(i.getText(1.0f, 0), "4.5");
    EXPECT_EQ(dynamic_cast<ModulatorParameterBase&>(i).settingName, "LFO Shape");
}
