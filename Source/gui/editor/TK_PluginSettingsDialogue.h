#pragma once

#include "gui/editor/TK_PluginSettingsComponent.h"
#include "gui/foundation/TKDialogLF.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The body of the settings dialogue: the list of rows.
class TK_PluginSettingsWindow : public juce::Component
{
public:
    TK_PluginSettingsWindow(std::shared_ptr<juce::ValueTree> settings, juce::AudioProcessor* processor);
    ~TK_PluginSettingsWindow() override;

    void resized() override;
    TK_PluginSettingsComponent& getList() { return list; }

private:
    juce::AudioProcessor* processor;
    TK_PluginSettingsComponent list;
    std::shared_ptr<juce::ValueTree> settings;
};

// The content of the "Settings" window: product, plug-in format and version, the "Manual" button and the
// rows, drawn with the dialogue's own look.
class TK_PluginSettingsDialogue : public juce::Component
{
public:
    static constexpr const char* manualAddress = "https://www.tarvik.com/zorvan3/manual";
    static constexpr int headerHeight = 110;
    static constexpr int margin = 24;
    // The size that shows every row whole.
    static constexpr int defaultWidth = 600;
    static constexpr int defaultHeight = TK_PluginSettingsComponent::fullHeight + headerHeight + 2 * margin;

    TK_PluginSettingsDialogue(std::shared_ptr<juce::ValueTree> settings, juce::AudioProcessor* processor);
    ~TK_PluginSettingsDialogue() override;

    static juce::String formatName(juce::AudioProcessor::WrapperType type);

    void paint(juce::Graphics& g) override;
    void resized() override;

    juce::Label& getTitleLabel() { return title; }
    juce::TextButton& getManualButton() { return manualButton; }
    TK_PluginSettingsWindow& getBody() { return body; }
    TKDialogLF& getDialogLookAndFeel() { return look; }

private:
    TKDialogLF look;
    std::unique_ptr<juce::Drawable> logo;
    juce::Label title;
    juce::TextButton manualButton;
    TK_PluginSettingsWindow body;

    JUCE_DECLARE_NON_COPYABLE(TK_PluginSettingsDialogue)
};
