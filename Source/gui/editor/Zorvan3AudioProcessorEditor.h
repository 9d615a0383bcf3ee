#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class Zorvan3AudioProcessor;

class Zorvan3AudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit Zorvan3AudioProcessorEditor(Zorvan3AudioProcessor& owner);
    ~Zorvan3AudioProcessorEditor() override;

    void paint(juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Zorvan3AudioProcessorEditor)
};
