#include "gui/foundation/TKJuce_TempoDisplay.h"

#include <juce_audio_processors/juce_audio_processors.h>

TKJuce_TempoDisplay::TKJuce_TempoDisplay()
    : runsStandalone(juce::PluginHostType::getPluginLoadedAs() ==
                     juce::AudioProcessor::wrapperType_Standalone)
{
    setRange(30.0, 500.0, 0.0);
}

TKJuce_TempoDisplay::~TKJuce_TempoDisplay() = default;

juce::String TKJuce_TempoDisplay::getTempoText()
{
    // A plug-in always plays at its host's tempo; "DontTrackHostTempo" only shows times in milliseconds.
    if (!runsStandalone)
        return "HOST";
    return valueText(getValue());
}

void TKJuce_TempoDisplay::paint(juce::Graphics& g)
{
    paintGlowingText(g, getTempoText(), getFontHeight());
}
