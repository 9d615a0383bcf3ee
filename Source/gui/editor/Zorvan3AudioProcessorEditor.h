#pragma once

#include "gui/foundation/BrowserFontScale.h"
#include "gui/foundation/EmbeddedFonts.h"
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
    // The patch browser's text size of this editor; another editor of the process keeps its own.
    BrowserFontScale& getBrowserFontScale() { return browserFontScale; }

private:
    // Fonts named "Oswald", "Sintony", "Digital-7 Italic" or "Arial" resolve to the embedded typefaces
    // while an editor is open.
    ScopedEmbeddedFonts embeddedFonts;
    BrowserFontScale browserFontScale;
    TK_ContactSupportWindow contactSupportWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Zorvan3AudioProcessorEditor)
};
