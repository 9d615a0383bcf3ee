#pragma once

#include "gui/foundation/AsyncAudioParameterListener.h"
#include "gui/foundation/SliderAttachment.h"
#include "gui/foundation/TKJuce_Slider.h"
#include "processor/MacroListener.h"

#include <array>
#include <memory>

/**
    A panel's slider or knob together with what observes a parameter for it: its attachment, the two X-mod
    listeners that feed its modulation ring (the parameter's "LfoDepth" and "EnvAmp" settings) and one
    listener per macro that feeds its macro coronas. The listeners go before the attachment, the attachment
    before the slider, so nothing reaches a destroyed slider.
*/
class TK_ModdedComponentWrapper
{
public:
    static constexpr int numMacros = 4;

    explicit TK_ModdedComponentWrapper(juce::Image thumbImage);
    TK_ModdedComponentWrapper();
    virtual ~TK_ModdedComponentWrapper();

    /** Names the slider and binds it to the parameter with a new attachment; the
     * listeners stay. */
    virtual void attachToParameter(juce::AudioProcessorValueTreeState& parameters, const juce::String& id);
    void rebindToParameter(juce::AudioProcessorValueTreeState& parameters, const juce::String& id)
    {
        attachToParameter(parameters, id);
    }

    /** Follows the "LfoDepth" and "EnvAmp" settings of the slider's parameter. */
    void setXModParamListeners(juce::AudioProcessorValueTreeState& parameters);

    /** Follows the slider's mappings on the four macros, showing the present ones
     * at once. */
    void initialiseMacroListeners(juce::AudioProcessorValueTreeState& parameters);
    virtual void initialiseListener(int macroIndex, juce::ValueTree& macroMappings);

    /** Shows the value as whole decibels of a gain (minus infinity at -100 dB)
     * and reads typed decibels. */
    void setIsDecibelSlider();

    juce::String parameterID;
    TKJuce_Slider slider;
    std::unique_ptr<SliderAttachment> attachment;
    Tarvik::AsyncAudioParameterListener lfoDepthListener;
    Tarvik::AsyncAudioParameterListener envAmountListener;
    std::array<Tarvik::MacroListener, numMacros> macroListeners;

private:
    JUCE_DECLARE_NON_COPYABLE(TK_ModdedComponentWrapper)
};
