#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The look of the plug-in settings dialogue and its device page: dark combo boxes and lists, gradient
// buttons, "Oswald" texts and popup menus whose ticked entries show an orange dot.
class TKDialogLF : public juce::LookAndFeel_V4
{
public:
    TKDialogLF();

    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour& colour, bool highlighted,
                              bool down) override;
    juce::Font getTextButtonFont(juce::TextButton&, int buttonHeight) override;
    void drawPopupMenuItem(juce::Graphics&, const juce::Rectangle<int>& area, bool separator, bool active,
                           bool highlighted, bool ticked, bool hasSubMenu, const juce::String& text,
                           const juce::String& shortcutText, const juce::Drawable* icon,
                           const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    juce::Font getComboBoxFont(juce::ComboBox&) override;
    juce::Font getLabelFont(juce::Label&) override;

    static constexpr juce::uint32 background = 0xff1f201f;
    static constexpr juce::uint32 tickDot = 0xfffe5000;
};
