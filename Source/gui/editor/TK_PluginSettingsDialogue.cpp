/*
 * Lays out the settings window: a painted frame with logo, title and manual button, and a body
 * with the rows and, in the stand-alone application, the audio and MIDI page above them. Without
 * that page the body fills the space left; with it the body takes its full height and scrolls in a
 * viewport. Sizes flow both ways: resized passes the width down to the page, and a page that
 * changes its own height reports back through componentMovedOrResized. The flags resizing and
 * followingPage keep these two paths from setting each other off.
 */
#include "gui/editor/TK_PluginSettingsDialogue.h"

#include "gui/editor/Zorvan_StandaloneWindow.h"
#include "platform/WebBrowser.h"

#include <ZorvanBinaryData.h>

namespace
{
// The page of the stand-alone application's plug-in holder; plug-ins have none.
std::unique_ptr<TK_AudioMidiSettingsWindow> settingsPageOfStandalone(juce::AudioProcessor* processor)
{
    if (processor == nullptr || processor->wrapperType != juce::AudioProcessor::wrapperType_Standalone)
        return {};
    auto* holder = juce::StandalonePluginHolder::getInstance();
    return holder != nullptr ? createAudioMidiSettingsPage(*holder) : nullptr;
}
} // namespace

// Members are built in the order of their declaration, so list copies the pointer before settings
// moves it away.
TK_PluginSettingsWindow::TK_PluginSettingsWindow(std::shared_ptr<juce::ValueTree> userSettings,
                                                 std::unique_ptr<TK_AudioMidiSettingsWindow> page)
    : list(userSettings)
    , audioMidiPage(std::move(page))
    , settings(std::move(userSettings))
{
    if (audioMidiPage != nullptr)
    {
        audioMidiPage->followActiveMidiChannel(settings);
        addAndMakeVisible(*audioMidiPage);
        audioMidiPage->addComponentListener(this);
    }
    addAndMakeVisible(list);
}

TK_PluginSettingsWindow::~TK_PluginSettingsWindow()
{
    list.setLookAndFeel(nullptr);
    if (audioMidiPage != nullptr)
    {
        // The page is destroyed after this body has run, so it must no longer report to this
        // listener.
        audioMidiPage->removeComponentListener(this);
        audioMidiPage->setLookAndFeel(nullptr);
    }
}

void TK_PluginSettingsWindow::resized()
{
    if (audioMidiPage == nullptr)
    {
        list.setBounds(getLocalBounds());
        return;
    }
    // Reached through setSize in componentMovedOrResized: the page is in the middle of its own
    // change and must not be laid out again.
    if (followingPage)
    {
        placeListBelowPage();
        return;
    }
    // Both calls on the page below trigger componentMovedOrResized; the flag makes it return, so
    // the rows are placed once, at the final height.
    const juce::ScopedValueSetter<bool> guard(resizing, true);
    audioMidiPage->setBounds(0, 0, getWidth(), 50);
    audioMidiPage->setToRecommendedSize();
    placeListBelowPage();
}

int TK_PluginSettingsWindow::getFullHeight() const
{
    if (audioMidiPage == nullptr)
        return TK_PluginSettingsComponent::fullHeight;
    // The rows take 8 * 24 + 7 * 12 = 276, so a page 300 high gives 600. The page must have been
    // laid out before this is asked.
    return audioMidiPage->getHeight() + pageGap + TK_PluginSettingsComponent::fullHeight;
}

void TK_PluginSettingsWindow::placeListBelowPage()
{
    list.setBounds(0, audioMidiPage->getBottom() + pageGap, getWidth(),
                   TK_PluginSettingsComponent::fullHeight);
}

void TK_PluginSettingsWindow::componentMovedOrResized(juce::Component&, bool, bool)
{
    // The page grows and shrinks with the device's controls: the rows follow, the dialogue's viewport
    // scrolls over the new height.
    if (resizing)
        return;
    const juce::ScopedValueSetter<bool> guard(followingPage, true);
    // Needed besides setSize, which calls resized only if the size really changes.
    placeListBelowPage();
    setSize(getWidth(), getFullHeight());
}

juce::String TK_PluginSettingsDialogue::formatName(juce::AudioProcessor::WrapperType type)
{
    static const char* const names[] = {"Undefined", "VST", "VST3",       "AU",
                                        "AUv3",      "AAX", "Standalone", "Unity"};
    // The names stand in the order of the enum's values, so Standalone is 6; a type past the table
    // gives an empty string.
    const auto index = static_cast<int>(type);
    return index >= 0 && index < static_cast<int>(std::size(names)) ? names[index] : "";
}

