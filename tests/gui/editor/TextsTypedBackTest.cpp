#include "TestHelpers.h"
#include "gui/editor/Zorvan_XMod_Parameter_Display.h"
#include "gui/foundation/Zorvan_Parameter_Display.h"
#include "parameters/ModulatorParameters.h"
#include "parameters/TimeUnit.h"
#include "processor/ProcessorFolders.h"
#include "processor/Zorvan3AudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

// The rule: every text a control shows, typed back into the display that shows it, gives a value that shows
// the same text again, and plays what the text names to within its last digit. Every parameter, at every
// position of a fine grid and just off it, in beats and in seconds, at several tempos, with the LFO's sync
// off and on: the preset bar's display for the instrument's parameters, the X-mod panel's for their
// settings.

namespace texts_typed_back
{
struct Texts
{
    Texts()
    {
        display.setSize(400, 40);
        xmodDisplay.setSize(400, 40);
    }

    juce::AudioProcessorValueTreeState& tree() { return processor.getParameterTree(); }

    // The display's mode and tempo, as the processor's first block after a change sets them.
    void select(int mode, double bpm, bool synced)
    {
        tree()
            .getParameter("DontTrackHostTempo")
            ->setValueNotifyingHost(mode == qelt::TimeUnit::millisecondsMode ? 1.0f : 0.0f);
        tree().getParameter("LFOSync")->setValueNotifyingHost(synced ? 1.0f : 0.0f);
        processor.getTimeUnit().setMode(mode);
        processor.getTimeUnit().setBpm(bpm);
    }

    // The number a text names, and the size of its last digit; false for a text that names no plain number
    // in the value's own units (a beat fraction, a time of a parameter held in beats, a name, decibels).
    static bool plainNumber(const juce::String& text, double& number, double& lastDigit)
    {
        auto cleaned = text.trim();
        if (cleaned.endsWith(" S") || cleaned.endsWith("s"))
            cleaned = cleaned.dropLastCharacters(cleaned.endsWith(" S") ? 2 : 1);
        else if (cleaned.endsWith(" Hz"))
            cleaned = cleaned.dropLastCharacters(3);
        if (cleaned.isEmpty() || !cleaned.containsOnly("-0123456789."))
            return false;
        number = cleaned.getDoubleValue();
        const auto point = cleaned.indexOfChar('.');
        lastDigit = point < 0 ? 1.0 : std::pow(10.0, -(cleaned.length() - point - 1));
        return true;
    }

    test::ProcessorFolders folders;
    Zorvan3AudioProcessor processor;
    Zorvan_Parameter_Display display{processor.getParameterTree(), processor};
    Zorvan_XMod_Parameter_Display xmodDisplay{processor.getParameterTree(),
                                              Zorvan_XMod_Parameter_Display::lfo};
};

struct Combination
{
    int mode;
    double bpm;
    bool synced;
};

const std::vector<Combination>& combinations()
{
    static const std::vector<Combination> all{{1, 120.0, false}, {2, 120.0, false}, {1, 97.0, true},
                                              {2, 97.0, true},   {1, 175.0, false}, {2, 175.0, true}};
    return all;
}

// Which parameters count as times and rates: their texts are what the count is of.
bool isTimeOrRate(const juce::RangedAudioParameter& p)
{
    const auto id = p.getParameterID();
    for (const auto* suffix : {"LfoRate", "LfoFadeIn", "EnvAttack", "EnvDecay", "EnvSusTime", "EnvRelease"})
        if (id.endsWith(suffix))
            return true;
    for (const auto* time : {"ARAttack", "ARRelease", "ADSRAttack", "ADSRDecay", "ADSRRelease", "PPCLfoRate",
                             "LFOFreq", "DelayTimeL", "DelayTimeR", "SHOutputLag", "ReverbPredelay",
                             "Portamento", "VCO2Portamento", "ReverbModFreq"})
        if (id == time)
            return true;
    return false;
}

struct Failures
{
    int checked = 0, timeTexts = 0;
    std::map<std::string, int> byParameter;
    std::vector<std::string> examples;

    void fail(const juce::RangedAudioParameter& p, const juce::String& what)
    {
        ++byParameter[p.getParameterID().toStdString()];
        if (examples.size() < 30)
            examples.push_back((p.getParameterID() + ": " + what).toStdString());
    }

