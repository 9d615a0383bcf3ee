#include "gui/foundation/SliderAttachment.h"

#include "gui/foundation/ParameterLock.h"

#include <utility>

namespace
{
// The slider's range works on its own copy of the parameter's range, taken now, so that the slider maps
// positions exactly as the parameter does (skew, snapping, custom conversions).
juce::NormalisableRange<double> sliderRangeFor(const juce::RangedAudioParameter& parameter)
{
    auto range = parameter.getNormalisableRange();
    auto withBounds = [range](double start, double end) mutable
    {
        range.start = static_cast<float>(start);
        range.end = static_cast<float>(end);
        return range;
    };
    juce::NormalisableRange<double> result(
        range.start, range.end,
        [withBounds](double start, double end, double normalised) mutable {
            return static_cast<double>(
                withBounds(start, end).convertFrom0to1(static_cast<float>(normalised)));
        },
        [withBounds](double start, double end, double plain) mutable
        { return static_cast<double>(withBounds(start, end).convertTo0to1(static_cast<float>(plain))); },
        [withBounds](double start, double end, double plain) mutable
        { return static_cast<double>(withBounds(start, end).snapToLegalValue(static_cast<float>(plain))); });
    result.interval = range.interval;
    result.skew = range.skew;
    result.symmetricSkew = range.symmetricSkew;
    return result;
}
} // namespace

SliderAttachment::SliderAttachment(juce::RangedAudioParameter* parameterToUse, juce::Slider& sliderToUse,
                                   juce::UndoManager* undoManagerToUse, bool startAtDefault, bool enabled)
    : attachmentEnabled(enabled)
    , slider(sliderToUse)
    , attachment(
          *parameterToUse, [this](float value) { setSliderValue(value); }, undoManagerToUse)
    , parameter(parameterToUse)
    , undoManager(undoManagerToUse)
{
    slider.setName(parameter->getParameterID());
    slider.setNormalisableRange(sliderRangeFor(*parameter));

    const auto defaultPlain = parameter->convertFrom0to1(parameter->getDefaultValue());
    slider.setDoubleClickReturnValue(true, defaultPlain, juce::ModifierKeys());

    slider.setValue(startAtDefault ? defaultPlain : presentPlainValue(), juce::sendNotificationAsync);
    if (!startAtDefault)
        valueFromParameter = slider.getValue();
    slider.addListener(this);
}

SliderAttachment::~SliderAttachment()
{
    slider.removeListener(this);
    // The owner lets the attachment go before its slider, so a drag still in progress when the editor
    // closes or the slider is re-bound would never tell the host that its gesture ended.
    if (gestureOpen)
        attachment.endGesture();
}

float SliderAttachment::presentPlainValue() const
{
    const auto normalised = juce::jlimit(0.0f, 1.0f, parameter->getValue());
    return parameter->getNormalisableRange().snapToLegalValue(parameter->convertFrom0to1(normalised));
}

void SliderAttachment::setSliderValue(float plainValue)
{
    if (!attachmentEnabled || isParameterLocked(parameter))
        return;

    const juce::ScopedValueSetter<bool> updating(updatingFromParameter, true);
    slider.setValue(plainValue, juce::dontSendNotification);
    valueFromParameter = slider.getValue();
}

void SliderAttachment::updateFromParameter()
{
    if (!attachmentEnabled)
        return;
    slider.setValue(presentPlainValue(), juce::sendNotificationAsync);
    valueFromParameter = slider.getValue();
}

void SliderAttachment::sliderValueChanged(juce::Slider*)
{
    // The parameter's own value coming back is no change of the user's.
    const auto fromParameter = std::exchange(valueFromParameter, std::nullopt);
    if (!gestureOpen && fromParameter.has_value() && slider.getValue() == *fromParameter)
        return;

    if (attachmentEnabled || updatingFromParameter)
        attachment.setValueAsPartOfGesture(static_cast<float>(slider.getValue()));
}

void SliderAttachment::sliderDragStarted(juce::Slider*)
{
    if (dragsOpen++ > 0)
        return;
    attachment.beginGesture();
    gestureOpen = true;
}

void SliderAttachment::sliderDragEnded(juce::Slider*)
{
    if (dragsOpen == 0 || --dragsOpen > 0)
        return;
    attachment.endGesture();
    gestureOpen = false;
}
