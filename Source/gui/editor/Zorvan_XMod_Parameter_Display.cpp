/*
 * Shows the name and value of an X-mod setting for a short time, then falls back to the dimmed
 * name of its parent parameter. A press on a slider is passed on as a parameter change;
 * handleAsyncUpdate writes the labels and starts the timer, and timerCallback returns to rest.
 * These steps share the current setting and its value, the latter in real units, not normalised.
 * Typed text takes the opposite way, from the value label into the current setting.
 */
#include "gui/editor/Zorvan_XMod_Parameter_Display.h"

#include "gui/editor/Zorvan_XMod_Panel.h"
#include "gui/foundation/EmbeddedFonts.h"
#include "parameters/EditHistory.h"
#include "parameters/ModulatorParameters.h"
#include "parameters/ParameterIDs.h"
#include "parameters/XModProcessorParameterGenerator.h"

namespace
{
using XModParent = XModProcessorParameterGenerator::ParameterBase;

// A parameter without X-mod settings, or nullptr, fails the cast and gives an empty list, so loops
// over the result simply do nothing.
juce::StringArray xmodLfoSettingIDs(juce::RangedAudioParameter* parameter)
{
    const auto* parent = dynamic_cast<const XModParent*>(parameter);
    return parent != nullptr ? parent->lfoIDs : juce::StringArray();
}

juce::StringArray xmodEnvelopeSettingIDs(juce::RangedAudioParameter* parameter)
{
    const auto* parent = dynamic_cast<const XModParent*>(parameter);
    return parent != nullptr ? parent->envelopeIDs : juce::StringArray();
}

const ModulatorParameterBase* asXModSetting(const juce::RangedAudioParameter* parameter)
{
    return dynamic_cast<const ModulatorParameterBase*>(parameter);
}
} // namespace

Zorvan_XMod_Parameter_Display::Zorvan_XMod_Parameter_Display(
    juce::AudioProcessorValueTreeState& parameterTree, XModType type)
    : TK_Parameter_Display(parameterTree)
    , targetSettingID(lfoDepthParameterID(ParamIDs::VCFFreq))
{
    labelFont = loadDigital7ItalicTypeface();
    // Must be set before addParameterListeners, which calls it for each parameter; calling an
    // empty std::function throws.
    settingIDs = type == lfo ? xmodLfoSettingIDs : xmodEnvelopeSettingIDs;
    valueLabel.onTextEdited = [this] { applyTypedValue(); };
    addParameterListeners();
    makeNameReadOnly();
    dimLabels();
    refreshFromTarget();
}

Zorvan_XMod_Parameter_Display::~Zorvan_XMod_Parameter_Display()
{
    // Listeners go first, so that no further change can ask for an update after the pending one
    // has been cancelled.
    removeParameterListeners();
    cancelPendingUpdate();
    stopTimer();
}

// Adding and removing listeners share this walk, so they visit the settings by the same rule.
// Children of the state that name no parameter are skipped.
void Zorvan_XMod_Parameter_Display::forEachListenedSetting(
    const std::function<void(const juce::String&)>& function)
{
    for (const auto& child : parameters.state)
        if (auto* parameter = parameters.getParameter(child.getProperty("id").toString()))
            for (const auto& id : settingIDs(parameter))
                function(id);
}

void Zorvan_XMod_Parameter_Display::addParameterListeners()
{
    forEachListenedSetting([this](const juce::String& id) { parameters.addParameterListener(id, this); });
}

void Zorvan_XMod_Parameter_Display::removeParameterListeners()
{
    forEachListenedSetting([this](const juce::String& id) { parameters.removeParameterListener(id, this); });
}

void Zorvan_XMod_Parameter_Display::makeNameReadOnly()
{
    nameLabel.setEditable(false, false, true);
}

void Zorvan_XMod_Parameter_Display::showIdleText()
{
    makeNameReadOnly();
    dimLabels();
    refreshFromTarget();
}

void Zorvan_XMod_Parameter_Display::showTargetName()
{
    const auto* setting = asXModSetting(currentParameter.load());
    // Without an X-mod setting both labels stay as they are.
    if (setting == nullptr)
        return;
    nameLabel.setText(setting->parentName, juce::dontSendNotification);
    valueLabel.setVisible(false);
}

void Zorvan_XMod_Parameter_Display::setLabelAlpha(juce::uint8 alpha)
{
    // Starts from the look-and-feel's colour each time, so repeated dimming does not add up and a
    // new skin's colour is picked up. The dimmed alpha of 178 out of 255 is about 70 percent.
    const auto colour = getLookAndFeel().findColour(labelColourId).withAlpha(alpha);
    nameLabel.setColour(labelColourId, colour);
    valueLabel.setColour(labelColourId, colour);
}

