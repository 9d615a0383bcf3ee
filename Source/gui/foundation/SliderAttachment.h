#pragma once

#include "gui/foundation/BatchedParameterAttachment.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

/**
    Binds a slider to a host parameter both ways. A drag is one host gesture and one undo step; the
    parameter's changes move the slider on the message thread, except while the parameter is locked. The
    slider is named after the parameter ID, which MIDI learn and the macro code rely on.

    attachmentEnabled may be switched off while the attachment exists (the delay panel's time link is off
    while "DelayTimeSync" is off and while a patch loads): the slider then neither follows nor changes the
    parameter, but its drags still open and close a gesture (the delay's link attachments open none).
    Switching it on again does not resynchronise; call updateFromParameter().
*/
class SliderAttachment : public juce::Slider::Listener
{
public:
    SliderAttachment(juce::RangedAudioParameter* parameter, juce::Slider& slider,
                     juce::UndoManager* undoManager, bool startAtDefault, bool enabled);
    ~SliderAttachment() override;

    /** Sets the slider from the parameter (in plain units) unless disabled or locked. */
    virtual void setSliderValue(float plainValue);
    /** Sets the slider to the parameter's present value, with an asynchronous notification. */
    virtual void updateFromParameter();

    void sliderValueChanged(juce::Slider*) override;
    void sliderDragStarted(juce::Slider*) override;
    void sliderDragEnded(juce::Slider*) override;

    juce::RangedAudioParameter& getParameter() const noexcept { return *parameter; }
    juce::UndoManager* getUndoManager() const noexcept { return undoManager; }

    bool attachmentEnabled = true;

private:
    float presentPlainValue() const;

    juce::Slider& slider;
    BatchedParameterAttachment attachment;
    juce::RangedAudioParameter* parameter;
    juce::UndoManager* undoManager;
    bool updatingFromParameter = false;
    // A drag that began through this attachment and has not ended yet.
    bool gestureOpen = false;
    // The slider's drag notifications still open: a double click while the button is down (as the system
    // sends one) starts a second inside the first. The user's one action is one gesture for the host.
    int dragsOpen = 0;
    // The value the attachment last gave the slider from the parameter. The slider may tell of it later
    // (its first value comes with an asynchronous notification), when another thread may have moved the
    // parameter on: written back then, it would take the host's value back as if the user had.
    std::optional<double> valueFromParameter;

    JUCE_DECLARE_NON_COPYABLE(SliderAttachment)
};
