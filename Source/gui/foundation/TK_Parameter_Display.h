#pragma once

#include "gui/foundation/ParameterUpdateBatch.h"
#include "gui/foundation/ReadoutText.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>

// A one-line read-out: the name of the parameter last changed on the left (70 %), its value on the right.
// The value is an editable label: typing a value there sets the parameter. After a while the line falls
// back to an idle text that the concrete display chooses. Both labels draw their text on one line, smaller
// where it is too long, and a name too long to read even then ends in an ellipsis (see ReadoutText).
//
// Parameter changes may be reported on any thread; they are stored in atomics and shown on the message
// thread. Those of other threads come with the editor's parameter batch (once a frame while the window is on
// the screen), not with a message each: a host's automation reports one at every block.
class TK_Parameter_Display : public juce::Component,
                             public juce::AudioProcessorValueTreeState::Listener,
                             public juce::AsyncUpdater,
                             public juce::Timer,
                             private ParameterUpdateBatch::Follower
{
public:
    // The value part of the line. While it is being edited the owner's timer is held.
    class ParamValueLabel : public ReadoutLabel
    {
    public:
        explicit ParamValueLabel(TK_Parameter_Display& owner);
        ~ParamValueLabel() override;

        std::function<void()> onTextEdited;

        void textWasEdited() override;
        void editorShown(juce::TextEditor*) override;
        void editorAboutToBeHidden(juce::TextEditor*) override;

    private:
        TK_Parameter_Display& owner;

        JUCE_DECLARE_NON_COPYABLE(ParamValueLabel)
    };

    // How long a shown value or message stays before the idle text returns, unless set otherwise.
    static constexpr int defaultTimerLength = 4000;

    explicit TK_Parameter_Display(juce::AudioProcessorValueTreeState& parameters);
    ~TK_Parameter_Display() override;

    virtual void addParameterListeners() = 0;
    virtual void removeParameterListeners() = 0;
    virtual void showIdleText() = 0;

    void resized() override;
    void parameterChanged(const juce::String& parameterID, float newValue) override;
    void handleAsyncUpdate() override;
    void timerCallback() override {}

    // Shows a text in place of name and value until something else is shown.
    void showMessage(const juce::String& text);

    // Reads a typed value: every letter is dropped except the "e" of an exponent, the rest is trimmed and
    // must be one number ("12 Hz" and "12abc" give "12", "1e3" gives "1000", "50 %" and "1,5" are refused).
    // An empty text is refused too. On acceptance text becomes the number for the parameter's text reader.
    static bool parseTypedValue(juce::String& text);

    // The position of the step of a switch or a list whose name is the typed text ("VCO1 Square", "Macro 1",
    // "7130": as shown, with or without the parameter's unit, in any letter case); -1 where no step has it.
    // Such a name is read before any number: its letters dropped, what is left is no value of the parameter.
    static float positionOfNamedStep(const juce::RangedAudioParameter& parameter, const juce::String& typed,
                                     int maximumLength);

    juce::Label& getNameLabel() noexcept { return nameLabel; }
    ParamValueLabel& getValueLabel() noexcept { return valueLabel; }
    const juce::String& getMessage() const noexcept { return message; }
    juce::RangedAudioParameter* getCurrentParameter() const noexcept { return currentParameter.load(); }
    int getTimerLength() const noexcept { return timerLength; }

protected:
    // The parameter's value text for currentValue (at most 5 characters).
    juce::String currentValueText() const;

    // Sets ignoreParameterChanges for its life.
    class IgnoreChanges
    {
    public:
        explicit IgnoreChanges(TK_Parameter_Display& d)
            : display(d)
            , previous(d.ignoreParameterChanges.exchange(true))
        {
        }
        ~IgnoreChanges() { display.ignoreParameterChanges = previous; }

    private:
        TK_Parameter_Display& display;
        bool previous;

        JUCE_DECLARE_NON_COPYABLE(IgnoreChanges)
    };

    juce::AudioProcessorValueTreeState& parameters;
    ReadoutLabel nameLabel;
    std::atomic<bool> ignoreParameterChanges{false};
    std::atomic<juce::RangedAudioParameter*> currentParameter{nullptr};
    std::atomic<double> currentValue{0.0};
    juce::String message;
    juce::Font labelFont;
    int timerLength = defaultTimerLength;
    ParamValueLabel valueLabel;

private:
    // A change another thread reported, with the batch: shown as the asynchronous update shows it.
    void deliverQueued() override;

    JUCE_DECLARE_NON_COPYABLE(TK_Parameter_Display)
};
