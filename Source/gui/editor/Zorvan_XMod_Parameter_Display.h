#pragma once

#include "gui/foundation/TKJuce_Slider.h"
#include "gui/foundation/TK_Parameter_Display.h"

#include <functional>

/**
    The read-out line of an X-mod sub-panel. At rest it names, dimmed, the parameter whose setting it showed
    last (after every re-binding and refresh: the X-mod panel's selected parameter). A change of one of its
    kind of settings (the LFO's or the envelope's) of any parameter, or a press on one of the sub-panel's
    controls, shows that setting's name and value at full strength for four seconds. Typing into the value
    sets the setting as one gesture and one undo step.
*/
class Zorvan_XMod_Parameter_Display : public TK_Parameter_Display, public TKJuce_Slider::Listener
{
public:
    enum XModType
    {
        lfo = 0,
        envelope = 1
    };

    static constexpr int showTime = 4000;
    static constexpr juce::uint8 dimmedAlpha = 178;

    Zorvan_XMod_Parameter_Display(juce::AudioProcessorValueTreeState& parameters, XModType type);
    ~Zorvan_XMod_Parameter_Display() override;

    void resized() override;
    void addParameterListeners() override;
    void removeParameterListeners() override;
    void showIdleText() override;
    void handleAsyncUpdate() override;
    void timerCallback() override;
    void sliderMouseDown(TKJuce_Slider* slider) override;

    void setTargetSetting(const juce::String& settingID) { targetSettingID = settingID; }
    const juce::String& getTargetSetting() const noexcept { return targetSettingID; }

    /** Names the parent of the current setting; the value is hidden. */
    void showTargetName();
    void dimLabels();
    void brightenLabels();
    /** Shows the target setting's parameter at rest, with its present value. */
    void refreshFromTarget();
    /** Makes the setting current with the value given, for a re-binding. */
    void setCurrentSetting(juce::RangedAudioParameter* setting, double value);

    /** What the value label runs when the user has typed a value. */
    void applyTypedValue();

private:
    void forEachListenedSetting(const std::function<void(const juce::String&)>& function);
    void setLabelAlpha(juce::uint8 alpha);
    void makeNameReadOnly();

    std::function<juce::StringArray(juce::RangedAudioParameter*)> settingIDs;
    int labelColourId = juce::Label::textColourId;
    juce::String targetSettingID;

    JUCE_DECLARE_NON_COPYABLE(Zorvan_XMod_Parameter_Display)
};