void Zorvan_XMod_Parameter_Display::dimLabels()
{
    setLabelAlpha(dimmedAlpha);
}

void Zorvan_XMod_Parameter_Display::brightenLabels()
{
    setLabelAlpha(255);
}

void Zorvan_XMod_Parameter_Display::refreshFromTarget()
{
    if (auto* setting = parameters.getParameter(targetSettingID))
    {
        const auto& range = setting->getNormalisableRange();
        // Turns the normalised value into real units and snaps it to a legal step. In a linear
        // range of 0 to 10 with steps of 0.5, 0.33 becomes 3.3 and then 3.5.
        currentValue =
            range.snapToLegalValue(range.convertFrom0to1(juce::jlimit(0.0f, 1.0f, setting->getValue())));
        currentParameter = setting;
    }
    // Called directly to go to rest at once, which also ends a value display still running.
    timerCallback();
}

void Zorvan_XMod_Parameter_Display::setCurrentSetting(juce::RangedAudioParameter* setting, double value)
{
    currentParameter = setting;
    currentValue = value;
}

void Zorvan_XMod_Parameter_Display::timerCallback()
{
    showTargetName();
    dimLabels();
    // JUCE timers repeat until stopped; this makes it a single shot.
    stopTimer();
}

void Zorvan_XMod_Parameter_Display::handleAsyncUpdate()
{
    const IgnoreChanges ignore(*this);
    auto* parameter = currentParameter.load();
    const auto* setting = asXModSetting(parameter);
    if (setting == nullptr)
        return;

    nameLabel.setText(setting->settingName + ": ", juce::dontSendNotification);
    // The value is snapped in real units and then converted back, because getText takes a
    // normalised value.
    const auto snapped = parameter->getNormalisableRange().snapToLegalValue((float)currentValue.load());
    valueLabel.setText(parameter->getText(parameter->convertTo0to1(snapped), 6), juce::dontSendNotification);
    valueLabel.setVisible(true);
    brightenLabels();
    // Restarts the countdown, so during a run of changes the value stays up until four seconds
    // after the last one shown.
    startTimer(showTime);
}

// Treats the press as a change to the slider's present value, so the setting is shown before
// anything moves.
void Zorvan_XMod_Parameter_Display::sliderMouseDown(TKJuce_Slider* slider)
{
    parameterChanged(slider->getName(), (float)slider->getValue());
}

void Zorvan_XMod_Parameter_Display::applyTypedValue()
{
    auto* parameter = currentParameter.load();
    const auto typed = valueLabel.getText();
    auto number = typed;
    // The text is first matched against the parameter's named steps. A match is a normalised
    // position that can be set as it is; a negative result means none was found.
    const auto named = parameter != nullptr ? positionOfNamedStep(*parameter, typed, 6) : -1.0f;
    if (named < 0.0f && !parseTypedValue(number))
    {
        // Text that is neither a named step nor a number changes nothing; the label is rewritten
        // with the current value.
        handleAsyncUpdate();
        return;
    }
    if (parameter == nullptr)
        return;

    // A typed value is a user edit like a drag: one gesture for the host, one step to undo.
    const EditHistory::UserAction action(EditHistory::undoManagerOf(parameters));
    // The gesture opens inside the undo action and closes before the tree is recorded, so all
    // three belong to the same step.
    parameter->beginChangeGesture();
    // The time settings read the unit a user types ("500 ms" while times show in beats), so they get the text
    // as typed; the cleaned copy only decides whether it holds a number at all.
    parameter->setValueNotifyingHost(named >= 0.0f ? named : parameter->getValueForText(typed));
    parameter->endChangeGesture();
    // The tree records parameter values on a timer; recording now keeps the change in this transaction.
    parameters.copyState();
}

void Zorvan_XMod_Parameter_Display::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const auto font = labelFont.withHeight((float)h * 0.4f);
    nameLabel.setFont(font);
    valueLabel.setFont(font);

    // Leaves a margin of 25 pixels on each side and never goes below zero, even when the component
    // is narrower than 50.
    const int inner = juce::jmax(0, w - 50);
    // Reserves room for ten wide characters, capped at the inner width so that the name's width
    // cannot turn negative.
    const int valueWidth = juce::jmin(inner, (int)std::ceil(font.getStringWidthFloat("XXXXXXXXXX")));
    // The value sits at the right and the name takes the rest. With a width of 400 and a value
    // width of 120, inner is 350, the value spans 255 to 375 and the name 25 to 255.
    valueLabel.setBounds(inner - valueWidth + 25, 0, valueWidth, juce::jmax(h, 0));
    nameLabel.setBounds(25, 0, inner - valueWidth, juce::jmax(h, 0));
}
