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

// The "e" of "1e3" or "2.5E-2": right after a digit (or a digit and a point), right before the exponent's
// digits (or a sign and a digit).
bool isExponentMark(const juce::String& text, int index)
{
    const auto c = text[index];
    if (c != 'e' && c != 'E')
        return false;
    const bool afterNumber = (index >= 1 && typedIsDigit(text[index - 1])) ||
                             (index >= 2 && text[index - 1] == '.' && typedIsDigit(text[index - 2]));
    const auto next = text[index + 1];
    const bool beforeExponent =
        typedIsDigit(next) || ((next == '+' || next == '-') && typedIsDigit(text[index + 2]));
    return afterNumber && beforeExponent;
}

// An exponent written out, for parameter text readers that stop at the "e"; far beyond every range, so
// limited.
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
        queue();
}

void TK_Parameter_Display::deliverQueued()
{
    handleAsyncUpdate();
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

namespace
{
// Whole numbers "n/d", or "w n/d": what a time display shows of a beat length.
bool isBeatFraction(const juce::String& text)
{
    const auto parts = juce::StringArray::fromTokens(text, " ", "");
    if (parts.size() < 1 || parts.size() > 2)
        return false;
    const auto digits = [](const juce::String& t) { return t.isNotEmpty() && t.containsOnly("0123456789"); };
    const auto& fraction = parts[parts.size() - 1];
    const auto slash = fraction.indexOfChar('/');
    return (parts.size() == 1 || digits(parts[0])) && slash > 0 && digits(fraction.substring(0, slash)) &&
           digits(fraction.substring(slash + 1));
}
} // namespace

float TK_Parameter_Display::positionOfNamedStep(const juce::RangedAudioParameter& parameter,
                                                const juce::String& typed, int maximumLength)
{
    const auto steps = parameter.getNumSteps();
    if (!parameter.isDiscrete() || steps < 2 || steps > 128)
        return -1.0f;
    const auto wanted = typed.trim();
    const auto label = parameter.getLabel();
    for (int step = 0; step < steps; ++step)
    {
        const auto position = static_cast<float>(step) / static_cast<float>(steps - 1);
        const auto name = parameter.getText(position, maximumLength);
        if (name.equalsIgnoreCase(wanted) ||
            (label.isNotEmpty() && (name + " " + label).equalsIgnoreCase(wanted)))
            return position;
    }
    return -1.0f;
}

bool TK_Parameter_Display::parseTypedValue(juce::String& text)
{
    // Letters go, so a unit or a slip after the number does not matter ("12 Hz", "12abc"); the "e" of an
    // exponent stays, or "1e3" would read as 13.
    juce::String cleaned;
    bool hasExponent = false;
    for (int i = 0; i < text.length(); ++i)
    {
        const auto c = text[i];
        if (isExponentMark(text, i))
            hasExponent = true;
        else if (typedIsAsciiLetter(c))
            continue;
        cleaned += juce::String::charToString(c);
    }
    text = cleaned.trim();

    // Nothing left to read: the shown value comes back instead of the parameter jumping to what an empty
    // text reads as.
    if (text.isEmpty())
        return false;

    // A beat length as the time displays show it ("1/4", "1 1/2") reads as the parameter reads it.
    if (isBeatFraction(text))
        return true;

    auto end = text.getCharPointer();
    juce::CharacterFunctions::readDoubleValue(end);
    if (!end.isEmpty())
        return false;

    if (hasExponent)
        text = plainNumberText(text);
    return true;
}
