#pragma once

#include "gui/foundation/TK_ContactSupportWindow.h"

#include <juce_audio_processors/juce_audio_processors.h>

class DataArchive;
class Zorvan3AudioProcessor;

class Zorvan3AudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit Zorvan3AudioProcessorEditor(Zorvan3AudioProcessor& owner);
    // With the resource archive handle to draw from (tests give their own).
    Zorvan3AudioProcessorEditor(Zorvan3AudioProcessor& owner, const DataArchive& resources);
    ~Zorvan3AudioProcessorEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    const TK_ContactSupportWindow& getContactSupportWindow() const { return contactSupportWindow; }

private:
    TK_ContactSupportWindow contactSupportWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Zorvan3AudioProcessorEditor)
};
