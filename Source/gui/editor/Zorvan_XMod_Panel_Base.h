#pragma once

#include "engine/XModClipboard.h"
#include "gui/editor/TK_XModComponentWrapper.h"
#include "gui/editor/Zorvan_XMod_Parameter_Display.h"
#include "gui/foundation/Zorvan_GUI_Base.h"

#include <memory>
#include <vector>

/**
    Base of the X-mod LFO and envelope sub-panels: a fixed set of controls, each editing one setting of the
    X-mod panel's selected parameter, re-bound whenever the selection changes, and a read-out line.
*/
class Zorvan_XMod_Panel_Base : public Zorvan_GUI_Base
{
public:
    static constexpr int hoverShowTime = 4000;

    Zorvan_XMod_Panel_Base(juce::AudioProcessorValueTreeState& parameters, juce::Component& editor,
                           const juce::String& selectedParameter);
    ~Zorvan_XMod_Panel_Base() override;

    void mouseEnter(const juce::MouseEvent&) override;
    void updateSkin(StyleSheet2::Skin skin) override;

    /** Writes (suffix, normalised value) of each setting from entries[start]; returns the next index. */
    virtual int collectSettings(XModClipboard::Entries& entries, int start) = 0;
    /** Re-binds every control to the selected parameter's settings. */
    virtual void reattachControls();

    Zorvan_XMod_Parameter_Display* getDisplay() const noexcept { return display.get(); }
    const std::vector<TK_XModComponentWrapper*>& getControls() const noexcept { return controls; }

protected:
    void addXModSlider(TK_XModComponentWrapper& wrapper, const juce::String& prefix, juce::String suffix);
    void addXModKnob(TK_XModComponentWrapper& wrapper, const juce::String& prefix, juce::String suffix);
    /** Writes the settings of the controls in order; returns the next index. */
    int collectControlSettings(XModClipboard::Entries& entries, int start) const;

    std::vector<TK_XModComponentWrapper*> controls;
    const juce::String& selectedParameter;
    std::unique_ptr<Zorvan_XMod_Parameter_Display> display;

private:
    JUCE_DECLARE_NON_COPYABLE(Zorvan_XMod_Panel_Base)
};
