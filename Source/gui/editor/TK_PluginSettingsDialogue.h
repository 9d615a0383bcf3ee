#pragma once

#include "gui/editor/TK_AudioMidiSettingsWindow.h"
#include "gui/editor/TK_PluginSettingsComponent.h"
#include "gui/foundation/TKDialogLF.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The body of the settings dialogue: the list of rows and, in the stand-alone application, the audio and
// MIDI page above them, whose MIDI channel box writes "activeMidiChannel".
class TK_PluginSettingsWindow : public juce::Component, private juce::ComponentListener
{
public:
    static constexpr int pageGap = 24;

    explicit TK_PluginSettingsWindow(std::shared_ptr<juce::ValueTree> settings,
                                     std::unique_ptr<TK_AudioMidiSettingsWindow> audioMidiPage = nullptr);
    ~TK_PluginSettingsWindow() override;

    void resized() override;
    TK_PluginSettingsComponent& getList() { return list; }
    TK_AudioMidiSettingsWindow* getAudioMidiPage() { return audioMidiPage.get(); }
    // The height that shows the page (as it is now) and every row.
    int getFullHeight() const;

private:
    void componentMovedOrResized(juce::Component& component, bool wasMoved, bool wasResized) override;
    void placeListBelowPage();

    TK_PluginSettingsComponent list;
    std::unique_ptr<TK_AudioMidiSettingsWindow> audioMidiPage;
    std::shared_ptr<juce::ValueTree> settings;
    bool resizing = false;
    // The page changed its own height: only the rows move.
    bool followingPage = false;
};

// The content of the "Settings" window: product, plug-in format and version, the "Manual" button and the
// rows, drawn with the dialogue's own look.
class TK_PluginSettingsDialogue : public juce::Component
{
public:
    static constexpr const char* manualAddress = "https://www.tarvik.com/zorvan3/manual";
    static constexpr int headerHeight = 110;
    static constexpr int margin = 24;
    // The size the dialogue opens at; the stand-alone dialogue keeps it, its body scrolls.
    static constexpr int defaultWidth = 600;
    static constexpr int standaloneHeight = 700;
    // Without the audio and MIDI page the dialogue opens this much taller than the rows with their gaps.
    static constexpr int heightAboveRows = 134;

    // In the stand-alone application the body gains the audio and MIDI page of its plug-in holder.
    TK_PluginSettingsDialogue(std::shared_ptr<juce::ValueTree> settings, juce::AudioProcessor* processor);
    // With the given page (none: as in a plug-in).
    TK_PluginSettingsDialogue(std::shared_ptr<juce::ValueTree> settings, juce::AudioProcessor* processor,
                              std::unique_ptr<TK_AudioMidiSettingsWindow> audioMidiPage);
    ~TK_PluginSettingsDialogue() override;

    static juce::String formatName(juce::AudioProcessor::WrapperType type);

    void paint(juce::Graphics& g) override;
    void resized() override;

    juce::Label& getTitleLabel() { return title; }
    juce::TextButton& getManualButton() { return manualButton; }
    TK_PluginSettingsWindow& getBody() { return body; }
    // Shown only around a body with the audio and MIDI page.
    juce::Viewport& getViewport() { return viewport; }
    bool hasAudioMidiPage() { return body.getAudioMidiPage() != nullptr; }
    TKDialogLF& getDialogLookAndFeel() { return look; }

private:
    TKDialogLF look;
    std::unique_ptr<juce::Drawable> logo;
    juce::Label title;
    juce::TextButton manualButton;
    TK_PluginSettingsWindow body;
    juce::Viewport viewport;

    JUCE_DECLARE_NON_COPYABLE(TK_PluginSettingsDialogue)
};
