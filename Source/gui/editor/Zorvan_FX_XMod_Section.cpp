/*
 * Draws the strip's background, shares its width among the X-mod panel and the three effect
 * panels, and keeps a parameter display registered as a listener on the effect panels' sliders.
 * The effect panels are built with a reference to the X-mod panel, so that one has to be declared,
 * and so built, before them. Skin changes arrive through updateSkin, which swaps the image that
 * paint then draws.
 */
#include "gui/editor/Zorvan_FX_XMod_Section.h"

#include "gui/editor/EditorTreeWalks.h"
#include "gui/foundation/DataArchive.h"
#include "gui/foundation/Zorvan_Parameter_Display.h"
#include "processor/Zorvan3AudioProcessor.h"

Zorvan_FX_XMod_Section::Zorvan_FX_XMod_Section(juce::AudioProcessorValueTreeState& parameterTree,
                                               juce::Component& designSpace, Zorvan3AudioProcessor& processor,
                                               XModClipboard& clipboard, TKJuce_UPB_AlertManager& alerts)
    : Zorvan_GUI_Base(parameterTree, designSpace)
    , background(DataArchive::shared().getImage(sectionBackgroundName("fx_section", StyleSheet2::orange)))
    , collapseButton("Collapse button", juce::Colour(0xff998a46), juce::Colour(0xff7a6f39),
                     juce::Colour(0xff3f3a1d))
    , xmodPanel(parameterTree, designSpace, processor, clipboard, alerts)
    , delayPanel(parameterTree, designSpace, xmodPanel, processor.getProcessorData())
    , reverbPanel(parameterTree, designSpace, xmodPanel, processor.getProcessorData())
    , distortionPanel(parameterTree, designSpace, xmodPanel, processor.getProcessorData())
{
    addAndMakeVisible(distortionPanel);
    addAndMakeVisible(delayPanel);
    addAndMakeVisible(reverbPanel);
    addAndMakeVisible(xmodPanel);
    addAndMakeVisible(collapseButton);
}

Zorvan_FX_XMod_Section::~Zorvan_FX_XMod_Section()
{
    if (parameterDisplay != nullptr)
        forEachEffectSlider([this](TKJuce_Slider* slider) { slider->removeListener(parameterDisplay); });
}

void Zorvan_FX_XMod_Section::forEachEffectSlider(const std::function<void(TKJuce_Slider*)>& function)
{
    // Attaching and detaching both use this walk, so a panel added to the list is covered by both.
    for (auto* panel : std::initializer_list<juce::Component*>{&delayPanel, &reverbPanel, &distortionPanel})
        forEachSliderChild(*panel, function);
}

void Zorvan_FX_XMod_Section::setParameterDisplay(Zorvan_Parameter_Display* display)
{
    // The old display is taken off first, so after a swap it hears none of these sliders; passing
    // null stops at that.
    if (parameterDisplay != nullptr)
        forEachEffectSlider([this](TKJuce_Slider* slider) { slider->removeListener(parameterDisplay); });
    parameterDisplay = display;
    if (display != nullptr)
        forEachEffectSlider(
            [display](TKJuce_Slider* slider)
            {
                // Taken off first so that the display sits on the slider just once, behind the
                // listeners added before it.
                slider->removeListener(display);
                slider->addListener(display);
            });
}

void Zorvan_FX_XMod_Section::paint(juce::Graphics& g)
{
    if (background.isValid() && !g.getClipBounds().isEmpty())
        backgroundCopies.drawStretched(g, background, getLocalBounds().toFloat());
}

void Zorvan_FX_XMod_Section::placeCollapseButton(juce::Rectangle<int> area)
{
    const auto w = static_cast<float>(area.getWidth());
    const auto h = static_cast<float>(area.getHeight());
    // For a strip of 2607 by 400 the button is at (2562, 375), and the triangle has its right
    // angle at the bottom right, (2587, 400).
    collapseButton.setBounds(juce::roundToInt(w - 45.0f), juce::roundToInt(h - 25.0f), 25, 25);
    juce::Path triangle;
    triangle.addTriangle(w - 45.0f, h, w - 20.0f, h, w - 20.0f, h - 25.0f);
    collapseButton.setShape(triangle, false, true, true);
}

void Zorvan_FX_XMod_Section::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    if (firstLayout)
    {
        placeCollapseButton(getLocalBounds());
        firstLayout = false;
    }
    // Each panel takes its full width while there is room, and the reverb panel gets the rest:
    // 2607 gives 1377, 212, 322 and 696. At 1500 the distortion panel is cut to 123 and the last
    // two get 0, not a negative width.
    const auto x = juce::jmin(w, 1377);
    const auto d = juce::jmin(w - x, 212);
    const auto e = juce::jmin(w - x - d, 322);
    xmodPanel.setBounds(0, 0, x, h);
    distortionPanel.setBounds(x, 0, d, h);
    delayPanel.setBounds(x + d, 0, e, h);
    reverbPanel.setBounds(x + d + e, 0, w - x - d - e, h);
}

void Zorvan_FX_XMod_Section::updateSkin(StyleSheet2::Skin skin)
{
    const auto name = sectionBackgroundName("fx_section", skin);
    // A skin without a background name leaves an invalid image, which paint skips.
    background = name.isNotEmpty() ? DataArchive::shared().getImage(name) : juce::Image();
    auto& look = getLookAndFeel();
    const auto off = look.findColour(juce::TextButton::textColourOffId);
    collapseButton.setColours(off, off.darker(0.2f), look.findColour(juce::TextButton::textColourOnId));
    repaint();
}