    void report()
    {
        int total = 0;
        std::string text;
        for (const auto& [id, count] : byParameter)
        {
            total += count;
            text += id + " " + std::to_string(count) + "; ";
        }
        for (const auto& example : examples)
            text += "\n  " + example;
        EXPECT_EQ(total, 0) << "of " << checked << " texts (" << timeTexts
                            << " of times and rates): " << text;
    }
};

// A text shown, typed back: the same text shows again, and a plain number plays within its last digit.
void checkTypedBack(Failures& failures, const juce::RangedAudioParameter& p, const juce::String& shown,
                    const juce::String& shownAgain, const juce::String& where)
{
    ++failures.checked;
    if (isTimeOrRate(p))
        ++failures.timeTexts;
    if (shownAgain != shown)
    {
        failures.fail(p, "\"" + shown + "\" typed back shows \"" + shownAgain + "\" " + where);
        return;
    }
    double number = 0.0, lastDigit = 0.0;
    const auto plays = p.convertFrom0to1(p.getValue());
    // Times held in beats and named in seconds are read by their own rules, which their own tests check.
    const bool sameUnits = !p.isDiscrete() && !p.getParameterID().contains("Lfo") &&
                           !p.getParameterID().contains("Env") && p.getParameterID() != "PPCLfoRate" &&
                           !p.getParameterID().startsWith("DelayTime") && p.getParameterID() != "LFOFreq";
    if (sameUnits && Texts::plainNumber(shown, number, lastDigit) && std::abs(plays - number) > lastDigit)
        failures.fail(p, "\"" + shown + "\" plays " + juce::String(plays, 7) + " " + where);
}

// The X-mod settings: those of the first two modulatable parameters, or of every one.
std::vector<juce::RangedAudioParameter*> xmodSettings(Texts& t, bool firstTwoOnly)
{
    std::vector<juce::RangedAudioParameter*> settings;
    juce::StringArray parents;
    for (auto* parameter : t.processor.getParameters())
        if (auto* setting = dynamic_cast<ModulatorParameterBase*>(parameter))
        {
            parents.addIfNotAlreadyThere(setting->parentName);
            if (!firstTwoOnly || parents.indexOf(setting->parentName) < 2)
                settings.push_back(dynamic_cast<juce::RangedAudioParameter*>(parameter));
        }
    return settings;
}

std::vector<float> positions()
{
    std::vector<float> all;
    for (int i = 0; i <= 40; ++i)
    {
        all.push_back(static_cast<float>(i) / 40.0f);
        // Off the grid, as a host or an older project leaves values.
        all.push_back(static_cast<float>(i) / 40.0f * 0.999f + 0.0003f);
    }
    return all;
}

// Chooses the combination's mode, tempo and sync; what a failure says of it.
juce::String choose(Texts& t, const Combination& c)
{
    t.select(c.mode, c.bpm, c.synced);
    return juce::String("(mode ") + juce::String(c.mode) + ", " + juce::String(c.bpm) + " bpm" +
           (c.synced ? ", synced)" : ")");
}

// At every combination, every position of each parameter given: the display shows it (show), its text is
// typed back into its field (label), as the user does, and the display shows the value that made.
template <typename Field, typename Parameters, typename Show>
void typeEveryTextBack(Texts& t, Field& label, Parameters&& parameters, Show&& show)
{
    Failures failures;
    for (const auto& c : combinations())
    {
        const auto where = choose(t, c);
        for (auto* p : parameters())
            for (const auto position : positions())
            {
                p->setValueNotifyingHost(position);
                show(*p);
                const auto shown = label.getText();
                label.setText(shown, juce::dontSendNotification);
                label.textWasEdited();
                show(*p);
                checkTypedBack(failures, *p, shown, label.getText(), where);
            }
    }
    failures.report();
}

// The preset bar's display: every parameter it shows, its text typed into its value field.
TEST(TextsTypedBack, EveryTextOfThePresetBarsDisplayTypedBackShowsItselfAndPlaysWhatItNames)
{
    Texts t;
    typeEveryTextBack(
        t, t.display.getValueLabel(),
        [&]
        {
            std::vector<juce::RangedAudioParameter*> shown;
            for (auto* parameter : t.processor.getParameters())
            {
                auto* p = dynamic_cast<juce::RangedAudioParameter*>(parameter);
                if (p != nullptr && dynamic_cast<ModulatorParameterBase*>(p) == nullptr &&
                    p->getParameterID() != "DontTrackHostTempo" && p->getParameterID() != "LFOSync" &&
                    !p->getParameterID().startsWith("macro"))
                    shown.push_back(p);
            }
            return shown;
        },
        [&](juce::RangedAudioParameter& p)
        { t.display.parameterChanged(p.getParameterID(), p.convertFrom0to1(p.getValue())); });
}

// The X-mod panel's display: every setting of two modulatable parameters, its text typed into its field.
TEST(TextsTypedBack, EveryTextOfTheXModDisplayTypedBackShowsItselfAndPlaysWhatItNames)
{
    Texts t;
    typeEveryTextBack(
        t, t.xmodDisplay.getValueLabel(), [&] { return xmodSettings(t, true); },
        [&](juce::RangedAudioParameter& p)
        {
            t.xmodDisplay.setCurrentSetting(&p, p.convertFrom0to1(p.getValue()));
            t.xmodDisplay.handleAsyncUpdate();
        });
}

// Every setting of every modulatable parameter (each one's fourteen are made alike), as the X-mod display
// writes its text and reads it typed back, in beats and in seconds.
TEST(TextsTypedBack, EveryXModSettingsTextTypedBackShowsItselfAndPlaysWhatItNames)
{
    Texts t;
    Failures failures;
    for (const auto& c : {combinations()[0], combinations()[3]})
    {
        const auto where = choose(t, c);
        for (auto* p : xmodSettings(t, false))
            for (const auto position : positions())
            {
                p->setValue(position);
                const auto shown = p->getText(p->getValue(), 6);
                auto number = shown;
                const auto named = TK_Parameter_Display::positionOfNamedStep(*p, shown, 6);
                if (named >= 0.0f)
                    p->setValue(named);
                else if (TK_Parameter_Display::parseTypedValue(number))
                    p->setValue(p->getValueForText(shown));
                checkTypedBack(failures, *p, shown, p->getText(p->getValue(), 6), where);
            }
    }
    failures.report();
}
} // namespace texts_typed_back
