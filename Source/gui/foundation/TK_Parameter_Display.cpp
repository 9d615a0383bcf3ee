#include "gui/foundation/TK_Parameter_Display.h"

#include <cmath>

namespace
{
bool typedIsDigit(juce::juce_wchar c)
{
    return c >= '0' && c <= '9';
}

bool typedIsAsciiLetter(juce::juce_wchar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The leading number of a text (sign, digits with at most one point, an exponent) and what follows it,
// trimmed. The number is empty when the text does not start with one.
struct TypedNumber
{
    juce::String number;
    juce::String rest;
    bool hasExponent = false;
};

TypedNumber splitTypedNumber(const juce::String& text)
{
    const int length = text.length();
    int i = 0;
    if (i < length && (text[i] == '+' || text[i] == '-'))
        ++i;
    int digits = 0;
    while (i < length && typedIsDigit(text[i]))
        ++i, ++digits;
    if (i < length && text[i] == '.')
    {
        ++i;
        while (i < length && typedIsDigit(text[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return {{}, text, false};

    bool exponent = false;
    if (i < length && (text[i] == 'e' || text[i] == 'E'))
    {
        int j = i + 1;
        if (j < length && (text[j] == '+' || text[j] == '-'))
            ++j;
        int exponentDigits = 0;
        while (j < length && typedIsDigit(text[j]))
            ++j, ++exponentDigits;
        // "5e" or "5 eggs" keep their letters for the unit test below.
        if (exponentDigits > 0)
        {
            i = j;
            exponent = true;
        }
    }
    return {text.substring(0, i), text.substring(i).trim(), exponent};
}

// "dB" of "+0.00 dB", "Beats" of "1/4 Beats", "s" of "0.012s": the trailing letters of a value text.
juce::String trailingUnitOf(const juce::String& shown)
{
    int start = shown.length();
    while (start > 0 && typedIsAsciiLetter(shown[start - 1]))
        --start;
    return shown.substring(start);
}

juce::String withoutTrailingUnit(const juce::String& shown)
{
    return shown.dropLastCharacters(trailingUnitOf(shown).length()).trimEnd();
}

bool isUnitOfParameter(const juce::RangedAudioParameter& parameter, const juce::String& unit)
{
    if (unit.isEmpty())
        return true;
    const auto label = parameter.getLabel().trim();
    if (label.isNotEmpty() && unit.equalsIgnoreCase(label))
        return true;
    const auto shownUnit = trailingUnitOf(parameter.getText(parameter.getValue(), 0).trim());
    return shownUnit.isNotEmpty() && unit.equalsIgnoreCase(shownUnit);
}

// Whether the parameter shows the typed text itself for the value it reads from it.
bool parameterShowsText(const juce::RangedAudioParameter& parameter, const juce::String& typed)
{
    const auto shown = parameter.getText(parameter.getValueForText(typed), 0).trim();
    if (shown.isEmpty())
        return false;
    if (typed.equalsIgnoreCase(shown))
        return true;
    const auto label = parameter.getLabel().trim();
    if (label.isNotEmpty() && typed.equalsIgnoreCase(shown + " " + label))
        return true;
    const auto bare = withoutTrailingUnit(shown);
    return bare.isNotEmpty() && typed.equalsIgnoreCase(bare);
}

// An exponent written out, for readers that stop at the "e"; far beyond every range, so limited.
juce::String plainNumberText(const juce::String& number)
{
    const auto value = juce::jlimit(-1.0e9, 1.0e9, number.getDoubleValue());
    const auto rounded = std::round(value);
    if (rounded == value)
        return juce::String((juce::int64)rounded);
    return juce::String(value, 9).trimCharactersAtEnd("0");
}
} // namespace

//==============================================================================
TK_Parameter_Display::ParamValueLabel::ParamValueLabel(TK_Parameter_Display& ownerToUse)
    : owner(ownerToUse)
{
}

TK_Parameter_Display::ParamValueLabel::~ParamValueLabel() = default;

void TK_Parameter_Display::ParamValueLabel::textWasEdited()
{
    if (onTextEdited)
        onTextEdited();
}

void TK_Parameter_Display::ParamValueLabel::editorShown(juce::TextEditor*)
{
    owner.stopTimer();
}

void TK_Parameter_Display::ParamValueLabel::editorAboutToBeHidden(juce::TextEditor*)
{
    owner.startTimer(defaultTimerLength);
}

//==============================================================================
TK_Parameter_Display::TK_Parameter_Display(juce::AudioProcessorValueTreeState& parameterTree)
    : parameters(parameterTree)
    , valueLabel(*this)
{
    labelFont = juce::LookAndFeel::getDefaultLookAndFeel().getLabelFont(nameLabel);
    addAndMakeVisible(nameLabel);
    addChildComponent(valueLabel);
    // One click starts editing; leaving the editor keeps what was typed.
    valueLabel.setEditable(true, false, false);
    valueLabel.setWantsKeyboardFocus(true);
    valueLabel.setJustificationType(juce::Justification::centredRight);
}

TK_Parameter_Display::~TK_Parameter_Display()
{
    cancelPendingUpdate();
}

void TK_Parameter_Display::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const int nameWidth = juce::jmin(w, (int)(w * 0.7));
    nameLabel.setBounds(0, 0, nameWidth, h);
    valueLabel.setBounds(nameWidth, 0, w - nameWidth, h);
    const auto font = labelFont.withHeight((float)h * 0.5f);
    nameLabel.setFont(font);
    valueLabel.setFont(font);
}

void TK_Parameter_Display::parameterChanged(const juce::String& parameterID, float newValue)
{
    if (ignoreParameterChanges.load())
        return;
    currentParameter = parameters.getParameter(parameterID);
    currentValue = newValue;
    if (juce::MessageManager::existsAndIsCurrentThread())
        handleAsyncUpdate();
    else
        triggerAsyncUpdate();
}

juce::String TK_Parameter_Display::currentValueText() const
{
    auto* parameter = currentParameter.load();
    if (parameter == nullptr)
        return {};
    const auto snapped = parameter->getNormalisableRange().snapToLegalValue((float)currentValue.load());
    return parameter->getText(parameter->convertTo0to1(snapped), 5);
}

void TK_Parameter_Display::handleAsyncUpdate()
{
    const IgnoreChanges ignore(*this);
    auto* parameter = currentParameter.load();
    if (parameter == nullptr)
        return;
    nameLabel.setText(parameter->getName(50) + ": ", juce::dontSendNotification);
    valueLabel.setVisible(true);
    valueLabel.setText(currentValueText(), juce::dontSendNotification);
    startTimer(defaultTimerLength);
}

void TK_Parameter_Display::showMessage(const juce::String& text)
{
    const IgnoreChanges ignore(*this);
    message = text;
    nameLabel.setText(message, juce::dontSendNotification);
    valueLabel.setText({}, juce::dontSendNotification);
    valueLabel.setVisible(false);
}

bool TK_Parameter_Display::parseTypedValue(juce::String& text, const juce::RangedAudioParameter* parameter,
                                           bool numberOnly)
{
    const auto typed = text.trim();
    if (typed.isEmpty())
        return false;

    if (!numberOnly && parameter != nullptr && parameterShowsText(*parameter, typed))
    {
        text = typed;
        return true;
    }

    const auto split = splitTypedNumber(typed);
    if (split.number.isEmpty())
        return false;
    if (split.rest.isNotEmpty() && (parameter == nullptr || !isUnitOfParameter(*parameter, split.rest)))
        return false;

    const auto number = split.hasExponent ? plainNumberText(split.number) : split.number;
    text = split.rest.isEmpty() ? number : number + " " + split.rest;
    return true;
}
