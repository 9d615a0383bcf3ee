#pragma once

#include "gui/editor/EditorPanels.h"
#include "gui/foundation/ScaledImageCache.h"

class XModClipboard;
class Zorvan3AudioProcessor;
class Zorvan_Parameter_Display;

// The 400-unit strip along the top of the extended view: the X-mod panel, then the distortion, delay and
// reverb panels, and the triangle that collapses the view.
class Zorvan_FX_XMod_Section : public Zorvan_GUI_Base
{
public:
    static constexpr int designHeight = 400;

    Zorvan_FX_XMod_Section(juce::AudioProcessorValueTreeState& parameters, juce::Component& designSpace,
                           Zorvan3AudioProcessor& processor, XModClipboard& clipboard,
                           TKJuce_UPB_AlertManager& alerts);
    ~Zorvan_FX_XMod_Section() override;

    // The preset bar's read-out follows the effect panels' sliders (not the X-mod panel's).
    void setParameterDisplay(Zorvan_Parameter_Display* display);

    void paint(juce::Graphics& g) override;
    void resized() override;
    void updateSkin(StyleSheet2::Skin skin) override;

    juce::ShapeButton& getCollapseButton() { return collapseButton; }
    Zorvan_XMod_Panel& getXModPanel() { return xmodPanel; }
    Zorvan_Delay_Panel& getDelayPanel() { return delayPanel; }
    Zorvan_Reverb_Panel& getReverbPanel() { return reverbPanel; }
    Zorvan_Distortion_Panel& getDistortionPanel() { return distortionPanel; }

    // The copies of the background held (for tests).
    const ScaledImageCache& getBackgroundCopies() const { return backgroundCopies; }

private:
    void placeCollapseButton(juce::Rectangle<int> area);
    void forEachEffectSlider(const std::function<void(TKJuce_Slider*)>& function);

    juce::Image background;
    // The background at the window's scale. A repaint of part of the window can place it a rounding's width
    // from where a whole one does, which takes an exact copy of its own: the copies last drawn (two or three
    // places, of the last size or skin too) stay, so that painting as before resamples nothing.
    ScaledImageCache backgroundCopies{std::numeric_limits<std::size_t>::max(), 0.0f, 6};
    juce::ShapeButton collapseButton;
    bool firstLayout = true;
    Zorvan_XMod_Panel xmodPanel;
    Zorvan_Delay_Panel delayPanel;
    Zorvan_Reverb_Panel reverbPanel;
    Zorvan_Distortion_Panel distortionPanel;
    Zorvan_Parameter_Display* parameterDisplay = nullptr;

    JUCE_DECLARE_NON_COPYABLE(Zorvan_FX_XMod_Section)
};