TK_PluginSettingsDialogue::TK_PluginSettingsDialogue(std::shared_ptr<juce::ValueTree> settings,
                                                     juce::AudioProcessor* processor)
    : TK_PluginSettingsDialogue(std::move(settings), processor, settingsPageOfStandalone(processor))
{
}

TK_PluginSettingsDialogue::TK_PluginSettingsDialogue(
    std::shared_ptr<juce::ValueTree> settings, juce::AudioProcessor* processor,
    std::unique_ptr<TK_AudioMidiSettingsWindow> audioMidiPage)
    : logo(juce::Drawable::createFromImageData(ZorvanBinaryData::logo_png, ZorvanBinaryData::logo_pngSize))
    , body(std::move(settings), std::move(audioMidiPage))
{
    setLookAndFeel(&look);
    look.setColour(juce::ScrollBar::thumbColourId, juce::Colour(0xfffe5000));

    // Without a processor, the wrapper type that JUCE recorded for the plug-in client is used.
    const auto wrapper = processor != nullptr ? processor->wrapperType
                                              : juce::PluginHostType::jucePlugInClientCurrentWrapperType;
    title.setText("Zorvan3 (" + formatName(wrapper) + ") - v" + JucePlugin_VersionString,
                  juce::dontSendNotification);
    title.setJustificationType(juce::Justification::topRight);
    addAndMakeVisible(title);
    manualButton.setButtonText("Manual");
    manualButton.onClick = [] { platform::openWebPage(juce::URL(manualAddress)); };
    addAndMakeVisible(manualButton);
    if (hasAudioMidiPage())
    {
        viewport.setScrollBarsShown(true, false);
        // With false the viewport does not delete the body, which is a member of this dialogue.
        viewport.setViewedComponent(&body, false);
        addAndMakeVisible(viewport);
    }
    else
    {
        addAndMakeVisible(body);
    }
}

TK_PluginSettingsDialogue::~TK_PluginSettingsDialogue()
{
    // The look is a member and is gone before the Component base is destroyed, so it is detached
    // here.
    setLookAndFeel(nullptr);
}

void TK_PluginSettingsDialogue::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto inner = juce::jmax(w - 2 * margin, 0);
    const auto header = juce::jmin(juce::jmax(h - 2 * margin, 0), 100);
    // At 600 by 700, inner is 552, the title 358 by 30 and the button 89 by 28, both flush with
    // the right margin.
    const auto titleWidth = juce::jmin(inner, static_cast<int>(inner * 0.65));
    const auto titleHeight = juce::jmin(header, static_cast<int>(header * 0.3));
    title.setBounds(margin + inner - titleWidth, margin, titleWidth, titleHeight);
    const auto buttonWidth = juce::jmin(titleWidth, static_cast<int>(titleWidth * 0.25));
    const auto buttonHeight =
        juce::jmin(header - titleHeight, static_cast<int>((header - titleHeight) * 0.4));
    manualButton.setBounds(margin + inner - buttonWidth, margin + titleHeight, buttonWidth, buttonHeight);
    const auto top = juce::jmin(h, headerHeight);
    const juce::Rectangle<int> bodyArea(margin, margin + top, inner, juce::jmax(h - top - 2 * margin, 0));
    if (!hasAudioMidiPage())
    {
        body.setBounds(bodyArea);
        return;
    }
    viewport.setBounds(bodyArea);
    // As wide as the viewport: the rows and the page's boxes end short of the scroll bar.
    body.setBounds(0, 0, inner, 0);
    // The call above, with height 0, laid out the page at the new width; only now does
    // getFullHeight give the right height.
    body.setSize(inner, body.getFullHeight());
}

void TK_PluginSettingsDialogue::paint(juce::Graphics& g)
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    g.setColour(juce::Colour(0xfffe5000));
    g.fillRoundedRectangle(getLocalBounds().toFloat(), w * 0.005f);
    g.setColour(juce::Colour(0xff1f201f));
    // Inset by 0.5% of the width, the dark panel leaves the orange one visible as a border, 3
    // pixels at a width of 600.
    g.fillRoundedRectangle(w * 0.005f, w * 0.005f, w - w * 0.01f, h - w * 0.01f, w * 0.01f);
    if (logo != nullptr)
    {
        const juce::Rectangle<float> area(24.0f, 24.0f, juce::jmax(w - 48.0f, 0.0f) * 0.25f,
                                          juce::jmin(juce::jmax(h - 48.0f, 0.0f), 100.0f));
        logo->drawWithin(g, area, juce::RectanglePlacement::xMid | juce::RectanglePlacement::yTop, 1.0f);
    }
}
